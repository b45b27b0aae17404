/*
 * Exercises the object through which scene nodes are created and edited, and the adapter that
 * supplies the groups they hang under. A change either receives its target or takes on the node it
 * creates; its calls then set geometry, attributes, flags and children on that target, at once or,
 * if deferred, when it closes. Nodes are reference counted: a parent keeps its children alive,
 * while a path or a node's link to its source does not keep its object alive. Calls that make no
 * sense, such as adding a node to itself, are ignored. The adapter tests check that layers are
 * shared and that its settings persist.
 */
#include "Scene/NodeChange.h"
#include "Scene/NodePath.h"
#include "Scene/SceneAssetAdapter.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Kr::Scene::EAttributeType;
using Kr::Scene::NodeChange;
using Tessel::Graphics::ARenderNode;
using Tessel::Graphics::GeometryNode;
using Tessel::Graphics::GroupNode;

Kr::StrongRef<GroupNode> makeGroup()
{
    // The change is a temporary that is gone after this statement. The returned strong reference
    // is what keeps the new group alive.
    return NodeChange().createGroupNode(nullptr);
}

/// A source that shows its glyphs under a group of its own.
class GlyphSource : public Kr::Scene::INodeSource {
public:
    GlyphSource()
        : m_group(makeGroup())
    {
    }
    ARenderNode* renderNode() const override { return m_group.get(); }

private:
    // Holds the group on the source's behalf, so the group goes with the source unless someone
    // else refers to it.
    Kr::StrongRef<GroupNode> m_group;
};

TEST(SceneNodeChangeTest, AChangeWithoutTargetBuildsTheNodeItCreatesAndAGroupChangeHangsItUp)
{
    Kr::Scene::SceneAssetAdapter adapter;
    Kr::StrongRef<GeometryNode> node;
    {
        // The order of a line-list drawing: the node's own addChild names the node itself.
        NodeChange change;
        node = change.createGeometryNode(nullptr, true);
        // A change that began without a target now points at the node it created, so the calls
        // below edit that node.
        ASSERT_EQ(change.target(), node.get());
        // The four indices form two segments, 0-1 and 1-2, which share the middle vertex.
        auto mesh = Kr::Scene::Devices::ISimpleMesh::make(
            Kr::Scene::Devices::ISimpleMesh::kLines,
            Kr::Scene::Devices::ISimpleMesh::makeVertexBuffer({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, {}, {}),
            Kr::Scene::Devices::ISimpleMesh::makeIndexBuffer(std::vector<unsigned>{0, 1, 1, 2}));
        change.geometry(mesh, 15);
        change.depthPriority(2);
        // Here the target and the child are the same node. The call must be ignored, as the checks
        // after the block confirm by finding neither a child nor a parent.
        change.addChild(node.get());
        change.opacity(0.2f, false);
        change.colorEffect(Kr::Scene::IEnvironment::GetModelEdgeColor());
        change.selectability(false, 0, nullptr);
    }
    EXPECT_TRUE(node->children().empty());
    EXPECT_EQ(node->parent(), nullptr);

    // Hanging the node into the scene takes a second change whose target is the layer.
    NodeChange(adapter.activeEditScene()).addChild(node.get());
    EXPECT_EQ(node->parent(), adapter.activeEditScene());
    EXPECT_TRUE(adapter.activeEditScene()->hasChild(node.get()));

    ASSERT_NE(node->mesh(), nullptr);
    EXPECT_EQ(node->mesh()->primitiveKind(), 2);
    EXPECT_EQ(node->mesh()->indices(), (std::vector<unsigned>{0, 1, 1, 2}));
    EXPECT_EQ(node->mesh()->bounds().maximum, (Kr::Scene::Float3{1, 2, 0}));
    EXPECT_EQ(node->levelOfDetail(), 15);
    ASSERT_NE(node->attribute<Kr::Scene::DepthPriorityAttribute>(), nullptr);
    EXPECT_EQ(node->attribute<Kr::Scene::DepthPriorityAttribute>()->priority, 2);
    EXPECT_FLOAT_EQ(node->attribute<Kr::Scene::OpacityAttribute>()->opacity, 0.2f);
    EXPECT_EQ(node->attribute<Kr::Scene::ColorEffectAttribute>()->color, Kr::Scene::IEnvironment::GetModelEdgeColor());
    EXPECT_FALSE(node->attribute<Kr::Scene::SelectabilityAttribute>()->selectable);
    // The four are depth priority, opacity, colour effect and selectability. The mesh and the
    // level of detail are held by the node itself and do not count as attributes.
    EXPECT_EQ(node->attributeCount(), 4u);
}

TEST(SceneNodeChangeTest, AChangeOnANullGroupDoesNothing)
{
    auto node = makeGroup();
    NodeChange change(nullptr, false);
    change.addChild(node.get());
    change.removeChild(node.get());
    change.opacity(0.5f, true);
    change.removeAttribute(5);
    change.close();
    EXPECT_EQ(change.target(), nullptr);
    EXPECT_EQ(node->parent(), nullptr);
    // The only reference is the one held in this test, so the ignored calls have not kept one of
    // their own.
    EXPECT_EQ(node->refCount(), 1);
}

TEST(SceneNodeChangeTest, TheTreeRefusesCyclesAndMovesANodeToItsNewParent)
{
    auto top = makeGroup();
    auto middle = makeGroup();
    auto bottom = makeGroup();
    NodeChange(top.get()).addChild(middle.get());
    NodeChange(middle.get()).addChild(bottom.get());

    // top already contains middle, which contains bottom, so this would close a loop. The next
    // line is the shortest such loop, a node inside itself.
    NodeChange(bottom.get()).addChild(top.get());
    NodeChange(bottom.get()).addChild(bottom.get());
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_TRUE(bottom->children().empty());

    // A node has one parent at a time, so adding it here also takes it away from middle.
    NodeChange(top.get()).addChild(bottom.get());
    EXPECT_EQ(bottom->parent(), top.get());
    EXPECT_TRUE(middle->children().empty());
    EXPECT_EQ(top->children().size(), 2u);
    // Adding a child that is already there creates no second entry. The two children are still
    // middle and bottom.
    NodeChange(top.get()).addChild(bottom.get());
    EXPECT_EQ(top->children().size(), 2u);
}

TEST(SceneNodeChangeTest, ANodeHeldOnlyByItsParentSurvivesUntilRemoved)
{
    auto group = makeGroup();
    Kr::Scene::NodePath path;
    {
        // The strong reference and the change both end with this block. After that, only the group
        // keeps the node alive.
        NodeChange change;
        auto node = change.createGeometryNode(nullptr, false);
        NodeChange(group.get()).addChild(node.get());
        path = Kr::Scene::NodePath::toNode(node.get());
    }
    // The path runs from the group down to the node, which makes two entries.
    ASSERT_EQ(path.size(), 2u);
    EXPECT_TRUE(path.isValid());
    ARenderNode* node = path.leaf();
    ASSERT_NE(node, nullptr);

    // This drops the last reference and destroys the node, so the raw pointer must not be used
    // again. The path notices and returns null, which shows that it holds no reference itself.
    NodeChange(group.get()).removeChild(node);
    EXPECT_TRUE(group->children().empty());
    EXPECT_EQ(path.leaf(), nullptr);
    EXPECT_FALSE(path.isValid());
}

TEST(SceneNodeChangeTest, ADeferredChangeAppliesItsEditsInOrderWhenItCloses)
{
    auto group = makeGroup();
    auto child = makeGroup();
    // The true asks for deferred edits: they are collected and take effect when the change closes.
    NodeChange change(group.get(), true);
    change.depthPriority(1);
    // Both calls set the same attribute, so the final 3 shows that edits are applied in the order
    // they were made. The three trailing arguments end up in the attribute's override.
    change.depthPriority(3, true, 1, false);
    change.addChild(child.get());
    EXPECT_FALSE(group->hasAttribute(EAttributeType::DepthPriority));
    EXPECT_TRUE(group->children().empty());

    change.close();
    EXPECT_EQ(group->attribute<Kr::Scene::DepthPriorityAttribute>()->priority, 3);
    EXPECT_EQ(group->attribute<Kr::Scene::DepthPriorityAttribute>()->override,
              (Kr::Scene::AttributeOverride{true, 1, false}));
    EXPECT_TRUE(group->hasChild(child.get()));
}

TEST(SceneNodeChangeTest, ReplacingAnImageRemovesTheOldEffectAndQualifier)
{
    NodeChange change;
    auto node = change.createGeometryNode(nullptr, true);
    change.occludedEffect(L"old.png", {1, 1, 1, 1}, 1.0f, 0.7f, false, 15, false);
    change.selectability(true, 1, Kr::Scene::IAlphaImageSelectionQualifier::make(L"old.png"), false, 0, false);

    // The old effect is removed before the new one is set, and the same is done for selectability,
    // so nothing from the old image should be left on the node.
    change.removeAttribute(static_cast<int>(EAttributeType::OccludedEffect));
    EXPECT_FALSE(node->hasAttribute(EAttributeType::OccludedEffect));
    change.occludedEffect(L"new.png", {1, 1, 1, 1}, 0.5f, 0.7f, false, 15, false);
    change.removeAttribute(static_cast<int>(EAttributeType::Selectability));
    change.selectability(true, 0, Kr::Scene::IAlphaImageSelectionQualifier::make(L"new.png"), false, 0, false);

    const auto* effect = node->attribute<Kr::Scene::OccludedEffectAttribute>();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->imagePath, L"new.png");
    EXPECT_FLOAT_EQ(effect->visibleOpacity, 0.5f);
    EXPECT_EQ(effect->override.priority, 15);
    const auto* selectable = node->attribute<Kr::Scene::SelectabilityAttribute>();
    // The attribute stores its qualifier under a more general type, so the image path can be
    // reached only after asking for the specific interface.
    auto* qualifier = Kr::queryInterface<Kr::Scene::IAlphaImageSelectionQualifier>(selectable->qualifier.get());
    ASSERT_NE(qualifier, nullptr);
    EXPECT_EQ(qualifier->imagePath(), L"new.png");
    EXPECT_EQ(selectable->value, 0);
}

TEST(SceneNodeChangeTest, FlagsTextAndKindSpecificCallsReadBack)
{
    NodeChange change;
    auto text = change.createTextNode(nullptr);
    change.setImmediateConsolidateFlag(3);
    change.textData(L"R 5 mm");
    change.anchor(0, 0);
    // The second argument sets or clears the given bits and leaves the others alone. 0x8000 is set
    // and then cleared, while 0x80000 must stay set.
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(0x80000), true);
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(0x8000), true);
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(0x8000), false);
    change.geometry(nullptr, 15); // not a geometry node: ignored
    EXPECT_EQ(text->text(), L"R 5 mm");
    EXPECT_EQ(text->immediateConsolidateFlag(), 3);
    EXPECT_TRUE(text->hasFlags(Kr::Scene::INode::_ITEMFLAGS(0x80000)));
    EXPECT_FALSE(text->hasFlags(Kr::Scene::INode::_ITEMFLAGS(0x8000)));

    Kr::Scene::LineStyle style;
    style.SetWeight(3.0f);
    style.SetPattern(Kr::Scene::LineStyle::kLineStyle_CENTER);
    style.SetUseLegacyWeight(false);
    change.lineStyle(style);
    // Styles compare by content, so the copy stored in the node equals the local one.
    EXPECT_EQ(text->attribute<Kr::Scene::LineStyleAttribute>()->style, style);
    EXPECT_EQ(text->attribute<Kr::Scene::LineStyleAttribute>()->style.weight(), 3.0f);
}

TEST(SceneNodeChangeTest, MeshesRefuseIndicesThatNameNoVertex)
{
    using Kr::Scene::Devices::ISimpleMesh;
    // Each refusal returns null instead of a partly built object: a negative index here, then
    // index 3 where three vertices allow only 0 to 2, and last a mesh without vertices.
    EXPECT_EQ(ISimpleMesh::makeIndexBuffer(std::vector<int>{0, -1}), nullptr);
    EXPECT_EQ(ISimpleMesh::make(4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {0, 1, 3}), nullptr);
    EXPECT_EQ(ISimpleMesh::make(4, Kr::Scene::Float3Vec{}, {}, {}), nullptr);
    auto flat = ISimpleMesh::makeFlat(4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {0, 1, 2});
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(flat->flat());
    EXPECT_EQ(flat->vertices().points().size(), 3u);
}

TEST(SceneNodeChangeTest, ANodeForgetsItsSourceWhenClearedOrWhenTheSourceDies)
{
    auto source = std::make_unique<GlyphSource>();
    NodeChange first;
    auto kept = first.createGeometryNode(source.get(), true);
    NodeChange second;
    auto cleared = second.createGeometryNode(source.get(), true);
    // This hangs the kept node under the source's own group, so the death of the source will
    // affect its parent as well as its source link.
    NodeChange(source->renderNode()).addChild(kept.get());
    EXPECT_EQ(kept->source(), source.get());

    second.clearSource();
    EXPECT_EQ(cleared->source(), nullptr);
    // The source takes its group with it. The kept node survives through the reference in this
    // test, but must lose both links instead of pointing at destroyed objects.
    source.reset();
    EXPECT_EQ(kept->source(), nullptr);
    EXPECT_EQ(kept->parent(), nullptr);
}

TEST(SceneAssetAdapterTest, EachLayerIsOneGroupUnderTheRootForAllWhoAsk)
{
    Kr::Scene::SceneAssetAdapter adapter;
    const std::vector<GroupNode*> layers{adapter.selectionScene(),          adapter.prehighlightScene(),
                                         adapter.activeEditScene(),         adapter.selectionEffectScene(),
                                         adapter.prehighlightEffectScene(), adapter.sketchSelectionScene(),
                                         adapter.manipulatorScene(),        adapter.errorHighlightScene()};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        ASSERT_NE(layers[i], nullptr);
        EXPECT_EQ(layers[i]->parent(), adapter.root());
        // Comparing each layer only with the earlier ones covers every pair once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(layers[i], layers[j]);
    }
    // Asking again must return the same group, otherwise callers would draw into different layers.
    EXPECT_EQ(adapter.activeEditScene(), layers[2]);

    // There is one group for each kind of override: the same kind returns the same group and
    // another kind a different one.
    auto* overrides = adapter.getQuorvelOccurrenceOverrideGroup(Tessel::Scene::kOverrideVisibility);
    EXPECT_EQ(adapter.getQuorvelOccurrenceOverrideGroup(Tessel::Scene::kOverrideVisibility), overrides);
    EXPECT_NE(adapter.getQuorvelOccurrenceOverrideGroup(Tessel::Scene::kOverrideAppearance), overrides);
    EXPECT_EQ(overrides->parent(), adapter.root());

    // Starts from the base type on purpose, to show that the adapter can be recovered from a plain
    // object pointer.
    const Kr::Object* asObject = &adapter;
    EXPECT_EQ(Kr::queryInterface<Kr::Scene::SceneAssetAdapter>(asObject), &adapter);
    EXPECT_TRUE(asObject->isSameOrDerivedFrom(Kr::Scene::SceneAssetAdapter::interfaceId()));
}

TEST(SceneAssetAdapterTest, TheOccurrenceManagerGoesSilentAndActivationEndsTheSilence)
{
    Kr::Scene::SceneAssetAdapter adapter;
    EXPECT_TRUE(adapter.ActiveQuorvelOccurrenceManager());
    EXPECT_FALSE(adapter.SilentQuorvelOccurrenceManager());
    adapter.SilentQuorvelOccurrenceManager(true);
    // Deactivating the manager leaves the silence in place. Only activating it, as done below,
    // ends the silence.
    adapter.ActiveQuorvelOccurrenceManager(false);
    EXPECT_TRUE(adapter.SilentQuorvelOccurrenceManager());
    adapter.ActiveQuorvelOccurrenceManager(true);
    EXPECT_FALSE(adapter.SilentQuorvelOccurrenceManager());

    // These options are shared by the whole process. The default expected next therefore depends
    // on other tests putting back what they change, as this one does through the restore call.
    auto& options = Kr::Scene::GraphicsOptionGroup::get();
    EXPECT_EQ(options.occurrenceTreeCleanupTime(), Kr::Scene::GraphicsOptionGroup::kDefaultOccurrenceTreeCleanupTime);
    KvTest::restoreAfterThisTest([&options] {
        options.occurrenceTreeCleanupTime(Kr::Scene::GraphicsOptionGroup::kDefaultOccurrenceTreeCleanupTime);
    });
    // Zero must be stored as given and not be replaced by the default.
    options.occurrenceTreeCleanupTime(0);
    EXPECT_EQ(Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime(), 0);
}

} // namespace
