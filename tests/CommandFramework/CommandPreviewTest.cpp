/*
 * Checks what command previews put into the scene graph. Each test makes a preview, sets its
 * options, hands it to the session's adorner manager and then inspects the node that the preview
 * reports. Setters come before the hand-over because the node's attributes are read as they stand
 * after activation. Expected parents are the active edit node or the manipulator scene root, and
 * removal is checked by the node losing its parent.
 */
#include "CommandFixture.h"

#include "CommandFramework/Previews/BoundedPlanePreview.h"
#include "CommandFramework/Previews/CurvePreview.h"
#include "CommandFramework/Previews/PointPreview.h"
#include "CommandFramework/Previews/TextPreview.h"
#include "CommandFramework/Previews/TrianglePreviews.h"
#include "Common/Scene/SceneUtilitiesDI.h"
#include "Scene/Attributes.h"
#include "Scene/Mesh.h"
#include "Selections/AdornerMgr.h"

using namespace CommandFixture;

namespace {

/// The translation of a scene transform.
std::array<double, 3> origin(const Kr::Scene::Matrix4d& matrix)
{
    // The indices are row, then column, so the translation is the first three rows of the fourth
    // column.
    return {matrix(0, 3), matrix(1, 3), matrix(2, 3)};
}

} // namespace

class CommandPreviewTest : public CommandTest {
protected:
    Kv::AdornerMgr* adorners() const { return Kv::AdornerMgr::getSessionAdornerManager(); }
    Tessel::Graphics::GroupNode* activeEdit() const { return Kv::SceneUtilitiesDI::getActiveEditNode(); }

    // A template because each make returns a reference to its own preview type, while the manager
    // is given a reference to the Adorner base. Both references point at the same object, so the
    // caller can go on querying the preview.
    template <class Preview>
    void show(const Kr::StrongRef<Preview>& preview)
    {
        adorners()->add(Kr::StrongRef<Kv::Adorner>(preview.get()));
    }
};

TEST_F(CommandPreviewTest, APointIsModelledAtTheOriginAndMovedBeforeTheNodeTransform)
{
    Kr::StrongRef<Kv::PointPreview> point = Kv::PointPreview::make({1, 2, 3}, "p", {1, 0, 0});
    point->nodeTransform(OvGeMatrix3d::translation({10, 0, 0}));
    show(point);
    auto* sphere = point->node();
    // ASSERT ends the test here on a null node, before the lines below dereference it; EXPECT
    // would carry on.
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->parent(), activeEdit());
    EXPECT_EQ(sphere->radius(), 1.0);
    // Both moves are translations and add up: x is 1 + 10 = 11, while y and z stay 2 and 3. Small
    // whole numbers are exact in a double, so plain equality works.
    EXPECT_EQ(origin(sphere->transform()), (std::array<double, 3>{11, 2, 3}));
    ASSERT_NE(sphere->attribute<Kr::Scene::PixelScaleAttribute>(), nullptr);
    EXPECT_EQ(sphere->attribute<Kr::Scene::PixelScaleAttribute>()->scale, 4.0);

    // A colour set while shown appears only at the next activation.
    point->color({0, 0, 1});
    EXPECT_EQ(sphere->attribute<Kr::Scene::OccludedEffectAttribute>()->color.red, 1.0f);
    // A newly built reference is enough to remove the preview, as it refers to the same object
    // that was added.
    adorners()->remove(Kr::StrongRef<Kv::Adorner>(point.get()));
    EXPECT_EQ(sphere->parent(), nullptr);
    show(point);
    // The node is asked for again, so this check does not depend on the second activation reusing
    // the earlier sphere.
    EXPECT_EQ(point->node()->attribute<Kr::Scene::OccludedEffectAttribute>()->color.blue, 1.0f);
}

TEST_F(CommandPreviewTest, ATextIsPlacedWithItsYNegatedAndAPlaneByItsAxes)
{
    Kr::StrongRef<Kv::TextPreview> text =
        Kv::TextPreview::make(Kr::Geometry::TextInfo(L"12 mm", {1, 2, 3}, {}), "t", {0, 0, 0});
    show(text);
    ASSERT_NE(text->node(), nullptr);
    EXPECT_EQ(text->node()->text(), L"12 mm");
    // Only y changes sign: the position {1, 2, 3} ends up at {1, -2, 3}.
    EXPECT_EQ(origin(text->node()->transform()), (std::array<double, 3>{1, -2, 3}));

    Kr::StrongRef<Kv::BoundedPlanePreview> plane =
        Kv::BoundedPlanePreview::make(OvGeBoundedPlane({0, 0, 0}, {2, 0, 0}, {0, 3, 0}), "plane", {0, 1, 0});
    show(plane);
    auto* box = plane->node();
    ASSERT_NE(box, nullptr);
    // The extents are the lengths of the plane's two side vectors, 2 and 3. The third axis is
    // their unit normal: {2, 0, 0} cross {0, 3, 0} is {0, 0, 6}, which normalises to {0, 0, 1}.
    EXPECT_EQ(box->extentU(), 2.0f);
    EXPECT_EQ(box->extentV(), 3.0f);
    EXPECT_EQ(box->depth(), 0.0);
    EXPECT_EQ(box->axes()[2], (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(box->attribute<Kr::Scene::OpacityAttribute>()->opacity, 0.2f);
}

TEST_F(CommandPreviewTest, ACurveGetsItsLineStyleAndScene)
{
    struct Case {
        float thickness;
        bool dotted;
        bool dottedDashed;
        Kr::Scene::LineStyle::Pattern pattern;
        float weight;
        int depthPriority;
    };
    // The last row sets both dash flags and expects the CENTER pattern, so the dotted flag does
    // not win over the dotted-dashed one.
    const Case cases[] = {
        {1.0f, false, false, Kr::Scene::LineStyle::kLineStyle_CONTINUOUS, 1.0f, 1},
        {1.5f, false, false, Kr::Scene::LineStyle::kLineStyle_CONTINUOUS, 1.5f, 1},
        {2.0f, true, true, Kr::Scene::LineStyle::kLineStyle_CENTER, 2.0f, 1},
    };
    for (const Case& c : cases) {
        Kr::StrongRef<Kv::CurvePreview> curve =
            Kv::CurvePreview::make(new OvGeLineSeg3d({0, 0, 0}, {1, 0, 0}), true, "c", {0, 0, 0}, false, c.thickness);
        // Every case asks for priority 3, but only the curve without a line style keeps it; the
        // styled ones are expected to end at 1.
        curve->depthPriority(3);
        curve->dottedline(c.dotted);
        curve->dottedDashedLine(c.dottedDashed);
        show(curve);
        auto* node = curve->node();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->parent(), activeEdit());
        EXPECT_EQ(node->points().size(), 2u);
        const auto* style = node->attribute<Kr::Scene::LineStyleAttribute>();
        if (c.thickness == 1.0f && !c.dotted) {
            EXPECT_EQ(style, nullptr) << "a thickness of 1 sets no style";
            EXPECT_EQ(node->attribute<Kr::Scene::DepthPriorityAttribute>()->priority, 3);
            continue;
        }
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->style.pattern(), c.pattern);
        EXPECT_EQ(style->style.weight(), c.weight);
        EXPECT_EQ(node->attribute<Kr::Scene::DepthPriorityAttribute>()->priority, c.depthPriority);
        if (c.dottedDashed) {
            EXPECT_EQ(style->style.xScale(), 20.0f);
        }
    }

    Kr::StrongRef<Kv::CurvePreview> handle =
        Kv::CurvePreview::make(new OvGeLineSeg3d({0, 0, 0}, {0, 1, 0}), true, "h", {0, 0, 0}, true, 1.0f);
    // The order matters: the three-argument call sets the minimum mark first, so the later
    // pixelScale call has something it could clear.
    handle->pixelMinimumScale(true, 10.0, {0, 0, 0});
    handle->pixelScale(true, {1, 1, 1});
    EXPECT_TRUE(handle->pixelMinimumScale()) << "the two-argument form keeps the minimum mark";
    show(handle);
    // Unlike the curves in the loop, this one passes true as the fifth make argument and has pixel
    // scaling set, and its node hangs under the manipulator root instead of the active edit node.
    EXPECT_EQ(handle->node()->parent(), Kv::SceneUtilitiesDI::getActiveManipulatorSceneRoot());
    adorners()->remove(Kr::StrongRef<Kv::Adorner>(handle.get()));
    // The preview still returns its node after removal; the node is only detached from its parent.
    EXPECT_EQ(handle->node()->parent(), nullptr);

    EXPECT_EQ(handle->createGeometryNodeForLines({nullptr, nullptr}, OvGeMatrix3d()).get(), nullptr);
    // A preview without a curve can still be added to the manager; it simply has no node
    // afterwards.
    Kr::StrongRef<Kv::CurvePreview> none = Kv::CurvePreview::make(nullptr, false, "n", {0, 0, 0}, false, 1.0f);
    show(none);
    EXPECT_EQ(none->node(), nullptr);
}

TEST_F(CommandPreviewTest, TriplesCloseTheirOutlinesAndTriangleListsPickTheirMaterial)
{
    Kr::StrongRef<Kv::TiranglesPreview> triples =
        Kv::TiranglesPreview::make({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}, "tri");
    show(triples);
    ASSERT_NE(triples->node(), nullptr);
    const auto& points = triples->node()->mesh()->vertices().points();
    // Each triangle repeats its first corner to close the outline, giving 3 + 1 = 4 points, or 8
    // for two triangles. Index 3 is therefore the closing copy of index 0, and the second outline
    // starts at index 4.
    ASSERT_EQ(points.size(), 8u);
    EXPECT_EQ(points[3], points[0]);

    Kr::StrongRef<Kv::TriangleListPreview> plain =
        Kv::TriangleListPreview::make(std::vector<Kr::Point3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, "plain");
    show(plain);
    const auto* material = plain->node()->attribute<Kr::Scene::MaterialEffectAttribute>();
    ASSERT_NE(material, nullptr);
    // No colour was passed to make, so the diffuse colour is compared with the environment's
    // sketch colour, read at run time rather than written out here.
    const Kr::Scene::ColorRGBA sketch = Kr::Scene::IEnvironment::SketchEntityColor();
    EXPECT_EQ(material->colorMaterial.Diffuse, (Kr::Scene::Float3{sketch.red, sketch.green, sketch.blue}));

    // The explicit vector type selects the make overload. This call and the wire one below pass
    // the same two true flags, yet the Float3Vec form is checked for a flat mesh and the Point3f
    // form for a wireframe material.
    Kr::StrongRef<Kv::TriangleListPreview> flat = Kv::TriangleListPreview::make(
        Kr::Scene::Float3Vec{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, true, true, {1, 0, 0}, nullptr, "flat");
    show(flat);
    EXPECT_TRUE(flat->node()->mesh()->flat());

    Kr::StrongRef<Kv::TriangleListPreview> wire = Kv::TriangleListPreview::make(
        std::vector<Kr::Point3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, true, true, {0, 1, 0}, "wire");
    show(wire);
    EXPECT_NE(wire->node()->attribute<Kr::Scene::WireframeMaterialEffectAttribute>(), nullptr);
}
