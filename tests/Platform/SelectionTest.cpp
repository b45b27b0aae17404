#include "SelectionFixture.h"

#include "Foundation/Status.h"
#include "Model/Selections/SelectionMorpher.h"
#include "Model/Selections/SelectionObserver.h"

namespace {

TEST_F(SelectionTest, ASelectionReadsInvalidWhileItsEntityIsDeletedAndValidAgainAfterUndo)
{
    auto* body = makeBody(2.0);
    auto* face = makeFace(body);
    const auto selection = pick(face);
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->isValid());

    transactions->start(L"Delete", "Delete");
    asset->deleteEntity(body);
    transactions->commit();
    EXPECT_FALSE(selection->isValid());
    EXPECT_TRUE(selection->target()) << "the deleted face is held by the undo step, not destroyed";

    ASSERT_TRUE(transactions->undo());
    EXPECT_TRUE(selection->isValid());

    selection->markValid(false);
    EXPECT_FALSE(selection->isValid());
    selection->markValid(true);
    EXPECT_TRUE(selection->isValid());
}

TEST_F(SelectionTest, ASelectionOfAFaceFollowsTheFaceAloneAndEachObjectAboveIt)
{
    // The face is checked through the selection's target, the objects above it through the path.
    // A body's deletion takes its faces with it, so the path runs through a body that does not hold
    // the face: its deletion leaves the face in the design and must break the selection all the same.
    struct Case {
        const char* name;
        bool deleteTheFace;
    };
    for (const Case& c : {Case{"the face is deleted", true}, Case{"a body above it is deleted", false}}) {
        SCOPED_TRACE(c.name);
        auto* above = makeBody(2.0);
        auto* face = makeFace(makeBody(1.0));
        Kr::ObjectPath path;
        path.push(asset);
        path.push(above);
        path.push(face);
        const Kr::StrongRef<Kr::Selection> selection(Kr::LogicalSelection::make(path));
        ASSERT_TRUE(selection);
        ASSERT_TRUE(selection->isValid());
        transactions->start(L"Delete", "Delete");
        asset->deleteEntity(c.deleteTheFace ? face : above);
        transactions->commit();
        EXPECT_FALSE(selection->isValid());
        ASSERT_TRUE(transactions->undo());
        EXPECT_TRUE(selection->isValid());
    }
}

TEST_F(SelectionTest, ASelectionKeepsItsAlternatesUntilTheyAreCleared)
{
    auto* body = makeBody(1.0);
    const auto edge = pick(makeFace(body));
    const auto face = pick(makeFace(body));
    EXPECT_TRUE(edge->alternateSelections().empty());
    edge->clearAlternateSelections();
    edge->addAlternateSelection(face);
    edge->addAlternateSelection(edge);
    edge->addAlternateSelection(nullptr);
    EXPECT_EQ(edge->alternateSelections(), Kr::SelectionList{face}) << "neither itself nor null is an alternate";
    edge->clearAlternateSelections();
    EXPECT_TRUE(edge->alternateSelections().empty());
}

TEST_F(SelectionTest, ASelectionIsWrittenAsItsPathAndReadBack)
{
    auto* face = makeFace(makeBody(1.0));
    const auto selection = pick(face);
    const auto* logical = Kr::queryInterface<Kr::LogicalSelection>(selection.get());
    const auto text = logical->toText();
    EXPECT_EQ(text, Kr::OnkMgr::get().objectPathToString(Kr::ObjectPath::make(face)));

    Kr::StrongRef<Kr::LogicalSelection> read = Kr::LogicalSelection::fromText(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->compare(*selection), 0);
    EXPECT_EQ(read->logicalPath().leaf(), face);

    EXPECT_FALSE(Kr::LogicalSelection::fromText(L""));
    EXPECT_FALSE(Kr::LogicalSelection::fromText(L"No Such Design/Face:1"));
    EXPECT_FALSE(Kr::LogicalSelection::make(Kr::ObjectPath()));
}

TEST_F(SelectionTest, SelectionsOfOneObjectAreEquivalentAndShareTheOldest)
{
    auto* body = makeBody(1.0);
    const auto first = pick(body);
    const auto second = pick(body);
    const auto other = pick(makeBody(2.0));

    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->compare(*second), 0);
    EXPECT_NE(first->compare(*other), 0);
    EXPECT_EQ(first->compare(*other), -other->compare(*first));
    EXPECT_EQ(second->existingEquivalentSelection(), first);
    EXPECT_EQ(other->existingEquivalentSelection(), other);
    EXPECT_EQ(second->existingEquivalentSelections(), (Kr::SelectionList{first, second}));

    // As the selections of an object go, the oldest that is left stands for it.
    auto* shared = makeBody(3.0);
    auto oldest = pick(shared);
    auto middle = pick(shared);
    const auto youngest = pick(shared);
    EXPECT_EQ(youngest->existingEquivalentSelections(), (Kr::SelectionList{oldest, middle, youngest}));
    middle.reset();
    EXPECT_EQ(youngest->existingEquivalentSelections(), (Kr::SelectionList{oldest, youngest}));
    oldest.reset();
    EXPECT_EQ(youngest->existingEquivalentSelections(), (Kr::SelectionList{youngest}));
    EXPECT_EQ(pick(shared)->existingEquivalentSelection(), youngest);

    // The oldest going first, the next in age stands for the object, the youngest included.
    auto* again = makeBody(4.0);
    auto gone = pick(again);
    const auto next = pick(again);
    const auto last = pick(again);
    gone.reset();
    EXPECT_EQ(last->existingEquivalentSelection(), next);
    EXPECT_EQ(next->existingEquivalentSelection(), next);
}

/// A selection of an object that asks, as it goes, which selections stand for that object.
class AskingAsItGoes final : public Kr::Selection {
public:
    struct Answers {
        const Kr::Selection* equivalent = nullptr;
        std::vector<const Kr::Selection*> equivalents;
    };
    AskingAsItGoes(Kr::Entity* entity, Answers* answers)
        : Selection(Kr::PassiveRef<Kr::RefCounted>(entity))
        , m_answers(answers)
    {
    }

private:
    void onPreDelete() override
    {
        m_answers->equivalent = existingEquivalentSelection().get();
        for (const auto& equivalent : existingEquivalentSelections())
            m_answers->equivalents.push_back(equivalent.get());
    }
    Answers* m_answers;
};

TEST_F(SelectionTest, ASelectionThatGoesAnswersOnlyWithTheLiveSelectionsOfItsObject)
{
    // Going, a selection no longer stands for its object: a live one does, or none at all. Asked
    // of the last one of its object, a reference to itself would destroy it a second time.
    struct Case {
        const char* name;
        bool olderStays;
        bool youngerStays;
    };
    for (const Case& c : {Case{"the last of its object", false, false}, Case{"the oldest", false, true},
                          Case{"a younger one", true, false}, Case{"one between two", true, true}}) {
        SCOPED_TRACE(c.name);
        auto* body = makeBody(5.0);
        const auto older = c.olderStays ? pick(body) : nullptr;
        AskingAsItGoes::Answers answers;
        Kr::StrongRef<Kr::Selection> going(new AskingAsItGoes(body, &answers));
        const auto younger = c.youngerStays ? pick(body) : nullptr;
        ASSERT_EQ(going->existingEquivalentSelection(), older ? older : going);

        going.reset();
        const auto* expected = older ? older.get() : younger.get();
        EXPECT_EQ(answers.equivalent, expected);
        std::vector<const Kr::Selection*> live;
        for (const auto& stays : {older, younger})
            if (stays)
                live.push_back(stays.get());
        EXPECT_EQ(answers.equivalents, live);
        if (younger) {
            EXPECT_EQ(younger->existingEquivalentSelection().get(), expected);
        }
    }
}

/// A selection of an object that tells its watcher as it goes, as a selection that others observe
/// does: through a reference to itself.
class TellingAsItGoes final : public Kr::Selection {
public:
    TellingAsItGoes(Kr::Entity* entity, Kr::ISelectionObserver* watcher)
        : Selection(Kr::PassiveRef<Kr::RefCounted>(entity))
        , m_watcher(watcher)
    {
    }

private:
    void onPreDelete() override { m_watcher->onObservedSelectionPreDeletion(Kr::StrongRef<Kr::Selection>(this)); }
    Kr::ISelectionObserver* m_watcher;
};

/// Told that a selection goes, makes a new selection of its object, as a watcher that keeps its
/// object selected does, and asks which selections stand for the object.
class Reselecting final : public Kr::ISelectionObserver {
public:
    explicit Reselecting(Kr::Entity* entity)
        : m_entity(entity)
    {
    }
    void onObservedSelectionPreDeletion(const Kr::StrongRef<Kr::Selection>& going) override
    {
        told = going.get();
        made = Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(m_entity)));
        answer = made->existingEquivalentSelection();
        answers = made->existingEquivalentSelections();
    }

    const Kr::Selection* told = nullptr;
    Kr::StrongRef<Kr::Selection> made;
    Kr::StrongRef<Kr::Selection> answer;
    Kr::SelectionList answers;

private:
    Kr::Entity* m_entity;
};

TEST_F(SelectionTest, ASelectionMadeAsAnotherOfItsObjectGoesStandsForTheObjectAlone)
{
    // The watcher is told through a reference to the going selection, which counts it once more
    // while the telling lasts: neither that count nor its end brings the selection back.
    auto* body = makeBody(6.0);
    Reselecting watcher(body);
    Kr::StrongRef<Kr::Selection> going(new TellingAsItGoes(body, &watcher));
    const Kr::Selection* goingAt = going.get();
    going.reset();

    EXPECT_EQ(watcher.told, goingAt);
    ASSERT_TRUE(watcher.made);
    EXPECT_EQ(watcher.answer, watcher.made) << "the going selection was handed out as the oldest";
    EXPECT_EQ(watcher.answers, Kr::SelectionList{watcher.made});
    EXPECT_EQ(pick(body)->existingEquivalentSelection(), watcher.made);
}

TEST_F(SelectionTest, FacesAndTheirBodiesFindEachOtherAsChildAndParent)
{
    auto* body = makeBody(1.0);
    const auto bodyPick = pick(body);
    const auto facePick = pick(makeFace(body));
    const auto strangerFace = pick(makeFace(makeBody(3.0)));

    const Kr::SelectionSet bodies(Kr::SelectionList{bodyPick});
    const Kr::SelectionSet faces(Kr::SelectionList{facePick});
    EXPECT_EQ(facePick->findParent(bodies), bodyPick);
    EXPECT_EQ(bodyPick->findChild(faces), facePick);
    EXPECT_FALSE(bodyPick->findParent(faces));
    EXPECT_FALSE(strangerFace->findParent(bodies));
    EXPECT_FALSE(bodyPick->findChild(bodies)) << "a selection is not its own child";
}

TEST_F(SelectionTest, AGroupListsItsMembersAndTracksThemAsItsResilientForms)
{
    auto* body = makeBody(1.0);
    auto* kept = makeFace(body);
    auto* doomed = makeFace(body);
    Kr::StrongRef<Kr::GroupSelection> group =
        Kr::GroupSelection::make(Kr::ObjectPath::make(body), {pick(kept), pick(doomed), nullptr});
    ASSERT_TRUE(group);
    Kr::SelectionList members;
    group->getMembers(members);
    ASSERT_EQ(members.size(), 2u);

    transactions->start(L"Delete", "Delete");
    asset->deleteEntity(doomed);

    Kr::SelectionList resilient;
    group->getResilientSelections(resilient);
    ASSERT_EQ(resilient.size(), 1u) << "a deleted member with nothing of its name left drops out";
    EXPECT_EQ(resilient[0]->compare(*members[0]), 0);

    resilient.clear();
    Kr::queryInterface<Kr::LogicalSelection>(members[0].get())->getResilientSelections(resilient);
    EXPECT_TRUE(resilient.empty()) << "an intact selection needs no replacement";
}

TEST_F(SelectionTest, ABrokenSelectionIsReplacedByTheObjectThatNowCarriesItsName)
{
    auto* body = makeBody(1.0);
    const auto text = Kr::OnkMgr::get().objectPathToString(Kr::ObjectPath::make(body));
    Kr::StrongRef<Kr::LogicalSelection> stale = Kr::LogicalSelection::fromText(text);
    Kr::DocumentMgr::get().closeAll();

    // The same design built again, as a preview rebuilds its result.
    auto* rebuilt = Kr::DocumentMgr::get().createDocument(L"Bracket");
    auto* again = rebuilt->createAsset(L"Bracket Design", "DesignAsset")->createEntity(bodyType()).get();
    ASSERT_FALSE(stale->isValid());

    Kr::SelectionList promoted;
    EXPECT_TRUE(stale->promoteResilientSelection(promoted));
    ASSERT_EQ(promoted.size(), 1u);
    EXPECT_EQ(Kr::queryInterface<Kr::LogicalSelection>(promoted[0].get())->logicalPath().leaf(), again);
    EXPECT_FALSE(Kr::queryInterface<Kr::LogicalSelection>(promoted[0].get())->promoteResilientSelection(promoted));
}

/// Morphs a face into its body.
class FaceToBodyMorpher : public Kr::ISelectionMorpher {
public:
    bool fail = false;
    bool canMorph(const Kr::SelectionFilter*, const Kr::StrongRef<Kr::Selection>& selection,
                  Kr::StrongRef<Kr::Selection>&) override
    {
        return selection->isMorphable();
    }

protected:
    Kr::StrongRef<Kr::Selection> onMorph(const Kr::StrongRef<Kr::Selection>& selection, Kr::Status& status) override
    {
        if (fail) {
            status.addError(L"Cannot morph.");
            return {};
        }
        auto* face = Kr::queryInterface<Kr::Entity>(
            Kr::queryInterface<Kr::LogicalSelection>(selection.get())->logicalPath().leaf());
        return Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(face->parent())));
    }
};

TEST_F(SelectionTest, AMorphIsRecordedOnTheSelectionUntilItIsUndone)
{
    auto* body = makeBody(1.0);
    const auto face = pick(makeFace(body));
    FaceToBodyMorpher morpher;
    Kr::StrongRef<Kr::Selection> named;
    ASSERT_TRUE(morpher.canMorph(nullptr, face, named));
    EXPECT_FALSE(face->morphedSelection());

    Kr::Status status;
    const auto morphed = morpher.morph(face, status);
    ASSERT_TRUE(morphed);
    EXPECT_EQ(morphed->compare(*pick(body)), 0);
    EXPECT_EQ(face->morphedSelection(), morphed);
    EXPECT_EQ(morphed->morphedSelection(), morphed) << "a morph result answers for itself";

    morpher.deMorph(face, status);
    EXPECT_FALSE(face->morphedSelection());

    morpher.fail = true;
    Kr::Status failed;
    EXPECT_FALSE(morpher.morph(face, failed));
    EXPECT_TRUE(failed.isError());
    EXPECT_FALSE(face->morphedSelection());
}

TEST_F(SelectionTest, AWalkThatChecksAheadVisitsEverySelectionInOrderAndStopsAtAShortenedEnd)
{
    // Lengths on either side of the distances at which the walk fetches ahead, nulls among them.
    auto* body = makeBody(1.0);
    for (const std::size_t length : {0, 1, 8, 9, 16, 17, 40}) {
        SCOPED_TRACE(length);
        Kr::SelectionList selections;
        for (std::size_t i = 0; i < length; ++i)
            selections.push_back(i % 3 == 2 ? nullptr : pick(makeFace(body)));
        Kr::SelectionList visited;
        Kr::forEachSelectionCheckingAhead(selections, [&](const auto& selection) { visited.push_back(selection); });
        EXPECT_EQ(visited, selections);
    }

    // The visit cuts the list down to its first twenty, in storage of their size, which frees the
    // selections past them: a walk that looked ahead by the length it started with would read
    // past the new storage, or a freed selection, once it nears the new end.
    Kr::SelectionList selections;
    for (int i = 0; i < 40; ++i)
        selections.push_back(pick(makeFace(body)));
    const Kr::SelectionList first(selections.begin(), selections.begin() + 20);
    Kr::SelectionList visited;
    Kr::forEachSelectionCheckingAhead(selections, [&](const auto& selection) {
        visited.push_back(selection);
        if (visited.size() == 3)
            Kr::SelectionList(first).swap(selections);
    });
    EXPECT_EQ(visited, first);
}

} // namespace
