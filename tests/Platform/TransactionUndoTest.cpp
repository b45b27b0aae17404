#include "ModelFixture.h"

#include "Support/TestEnvironment.h"

#include "Foundation/AppLog.h"
#include "Foundation/Test/FaultInjection.h"
#include "Model/Transactions/GlobalTransaction.h"
#include "Model/Transactions/Request.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

/// Runs its work once, as a change of an entity it observes is taken back by an abort.
class OnAbort final : public Kr::INonTxdEntityObserver {
public:
    std::function<void()> work;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if (Kr::DataChange::test(transact, Kr::DataChange::eAbort) && work)
            std::exchange(work, nullptr)();
    }
};

/// Runs its work once, as a change of an entity it observes is undone.
class OnUndo final : public Kr::INonTxdEntityObserver {
public:
    std::function<void()> work;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if (Kr::DataChange::test(transact, Kr::DataChange::eUndo) && work)
            std::exchange(work, nullptr)();
    }
};

/// Counts the deletions it hears of the entities it observes.
class Deletions final : public Kr::INonTxdEntityObserver {
public:
    int count = 0;

    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact) override { ++count; }
};

/// Runs its work once, as a change of an entity it observes is undone or redone.
class EveryReplay final : public Kr::INonTxdEntityObserver {
public:
    std::function<void()> work;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if (Kr::DataChange::test(transact, Kr::DataChange::eUndo | Kr::DataChange::eRedo) && work)
            std::exchange(work, nullptr)();
    }
};

/// Throws as it hears the first undo or redo of the entities it observes; counts them.
class ThrowsOnReplay final : public Kr::INonTxdEntityObserver {
public:
    int heard = 0;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if (Kr::DataChange::test(transact, Kr::DataChange::eUndo | Kr::DataChange::eRedo) && ++heard == 1)
            throw std::runtime_error("Refused");
    }
};

/// Commits every transaction open above the session's, then undoes that and redoes it: the undo gives
/// back the design BEFORE them and the redo the one they LEFT.
void expectCommittedWhole(Kr::Document& document, const Kr::DesignSnapshot& before, const Kr::DesignSnapshot& left)
{
    Kr::TransactionMgr& transactions = *document.transactionMgr();
    while (transactions.currentTransaction() != transactions.sessionTransaction())
        ASSERT_TRUE(transactions.commit());
    ASSERT_TRUE(transactions.undo());
    EXPECT_EQ(document.snapshot(), before);
    ASSERT_TRUE(transactions.redo());
    EXPECT_EQ(document.snapshot(), left) << "the redo lost the design committed";
}

/// A global transaction over FIRST and SECOND that set the width of HERE, in the first, and of THERE,
/// in the second, to 2, committed; null where the commit failed.
Kr::StrongRef<Kr::GlobalTransaction> widenedInPlace(Kr::Document& first, Kr::Document& second, Kr::Entity& here,
                                                    Kr::Entity& there)
{
    Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(L"Edit in place", "EIPCommand");
    global->addDocument(&first);
    global->addDocument(&second);
    global->start();
    here.setValue("width", 2.0);
    there.setValue("width", 2.0);
    return global->commit() ? global : Kr::StrongRef<Kr::GlobalTransaction>();
}

/// Three documents, each with a body 1 wide and an earlier step undone, which set it to 5, under one
/// global transaction started over the three in that order, whose work set each width to 2. Its parts
/// stand on the session's transactions, or, given ON_LEVELS, on a transaction "Level" that each
/// document opened before.
struct ThreeDocuments {
    std::vector<Kr::Document*> documents;
    std::vector<Kr::Entity*> bodies;
    Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(L"Edit in place", "EIPCommand");

    explicit ThreeDocuments(bool onLevels = false)
    {
        for (const wchar_t* name : {L"Base", L"Lid", L"Hinge"}) {
            Kr::Document* document = Kr::DocumentMgr::get().createDocument(name);
            documents.push_back(document);
            Kr::Entity* body =
                document->createAsset(L"Design", "DesignAsset")->createEntity(Kr::EntityMetaType::find("Body")).get();
            body->setValue("width", 1.0);
            Kr::TransactionMgr* transactions = document->transactionMgr();
            transactions->start(L"Earlier", "EarlierCommand");
            body->setValue("width", 5.0);
            transactions->commit();
            transactions->undo();
            if (onLevels)
                transactions->start(L"Level", "LevelCommand");
            bodies.push_back(body);
            global->addDocument(document);
        }
        global->start();
        for (Kr::Entity* body : bodies)
            body->setValue("width", 2.0);
    }
    ~ThreeDocuments()
    {
        for (Kr::Document* document : documents)
            if (Kr::DocumentMgr::get().isValid(document))
                Kr::DocumentMgr::get().closeDocument(document);
    }
    ThreeDocuments(const ThreeDocuments&) = delete;
    ThreeDocuments& operator=(const ThreeDocuments&) = delete;

    /// Commits the global transaction and drops the earlier step undone in each document, which
    /// would make a redo stale; given UNDONE, undoes the global step then, for a redo to replay.
    void commitTrimmingRedo(bool undone = false) const
    {
        ASSERT_TRUE(global->commit());
        for (Kr::Document* document : documents)
            document->transactionMgr()->trimRedo();
        if (undone) {
            ASSERT_TRUE(global->undo());
        }
    }

    /// Whether the document at INDEX holds nothing of the global transaction: its body as it was,
    /// nothing open above its session transaction, nothing to undo and the earlier step to redo.
    ::testing::AssertionResult untouched(std::size_t index) const
    {
        Kr::TransactionMgr* transactions = documents[index]->transactionMgr();
        if (bodies[index]->value("width") != Kr::EntityValue(1.0))
            return ::testing::AssertionFailure() << "the work stays in document " << index;
        if (transactions->currentTransaction() != transactions->sessionTransaction())
            return ::testing::AssertionFailure() << "a transaction is left open in document " << index;
        if (transactions->canUndo())
            return ::testing::AssertionFailure() << "a step is left to undo in document " << index;
        if (!transactions->canRedo()
            || transactions->currentTransaction()->transactionToRedo()->userName() != L"Earlier")
            return ::testing::AssertionFailure() << "the earlier step cannot be redone in document " << index;
        if (global->documentTransaction(documents[index]))
            return ::testing::AssertionFailure() << "a part is still listed in document " << index;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ModelTest, NestedAbortRestoresTheDesignExactly)
{
    auto* kept = makeBody(10.0);
    auto* doomed = makeBody(20.0);
    const auto before = design();

    transactions->start(L"Extrude", "ExtrudeCommand");
    transactions->start(L"Extrude Inner Step", "ExtrudeCommand");
    kept->setValue("width", 11.0);
    kept->setValue("label", std::wstring(L"lid"));
    asset->createEntity(faceType(), kept);
    asset->deleteEntity(doomed);
    ASSERT_TRUE(transactions->commit());
    const auto afterFirstStep = design();

    transactions->start(L"Extrude Inner Step", "ExtrudeCommand");
    kept->setValue("width", 12.0);
    asset->createEntity(bodyType());
    ASSERT_TRUE(transactions->isChanged());
    transactions->abort();
    EXPECT_EQ(design(), afterFirstStep) << design().toString();

    transactions->abort();
    EXPECT_EQ(design(), before) << design().toString();
    EXPECT_TRUE(doomed->isAlive());
    EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
}

namespace {

/// Throws as a change of an entity it observes is taken back by an abort: the first time, or every
/// time; runs its work once before its first throw.
class ThrowsOnAbort final : public Kr::INonTxdEntityObserver {
public:
    bool everyTime = false;
    std::function<void()> work;
    int thrown = 0;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if (!Kr::DataChange::test(transact, Kr::DataChange::eAbort) || m_working || (thrown > 0 && !everyTime))
            return;
        if (work) {
            m_working = true;
            std::exchange(work, nullptr)();
            m_working = false;
        }
        throw std::runtime_error("throw " + std::to_string(++thrown));
    }

private:
    bool m_working = false;
};

} // namespace

// An entity observer that throws as an abort takes a change back, once, at every change, or after
// it asked for the abort again, does not stop the abort: it takes the rest back, in the steps
// committed into the transaction too, and lets the transaction go, and the first throw goes on to
// its caller. The design is as it was before the transaction, the one below it current again.
TEST_F(ModelTest, AnAbortWhoseObserverThrowsTakesItAllBackAndLetsTheTransactionGo)
{
    enum class Throws { Once, EveryTime, AfterAskingTheAbortAgain };
    const struct {
        const char* story;
        Throws throws;
    } cases[] = {
        {"once", Throws::Once},
        {"at every change", Throws::EveryTime},
        {"after asking for the abort again", Throws::AfterAskingTheAbortAgain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        auto* first = makeBody(1.0);
        auto* second = makeBody(1.0);
        transactions->start(L"Command", "Command");
        Kr::Transaction* const below = transactions->currentTransaction();
        const auto before = design();
        transactions->start(L"Step", "Command");
        first->setValue("width", 2.0);
        transactions->start(L"Inner", "Command");
        second->setValue("width", 3.0);
        ASSERT_TRUE(transactions->commit());
        asset->createEntity(faceType(), first);
        second->setValue("label", std::wstring(L"lid"));
        ThrowsOnAbort observer;
        observer.everyTime = c.throws == Throws::EveryTime;
        if (c.throws == Throws::AfterAskingTheAbortAgain)
            observer.work = [this] { transactions->abort(); };
        first->subscribe(&observer);
        second->subscribe(&observer);

        std::string said;
        try {
            transactions->abort();
        } catch (const std::runtime_error& thrown) {
            said = thrown.what();
        }
        first->unsubscribe(&observer);
        second->unsubscribe(&observer);
        EXPECT_EQ(said, "throw 1") << "the first throw goes on";
        if (c.throws == Throws::EveryTime) {
            EXPECT_EQ(observer.thrown, 3) << "every change was taken back";
        }
        EXPECT_EQ(design(), before) << design().toString();
        EXPECT_EQ(transactions->currentTransaction(), below);
        transactions->abort();
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
    }
}

// A global transaction's abort goes on past an observer that throws as one document's part goes
// back, or what a client opened inside it: the part and the parts of the documents after it are
// taken back too, whichever document throws, and the first throw goes on once every part went. No
// part is left open, and each document's own transaction below is current again.
TEST_F(ModelTest, AGlobalAbortWhoseObserverThrowsInOneDocumentTakesEveryDocumentBack)
{
    const struct {
        const char* story;
        bool inTheFirstTakenBack;
        bool insideAClientsOwn = false;
    } cases[] = {
        {"in the document taken back first", true},
        {"in the document taken back last", false},
        {"in what a client opened inside the part taken back first", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Kr::Document* other = Kr::DocumentMgr::get().createDocument(L"Lid");
        Kr::Entity* there = other->createAsset(L"Lid Design", "DesignAsset")->createEntity(bodyType()).get();
        there->setValue("width", 1.0);
        Kr::Entity* here = makeBody(1.0);
        const auto beforeHere = design(), beforeThere = other->snapshot();
        Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(L"Edit in place", "EIPCommand");
        global->addDocument(document);
        global->addDocument(other);
        global->start();
        here->setValue("width", 2.0);
        there->setValue("width", 3.0);
        if (c.insideAClientsOwn) {
            other->transactionMgr()->start(L"Raw", "raw");
            there->setValue("width", 4.0);
        }
        // The parts are taken back in the reverse order of their adding: the other document's first.
        Kr::Entity* throwing = c.inTheFirstTakenBack ? there : here;
        ThrowsOnAbort observer;
        throwing->subscribe(&observer);

        std::string said;
        try {
            global->abort();
        } catch (const std::runtime_error& thrown) {
            said = thrown.what();
        }
        throwing->unsubscribe(&observer);
        EXPECT_EQ(said, "throw 1") << "the throw goes on";
        EXPECT_EQ(design(), beforeHere) << design().toString();
        EXPECT_EQ(other->snapshot(), beforeThere) << other->snapshot().toString();
        EXPECT_EQ(global->documentTransaction(document), nullptr);
        EXPECT_EQ(global->documentTransaction(other), nullptr);
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        EXPECT_EQ(other->transactionMgr()->currentTransaction(), other->transactionMgr()->sessionTransaction());
        Kr::DocumentMgr::get().closeDocument(other);
    }
}

// A global commit that fails in one document goes on past an observer that throws as a part goes
// back, the failed one, one committed before it or one after it: every document is taken back all
// the same, and the first throw goes on once the commit is over, which commits in none.
TEST_F(ModelTest, AGlobalCommitThatFailsWhileAnObserverThrowsCommitsInNone)
{
    const struct {
        const char* story;
        std::size_t throwing;
    } cases[] = {
        {"in the failed part", 1},
        {"in a part committed before it, taken back", 0},
        {"in a part after it, aborted", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const ThreeDocuments three;
        ThrowsOnAbort observer;
        three.bodies[c.throwing]->subscribe(&observer);
        Kr::FaultInjection::failNth(2);
        std::string said;
        try {
            three.global->commit();
        } catch (const std::runtime_error& thrown) {
            said = thrown.what();
        }
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
        three.bodies[c.throwing]->unsubscribe(&observer);
        EXPECT_EQ(said, "throw 1") << "the throw goes on";
        for (std::size_t index = 0; index < three.documents.size(); ++index)
            EXPECT_TRUE(three.untouched(index));
    }
}

// An entity observer that throws as an undo or a redo replays a change does not stop the replay:
// the rest of the step is replayed, in the steps committed into it too, and the step counts as
// replayed, so that the replay back takes each change once; the first throw goes on to the caller.
// So too for an undo or a redo stepping to a target past another step, whose other steps are
// replayed too, and for a global transaction's, whose other document replays the step as well.
TEST_F(ModelTest, AnUndoOrARedoWhoseObserverThrowsReplaysTheWholeStep)
{
    enum class Road { Undo, Redo, UndoToATarget, RedoToATarget, GlobalUndo, GlobalRedo };
    const struct {
        const char* story;
        Road road;
    } roads[] = {
        {"an undo", Road::Undo},
        {"a redo", Road::Redo},
        {"an undo to an older step", Road::UndoToATarget},
        {"a redo to a later step", Road::RedoToATarget},
        {"a global undo", Road::GlobalUndo},
        {"a global redo", Road::GlobalRedo},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.story);
        const bool forward =
            road.road == Road::Redo || road.road == Road::RedoToATarget || road.road == Road::GlobalRedo;
        const bool global = road.road == Road::GlobalUndo || road.road == Road::GlobalRedo;
        const bool toATarget = road.road == Road::UndoToATarget || road.road == Road::RedoToATarget;
        const auto [body, lid] = freshBodyAndLid();
        Kr::Document* other = Kr::DocumentMgr::get().createDocument(L"Lid");
        Kr::Entity* there = other->createAsset(L"Lid Design", "DesignAsset")->createEntity(bodyType()).get();
        there->setValue("width", 1.0);
        const auto before = design(), beforeThere = other->snapshot();
        // The step labels the lid, makes a face on the body in a step of its own and widens the body.
        Kr::StrongRef<Kr::GlobalTransaction> spanning;
        if (global) {
            spanning = Kr::GlobalTransaction::make(L"Edit in place", "EIPCommand");
            spanning->addDocument(document);
            spanning->addDocument(other);
            spanning->start();
            there->setValue("width", 2.0);
        } else {
            transactions->start(L"Edit", "EditCommand");
        }
        Kr::Transaction* step = transactions->currentTransaction();
        lid->setValue("label", std::wstring(L"lid"));
        transactions->start(L"Face", "EditCommand");
        Kr::Entity* face = asset->createEntity(faceType(), body).get();
        ASSERT_TRUE(transactions->commit());
        body->setValue("width", 2.0);
        ASSERT_TRUE(global ? spanning->commit() : transactions->commit());
        Kr::Transaction* later = nullptr;
        if (toATarget) {
            later = transactions->start(L"Later", "EditCommand");
            makeBody(1.0);
            ASSERT_TRUE(transactions->commit());
        }
        const auto after = design(), afterThere = other->snapshot();
        if (forward) {
            if (global)
                ASSERT_TRUE(spanning->undo());
            else
                ASSERT_TRUE(transactions->undo(step));
        }
        ThrowsOnReplay thrower, counter;
        // An undo tells the body first and the lid last, a redo the other way round, the face between
        // them in the step inside; the global undo tells the other document first.
        Kr::Entity* throwing = global && !forward ? there : forward ? face : body;
        Kr::Entity* told = forward ? body : lid;
        throwing->subscribe(&thrower);
        told->subscribe(&counter);
        counter.heard = 1;

        EXPECT_THROW(global    ? (forward ? spanning->redo() : spanning->undo())
                     : forward ? transactions->redo(later)
                               : transactions->undo(step),
                     std::runtime_error);
        throwing->unsubscribe(&thrower);
        EXPECT_EQ(counter.heard, 2) << "the rest of the step was not told";
        EXPECT_EQ(design(), forward ? after : before) << "the step was replayed in part";
        EXPECT_EQ(other->snapshot(), forward == global ? afterThere : beforeThere)
            << "the other document was not replayed";
        if (forward)
            EXPECT_FALSE(transactions->canRedo()) << "a step left to redo";
        else
            EXPECT_FALSE(transactions->canUndo()) << "a step left to undo";
        EXPECT_TRUE(global    ? (forward ? spanning->undo() : spanning->redo())
                    : forward ? transactions->undo(step)
                              : transactions->redo(later));
        EXPECT_EQ(counter.heard, 3) << "a change told again as the step was replayed back, or not at all";
        EXPECT_EQ(design(), forward ? before : after);
        told->unsubscribe(&counter);
        Kr::DocumentMgr::get().closeDocument(other);
    }
}

// An entity observer that throws as an undo takes a face that the step made out of the design
// refuses its deletion, as it does outside a replay: the face stays, and the throw goes on once the
// rest of the step is taken back. The step counts as undone: a redo brings it back whole, and an undo
// then takes it all out.
TEST_F(ModelTest, AnUndoWhoseObserverRefusesADeletionTakesTheRestOfTheStepBack)
{
    /// Throws as it hears the first deletion of the entities it observes by an undo.
    struct Refuses final : Kr::INonTxdEntityObserver {
        bool refused = false;
        void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact) override
        {
            if (Kr::DataChange::test(transact, Kr::DataChange::eUndo) && !std::exchange(refused, true))
                throw std::runtime_error("Refused");
        }
    };
    auto* body = makeBody(1.0);
    auto* lid = makeBody(1.0);
    const auto before = design();
    transactions->start(L"Edit", "EditCommand");
    lid->setValue("label", std::wstring(L"lid"));
    Kr::Entity* face = asset->createEntity(faceType(), body).get();
    body->setValue("width", 2.0);
    ASSERT_TRUE(transactions->commit());
    const auto after = design();
    Refuses refuser;
    face->subscribe(&refuser);

    EXPECT_THROW(transactions->undo(), std::runtime_error);
    face->unsubscribe(&refuser);
    EXPECT_TRUE(face->isAlive()) << "the deletion was not refused";
    EXPECT_EQ(body->value("width"), Kr::EntityValue(1.0));
    EXPECT_EQ(lid->value("label"), Kr::EntityValue{}) << "the rest of the step stays";
    ASSERT_TRUE(transactions->redo());
    EXPECT_EQ(design(), after) << design().toString();
    ASSERT_TRUE(transactions->undo());
    EXPECT_FALSE(face->isAlive());
    EXPECT_EQ(design(), before) << design().toString();
}

TEST_F(ModelTest, UndoAndRedoOfACommittedCommandRestoreTheDesignExactly)
{
    auto* body = makeBody(10.0);
    const auto before = design();

    transactions->start(L"Edit", "EditCommand");
    for (int step = 0; step < 2; ++step) {
        transactions->start(L"Edit Inner Step", "EditCommand");
        body->setValue("width", 20.0 + step);
        asset->createEntity(faceType(), body);
        transactions->commit();
    }
    transactions->commit();
    const auto after = design();

    // The two steps were folded into the command: one undo takes both away.
    ASSERT_TRUE(transactions->undo());
    EXPECT_EQ(design(), before) << design().toString();
    EXPECT_FALSE(transactions->canUndo());
    ASSERT_TRUE(transactions->redo());
    EXPECT_EQ(design(), after) << design().toString();
    EXPECT_FALSE(transactions->canRedo());
}

TEST_F(ModelTest, AChangeAfterAnUndoMakesTheRedoListSickUntilTrimmed)
{
    auto* body = makeBody(1.0);
    transactions->start(L"A", "A");
    body->setValue("width", 2.0);
    transactions->commit();
    transactions->undo();

    transactions->start(L"B", "B");
    body->setValue("width", 3.0);
    transactions->commit();
    EXPECT_TRUE(transactions->isRedoSick());
    EXPECT_FALSE(transactions->redo());

    transactions->trimRedo();
    EXPECT_FALSE(transactions->isRedoSick());
    ASSERT_TRUE(transactions->undo());
    EXPECT_EQ(body->value("width"), Kr::EntityValue(1.0));
}

// A step of the open transaction under a change that transaction recorded after it is not undone
// beneath that change: the undo is refused, changes and tells nothing, and is not offered, also
// one that steps back to an older step past a later one that it could take alone. The later
// change deletes the face the step made, whose observer would hear it go again, or sets again the
// value the step set. Once the transaction is committed, undo and redo give back the design before
// it and the one committed.
TEST_F(ModelTest, AStepOfTheOpenTransactionUnderALaterChangeOfItIsNotUndoneBeneathIt)
{
    /// Counts what it hears of the entities it observes.
    struct Heard final : Kr::INonTxdEntityObserver {
        int count = 0;
        void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact,
                                        const Kr::DataChange::EChangeType&, Kr::DataChange*) override
        {
            ++count;
        }
        void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact) override { ++count; }
    };
    for (const bool deletes : {true, false})
        for (const bool toAnOlderStep : {false, true}) {
            SCOPED_TRACE(deletes ? "a deletion of the face it made" : "a change of the value it set");
            SCOPED_TRACE(toAnOlderStep ? "stepping back to it past a later step" : "as the latest step");
            transactions->trimRedo();
            auto* body = makeBody(1.0);
            const auto before = design();
            transactions->start(L"Edit", "EditCommand");
            Kr::Transaction* step = transactions->start(L"Add Face", "EditCommand");
            auto* face = asset->createEntity(faceType(), body).get();
            body->setValue("width", 2.0);
            ASSERT_TRUE(transactions->commit());
            if (deletes)
                ASSERT_TRUE(asset->deleteEntity(face));
            else
                body->setValue("width", 3.0);
            if (toAnOlderStep) {
                transactions->start(L"Later", "EditCommand");
                asset->createEntity(faceType(), body);
                ASSERT_TRUE(transactions->commit());
            }
            const auto changed = design();
            Heard heard;
            face->subscribe(&heard);
            body->subscribe(&heard);

            EXPECT_EQ(transactions->canUndo(), toAnOlderStep);
            EXPECT_FALSE(transactions->undo(toAnOlderStep ? step : nullptr))
                << "the step was undone beneath the later change";
            EXPECT_EQ(design(), changed);
            EXPECT_EQ(heard.count, 0);
            if (toAnOlderStep) {
                ASSERT_TRUE(transactions->undo()) << "the later step stands on nothing done since";
                EXPECT_FALSE(transactions->canUndo());
                EXPECT_FALSE(transactions->undo());
                ASSERT_TRUE(transactions->redo());
                EXPECT_EQ(design(), changed);
            }
            EXPECT_EQ(face->isAlive(), !deletes);
            expectCommittedWhole(*document, before, changed);
        }
}

// An observer told that a step of the open transaction is taken back records a change straight into
// that transaction and drops its redo list: the change stands after the step, whose redo stays
// refused once the undo ends, also one that steps back to the step past a later one.
TEST_F(ModelTest, AStepWhoseUndoAnObserverMeetsWithAChangeAndADroppedRedoListIsNotRedoneBeneathIt)
{
    for (const bool pastALaterStep : {false, true}) {
        SCOPED_TRACE(pastALaterStep ? "stepping back to it past a later step" : "as the latest step");
        // The later step labels the lid, whose undo the observer does not hear.
        const auto [body, lid] = freshBodyAndLid();
        transactions->start(L"Edit", "EditCommand");
        Kr::Transaction* step = transactions->start(L"Widen", "EditCommand");
        body->setValue("width", 2.0);
        ASSERT_TRUE(transactions->commit());
        if (pastALaterStep) {
            transactions->start(L"Label", "EditCommand");
            lid->setValue("label", std::wstring(L"lid"));
            ASSERT_TRUE(transactions->commit());
        }
        OnUndo editor;
        editor.work = [&] {
            body->setValue("width", 3.0);
            transactions->trimRedo();
        };
        body->subscribe(&editor);

        ASSERT_TRUE(transactions->undo(step));
        const auto undone = design();
        EXPECT_FALSE(transactions->redo()) << "the step was redone beneath the change";
        EXPECT_TRUE(transactions->isRedoSick());
        EXPECT_EQ(design(), undone);
        ASSERT_TRUE(transactions->abort());
    }
}

// An undo that steps back to an older step past later ones stops where an observer told that a
// later one is taken back works straight in the open transaction: it deletes the face the older
// step made or sets again the value it set, or commits a transaction of its own there, and may drop
// the redo list as well. So too where it works beside that transaction: it commits the transaction
// replayed and sets the value again in the one that took it in, or opens a transaction above it,
// left open, and sets the value there. That work stands on the older step, which is not undone
// beneath it: the face is not erased again, no redo is offered, and once the transactions are
// committed, undo and redo give back the design before them and the one left.
TEST_F(ModelTest, AnUndoPastLaterStepsStopsWhereAnObserverOfOneWorksOnTheStepsStillToTake)
{
    /// Runs its work as it hears the AT-th undo of the entities it observes.
    struct AtUndo final : Kr::INonTxdEntityObserver {
        int at = 0;
        std::function<void()> work;
        void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                        const Kr::DataChange::EChangeType&, Kr::DataChange*) override
        {
            if (Kr::DataChange::test(transact, Kr::DataChange::eUndo) && --at == 0)
                work();
        }
    };
    enum class Work { DeletesTheFace, SetsTheValueAgain, CommitsAStep, CommitsTheReplayed, OpensAbove };
    for (const Work work : {Work::DeletesTheFace, Work::SetsTheValueAgain, Work::CommitsAStep, Work::CommitsTheReplayed,
                            Work::OpensAbove})
        for (const bool trims : {false, true}) {
            SCOPED_TRACE(work == Work::DeletesTheFace      ? "a deletion of the face the older step made"
                         : work == Work::SetsTheValueAgain ? "the value the older step set, set again"
                         : work == Work::CommitsAStep      ? "a transaction committed there"
                         : work == Work::CommitsTheReplayed
                             ? "the transaction replayed committed, the value set in its parent"
                             : "a transaction opened above, left open, the value set there");
            SCOPED_TRACE(trims ? "dropping the redo list" : "keeping the redo list");
            const auto [body, lid] = freshBodyAndLid();
            const auto before = design();
            transactions->start(L"Command", "EditCommand");
            transactions->start(L"Edit", "EditCommand");
            Kr::Transaction* older = transactions->start(L"Add Face", "EditCommand");
            auto* face = asset->createEntity(faceType(), body).get();
            body->setValue("width", 2.0);
            ASSERT_TRUE(transactions->commit());
            for (const wchar_t* label : {L"second", L"third"}) {
                transactions->start(label, "EditCommand");
                lid->setValue("label", std::wstring(label));
                ASSERT_TRUE(transactions->commit());
            }
            Deletions deletions;
            face->subscribe(&deletions);
            AtUndo editor;
            editor.at = 2; // as the second of the three steps goes, the third one undone already
            editor.work = [&] {
                if (work == Work::DeletesTheFace) {
                    asset->deleteEntity(face);
                } else if (work == Work::SetsTheValueAgain) {
                    body->setValue("width", 3.0);
                } else if (work == Work::CommitsAStep) {
                    transactions->start(L"Observer", "ObserverCommand");
                    body->setValue("width", 3.0);
                    transactions->commit();
                } else {
                    if (work == Work::CommitsTheReplayed)
                        transactions->commit();
                    else
                        transactions->start(L"Above", "ObserverCommand");
                    body->setValue("width", 3.0);
                }
                if (trims)
                    transactions->trimRedo();
            };
            lid->subscribe(&editor);

            EXPECT_FALSE(transactions->undo(older)) << "the undo went on past the observer's work";
            lid->unsubscribe(&editor);
            EXPECT_TRUE(face->isAlive() || work == Work::DeletesTheFace) << "the older step was undone";
            EXPECT_EQ(deletions.count, work == Work::DeletesTheFace ? 1 : 0);
            const auto left = design();
            EXPECT_FALSE(transactions->canRedo());
            EXPECT_FALSE(transactions->redo()) << "a step was redone beneath the observer's work";
            EXPECT_EQ(design(), left);
            expectCommittedWhole(*document, before, left);
            face->unsubscribe(&deletions);
        }
}

// A redo that steps on to a later step past older ones stops where an observer told that an older
// one is brought back changes the design in the open transaction, or beside it: in the one that
// took it in, once it committed the transaction replayed, or in a transaction it opened above it
// and left open. The later steps are not redone beneath that change, and once the transactions are
// committed, undo and redo give back the design before them and the one left. So too where the
// observer drops the redo list before its change, the later step with it: the redo, which cannot
// reach that step any more, answers false.
TEST_F(ModelTest, ARedoPastOlderStepsStopsWhereAnObserverOfOneChangesTheDesign)
{
    enum class Where { InTheReplayed, InItsParent, Above, DroppingTheRedoList };
    for (const Where where : {Where::InTheReplayed, Where::InItsParent, Where::Above, Where::DroppingTheRedoList}) {
        SCOPED_TRACE(where == Where::InTheReplayed ? "in the transaction replayed"
                     : where == Where::InItsParent ? "in its parent, once it is committed"
                     : where == Where::Above       ? "in a transaction opened above it"
                                                   : "in the transaction replayed, its redo list dropped");
        transactions->trimRedo();
        auto* body = makeBody(1.0);
        const auto before = design();
        transactions->start(L"Command", "EditCommand");
        transactions->start(L"Edit", "EditCommand");
        Kr::Transaction* later = nullptr;
        for (const double width : {2.0, 4.0}) {
            later = transactions->start(L"Widen", "EditCommand");
            body->setValue("width", width);
            ASSERT_TRUE(transactions->commit());
        }
        ASSERT_TRUE(transactions->undo());
        ASSERT_TRUE(transactions->undo());
        EveryReplay editor;
        editor.work = [&] {
            if (where == Where::InItsParent)
                transactions->commit();
            else if (where == Where::Above)
                transactions->start(L"Above", "ObserverCommand");
            else if (where == Where::DroppingTheRedoList)
                transactions->trimRedo();
            body->setValue("width", 3.0);
        };
        body->subscribe(&editor);

        EXPECT_FALSE(transactions->redo(later))
            << "the redo went on past the observer's change, or answered that it reached the later step";
        body->unsubscribe(&editor);
        EXPECT_EQ(body->value("width"), Kr::EntityValue(3.0)) << "the later step was redone beneath the change";
        const auto left = design();
        EXPECT_FALSE(transactions->redo());
        expectCommittedWhole(*document, before, left);
    }
}

// A global undo or redo replays its step in each document as a walk to the part there, past a later
// step of that document's own (an undo) or an older one undone with it (a redo). An observer told as
// that step is replayed commits the transaction the part stands in and sets the width in the one that
// took it in, or opens a transaction above it, left open, and sets the width there; the part stands
// in a transaction "Edit" inside one "Command", or in the session's transaction. The part there is
// not replayed beneath that work, the other document's is. Once the transactions are committed, undo
// and redo give back the design before them and the one left; the session's, once the transaction
// above it is aborted, still holds the part as it was.
TEST_F(ModelTest, AGlobalReplayStopsInADocumentWhereAnObserverWorksBesideThePartStillToReplay)
{
    enum class Work { CommitsTheReplayed, OpensAbove, OpensAboveTheSession };
    for (const Work work : {Work::CommitsTheReplayed, Work::OpensAbove, Work::OpensAboveTheSession})
        for (const bool forward : {false, true}) {
            SCOPED_TRACE(work == Work::CommitsTheReplayed
                             ? "the transaction replayed committed, the width set in its parent"
                         : work == Work::OpensAbove ? "a transaction opened above the one replayed"
                                                    : "a transaction opened above the session's");
            SCOPED_TRACE(forward ? "a redo past an older step" : "an undo past a later step");
            transactions->trimRedo();
            Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
            Kr::TransactionMgr& there = *lid->transactionMgr();
            Kr::Asset* lidAsset = lid->createAsset(L"Lid Design", "DesignAsset");
            Kr::Entity* here = makeBody(1.0);
            Kr::Entity* body = lidAsset->createEntity(bodyType()).get();
            body->setValue("width", 1.0);
            Kr::Entity* hinge = lidAsset->createEntity(bodyType()).get();
            const auto before = lid->snapshot();
            const bool onTheSession = work == Work::OpensAboveTheSession;
            if (!onTheSession) {
                transactions->start(L"Level", "LevelCommand");
                there.start(L"Command", "EditCommand");
                there.start(L"Edit", "EditCommand");
            }
            // The lid's own step, replayed before its part: one undone with it, or one done after it.
            const auto ownStep = [&] {
                there.start(L"Hinge", "HingeCommand");
                hinge->setValue("label", std::wstring(L"hinge"));
                ASSERT_TRUE(there.commit());
            };
            if (forward)
                ownStep();
            const Kr::StrongRef<Kr::GlobalTransaction> global = widenedInPlace(*document, *lid, *here, *body);
            ASSERT_TRUE(global);
            if (forward) {
                ASSERT_TRUE(global->undo());
                ASSERT_TRUE(there.undo());
            } else {
                ownStep();
            }
            EveryReplay editor;
            editor.work = [&] {
                if (work == Work::CommitsTheReplayed)
                    there.commit();
                else
                    there.start(L"Above", "ObserverCommand");
                body->setValue("width", 3.0);
            };
            hinge->subscribe(&editor);

            EXPECT_TRUE(forward ? global->redo() : global->undo()) << "replayed in the other document";
            hinge->unsubscribe(&editor);
            ASSERT_EQ(editor.work, nullptr) << "the observer was told";
            EXPECT_EQ(here->value("width"), Kr::EntityValue(forward ? 2.0 : 1.0));
            EXPECT_EQ(body->value("width"), Kr::EntityValue(3.0)) << "the part was replayed beneath the work";
            if (onTheSession) {
                ASSERT_TRUE(there.abort());
                EXPECT_EQ(body->value("width"), Kr::EntityValue(forward ? 1.0 : 2.0));
            } else {
                expectCommittedWhole(*lid, before, lid->snapshot());
            }
            Kr::DocumentMgr::get().closeDocument(lid);
            while (transactions->currentTransaction() != transactions->sessionTransaction())
                ASSERT_TRUE(transactions->abort());
        }
}

// An observer told as an undo or a redo replays a step, with steps on either side of it, is offered
// neither an undo nor a redo, which are both refused while the replay goes on.
TEST_F(ModelTest, AnObserverOfAnUndoOrARedoIsOfferedNoReplayInsideIt)
{
    for (const bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "a redo" : "an undo");
        auto* body = makeBody(1.0);
        transactions->start(L"Edit", "EditCommand");
        for (const double width : {2.0, 3.0, 4.0, 5.0}) {
            transactions->start(L"Widen", "EditCommand");
            body->setValue("width", width);
            ASSERT_TRUE(transactions->commit());
        }
        ASSERT_TRUE(transactions->undo());
        ASSERT_TRUE(transactions->undo());
        struct Answers {
            bool offered = false;
            bool done = false;
        } undo, redo;
        EveryReplay asker;
        asker.work = [&] {
            undo = {transactions->canUndo(), transactions->undo()};
            redo = {transactions->canRedo(), transactions->redo()};
        };
        body->subscribe(&asker);

        ASSERT_TRUE(forward ? transactions->redo() : transactions->undo());
        body->unsubscribe(&asker);
        ASSERT_EQ(asker.work, nullptr) << "the observer was told";
        EXPECT_FALSE(undo.done);
        EXPECT_FALSE(redo.done);
        EXPECT_FALSE(undo.offered) << "an undo offered that is refused";
        EXPECT_FALSE(redo.offered) << "a redo offered that is refused";
        EXPECT_EQ(body->value("width"), Kr::EntityValue(forward ? 4.0 : 2.0)) << "one step replayed";
        ASSERT_TRUE(transactions->abort());
    }
}

// An observer told as the open transaction's abort takes back one of its steps asks there for an
// undo or a redo: neither is offered, and both are refused, as its commit then goes on as the abort.
// The undo would take back again the later step that the abort took back already, its face heard
// to go a second time; the redo would bring back the later step, undone, that the abort passed, and
// its face would stay in the design once the transaction went.
TEST_F(ModelTest, AnObserverOfAnAbortOfTheOpenTransactionIsOfferedNoReplayOfItsSteps)
{
    for (const bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "a redo" : "an undo");
        auto* body = makeBody(1.0);
        auto* base = makeBody(1.0);
        const auto before = design();
        transactions->start(L"Edit", "EditCommand");
        transactions->start(L"Widen", "EditCommand");
        body->setValue("width", 2.0);
        ASSERT_TRUE(transactions->commit());
        transactions->start(L"Add Face", "EditCommand");
        // Kept: the abort lets go of the face it made.
        const Kr::StrongRef<Kr::Entity> face = asset->createEntity(faceType(), base);
        ASSERT_TRUE(transactions->commit());
        if (forward) {
            ASSERT_TRUE(transactions->undo());
        }
        Deletions deletions;
        face->subscribe(&deletions);
        struct {
            bool offered = true;
            bool done = true;
        } replay;
        OnAbort asker;
        asker.work = [&] {
            replay = forward ? decltype(replay){transactions->canRedo(), transactions->redo()}
                             : decltype(replay){transactions->canUndo(), transactions->undo()};
        };
        body->subscribe(&asker);

        ASSERT_TRUE(transactions->abort());
        body->unsubscribe(&asker);
        ASSERT_EQ(asker.work, nullptr) << "the observer was told";
        EXPECT_FALSE(replay.offered) << "a replay offered that is refused";
        EXPECT_FALSE(replay.done) << "a step replayed inside the abort";
        EXPECT_EQ(deletions.count, forward ? 0 : 1);
        EXPECT_FALSE(face->isAlive()) << "the face stays in the design";
        EXPECT_EQ(design(), before);
        face->unsubscribe(&deletions);
    }
}

// An observer told as the open transaction's abort takes a change back drops the redo list there:
// the drop does nothing, as the abort drops the undone steps with the transaction. The change was
// recorded straight into the transaction after one undone step, or after two, or it is the first
// change of a step that a redo brought back only in part, cut short by an abort that an observer
// of that change asked for. Dropped from beneath the walk, the undone steps moved the change down
// to be heard going back again, or left the walk on entries that went. Each change in the design is
// heard going back once, and the design is as before the transaction.
TEST_F(ModelTest, AnObserverOfAnAbortThatDropsTheRedoListLeavesEachChangeTakenBackOnce)
{
    /// Counts the abort's tellings of the entities it observes, dropping the redo list at the
    /// first; aborts the open transaction as it hears a redo, given ABORTS_ON_REDO.
    struct Trimmer final : Kr::INonTxdEntityObserver {
        Kr::TransactionMgr* transactions = nullptr;
        bool abortsOnRedo = false;
        int heard = 0;
        void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                        const Kr::DataChange::EChangeType&, Kr::DataChange*) override
        {
            if (Kr::DataChange::test(transact, Kr::DataChange::eRedo) && std::exchange(abortsOnRedo, false))
                transactions->abort();
            else if (Kr::DataChange::test(transact, Kr::DataChange::eAbort) && ++heard == 1)
                transactions->trimRedo();
        }
    };
    const struct {
        const char* story;
        int undone;
        bool cutShortRedo;
        int heard;
    } cases[] = {
        {"a change after one undone step", 1, false, 1},
        {"a change after two undone steps", 2, false, 1},
        {"a step brought back in part by a redo cut short", 2, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        auto* body = makeBody(1.0);
        auto* lid = makeBody(1.0);
        auto* other = makeBody(1.0);
        const auto before = design();
        transactions->start(L"Edit", "EditCommand");
        // Each step labels the lid, then widens the body.
        for (const double width : {2.0, 3.0, 4.0}) {
            transactions->start(L"Widen", "EditCommand");
            lid->setValue("label", std::to_wstring(width));
            body->setValue("width", width);
            ASSERT_TRUE(transactions->commit());
        }
        for (int i = 0; i < c.undone; ++i)
            ASSERT_TRUE(transactions->undo());
        Trimmer trimmer;
        trimmer.transactions = transactions;
        Kr::Entity* observed = c.cutShortRedo ? lid : other;
        observed->subscribe(&trimmer);
        if (c.cutShortRedo) {
            trimmer.abortsOnRedo = true;
            EXPECT_FALSE(transactions->redo()) << "the redo went on past the abort";
        } else {
            other->setValue("width", 7.0);
            ASSERT_TRUE(transactions->abort());
        }
        observed->unsubscribe(&trimmer);
        EXPECT_EQ(trimmer.heard, c.heard) << "a change heard going back more than once";
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        EXPECT_EQ(design(), before);
    }
}

TEST_F(ModelTest, AbortAndRestartDropsTheChangesAndKeepsNamesAndMarks)
{
    auto* body = makeBody(1.0);
    auto* command = transactions->start(L"Move", "MoveCommand");
    auto* step = transactions->start(L"Move Inner Step", "MoveCommand", Kr::Change::eUnidentified, "Design", L"A");
    step->markAsPreview(true);
    step->markAsNonCancellableStepTxn(true);
    // Held by whoever's level it is: the fresh one is that level still, not a newcomer's.
    const int holder = 0;
    step->heldBy(&holder);
    body->setValue("width", 5.0);

    auto* fresh = transactions->abortAndRestart();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(transactions->currentTransaction(), fresh);
    EXPECT_EQ(fresh->parent(), command);
    EXPECT_EQ(fresh->userName(), L"Move Inner Step");
    EXPECT_EQ(fresh->cmdKey(), "MoveCommand");
    EXPECT_EQ(fresh->changeType(), Kr::Change::eUnidentified);
    EXPECT_EQ(fresh->environmentId(), "Design");
    EXPECT_TRUE(fresh->isPreview());
    EXPECT_TRUE(fresh->isNonCancellableStepTxn());
    EXPECT_EQ(fresh->holder(), &holder);
    EXPECT_FALSE(fresh->isChanged());
    EXPECT_EQ(body->value("width"), Kr::EntityValue(1.0));
}

TEST_F(ModelTest, DoneChangesNameTheStepThatMadeThemAndSkipUndoneSteps)
{
    auto* body = makeBody(1.0);
    auto* command = transactions->start(L"Cmd", "Cmd");
    auto* first = transactions->start(L"Step", "Cmd");
    first->markAsNonCancellableStepTxn(true);
    body->setValue("width", 2.0);
    transactions->commit();
    auto* second = transactions->start(L"Step", "Cmd");
    body->setValue("width", 3.0);
    body->setValue("width", 4.0);
    transactions->commit();

    auto changes = command->doneChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0]->transaction(), first);
    EXPECT_TRUE(changes[0]->transaction()->isNonCancellableStepTxn());
    EXPECT_EQ(changes[2]->transaction(), second);
    EXPECT_EQ(command->transactionToUndo(), second);

    ASSERT_TRUE(transactions->undo());
    EXPECT_EQ(command->doneChanges().size(), 1u);
    EXPECT_EQ(command->transactionToRedo(), second);
    EXPECT_EQ(body->value("width"), Kr::EntityValue(2.0));
}

// An observer told as an undo takes a step's first change out, or as a redo brings its first change
// back, finds among the changes done only those in the design: the one still to take out, or the
// one brought back, and the document, saved before the replay, changed since.
TEST_F(ModelTest, AnObserverOfAnUndoOrARedoFindsDoneOnlyTheChangesInTheDesign)
{
    for (const bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "a redo" : "an undo");
        const auto [body, lid] = freshBodyAndLid();
        Kr::Transaction* step = transactions->start(L"Edit", "EditCommand");
        lid->setValue("label", std::wstring(L"lid"));
        body->setValue("width", 2.0);
        ASSERT_TRUE(transactions->commit());
        if (forward) {
            ASSERT_TRUE(transactions->undo());
        }
        document->markSaved();
        std::size_t done = 0;
        bool dirty = false;
        EveryReplay observer;
        observer.work = [&] {
            const std::vector<const Kr::Change*> changes = transactions->sessionTransaction()->doneChanges();
            done = std::count_if(changes.begin(), changes.end(),
                                 [step](const Kr::Change* change) { return change->transaction() == step; });
            dirty = document->isDirty(false);
        };
        // An undo tells the body first, a redo the lid.
        Kr::Entity* told = forward ? lid : body;
        told->subscribe(&observer);

        ASSERT_TRUE(forward ? transactions->redo() : transactions->undo());
        told->unsubscribe(&observer);
        ASSERT_EQ(observer.work, nullptr) << "the observer was told";
        EXPECT_EQ(done, 1u) << "a change out of the design counted done";
        EXPECT_TRUE(dirty) << "the document found as it was saved";
    }
}

// The walk over a transaction's steps meets its committed children, not its own changes, the newest
// first, each with whether it is undone, as `steps` lists them the other way round, and stops at the
// first that its visitor answers true for.
TEST_F(ModelTest, AWalkOverTheStepsMeetsTheCommittedChildrenNewestFirstAndStopsWhereAsked)
{
    auto* body = makeBody(1.0);
    auto* command = transactions->start(L"Cmd", "Cmd");
    auto* first = transactions->start(L"Step", "Cmd");
    body->setValue("width", 2.0);
    transactions->commit();
    body->setValue("width", 3.0); // the command's own change, between its steps
    auto* second = transactions->start(L"Step", "Cmd");
    body->setValue("width", 4.0);
    transactions->commit();
    ASSERT_TRUE(transactions->undo());

    using Met = std::vector<std::pair<const Kr::Transaction*, bool>>;
    Met met;
    EXPECT_FALSE(command->anyStepNewestFirst([&met](const Kr::Transaction& step, bool undone) {
        met.emplace_back(&step, undone);
        return false;
    }));
    EXPECT_EQ(met, (Met{{second, true}, {first, false}}));
    const Met listed = command->steps();
    EXPECT_EQ(met, Met(listed.rbegin(), listed.rend()));

    met.clear();
    EXPECT_TRUE(command->anyStepNewestFirst([&met](const Kr::Transaction& step, bool undone) {
        met.emplace_back(&step, undone);
        return undone;
    }));
    EXPECT_EQ(met, (Met{{second, true}})) << "the walk stops at the first answer";
}

TEST_F(ModelTest, ANonUndoableStepIsABarrierForUndo)
{
    auto* body = makeBody(1.0);
    transactions->start(L"Cmd", "Cmd");
    transactions->start(L"Step", "Cmd");
    body->setValue("width", 2.0);
    transactions->commit();
    auto* locked = transactions->start(L"Step", "Cmd");
    locked->undoable(false);
    body->setValue("width", 3.0);
    transactions->commit();

    EXPECT_FALSE(transactions->undo());
    EXPECT_EQ(body->value("width"), Kr::EntityValue(3.0));
}

// An undo asked to step back to a step beyond one that may not be undone, or to a step that may not
// be undone itself, cannot reach it: it is refused whole, changing nothing, rather than taking back
// the later steps for nothing and answering true, also where a change of the open transaction stands
// between the target and that step. The later step can still be undone alone.
TEST_F(ModelTest, AnUndoToAStepBeyondOneThatMayNotBeUndoneIsRefusedWhole)
{
    enum class Target { BeyondIt, BeyondItAndAChange, ItSelf };
    for (const Target target : {Target::BeyondIt, Target::BeyondItAndAChange, Target::ItSelf}) {
        SCOPED_TRACE(target == Target::BeyondIt             ? "a step beyond it"
                     : target == Target::BeyondItAndAChange ? "a step beyond it and a change"
                                                            : "the step that may not be undone");
        transactions->trimRedo();
        auto* body = makeBody(1.0);
        transactions->start(L"Edit", "EditCommand");
        Kr::Transaction* older = transactions->start(L"Widen", "EditCommand");
        body->setValue("width", 2.0);
        ASSERT_TRUE(transactions->commit());
        if (target == Target::BeyondItAndAChange)
            body->setValue("label", std::wstring(L"between"));
        Kr::Transaction* locked = transactions->start(L"Lock", "EditCommand");
        locked->undoable(false);
        body->setValue("width", 3.0);
        ASSERT_TRUE(transactions->commit());
        transactions->start(L"Latest", "EditCommand");
        body->setValue("width", 4.0);
        ASSERT_TRUE(transactions->commit());
        const auto changed = design();

        EXPECT_FALSE(transactions->undo(target == Target::ItSelf ? locked : older));
        EXPECT_EQ(design(), changed) << "the later step was taken back for nothing";
        EXPECT_TRUE(transactions->undo()) << "the later step alone";
        EXPECT_EQ(body->value("width"), Kr::EntityValue(3.0));
        ASSERT_TRUE(transactions->abort());
    }
}

TEST_F(ModelTest, TheSessionTransactionStaysOpen)
{
    KvTest::expectBugAlerts();
    EXPECT_FALSE(transactions->commit());
    EXPECT_FALSE(transactions->abort());
    EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
    EXPECT_EQ(transactions->abortAndRestart(), nullptr);
}

class CountingCacher : public Kr::ITransactionStepCacher {
public:
    int restored = 0;
    bool restoringSeen = false;

protected:
    std::shared_ptr<Kr::TransactionStepUserCache> onCacheTransactionStep(CacheContext) override
    {
        return std::make_shared<Kr::TransactionStepUserCache>(this, L"count");
    }
    void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>&) override
    {
        ++restored;
        restoringSeen = isRestoringCache();
    }
};

TEST_F(ModelTest, StepCachesGoBackToTheirCacherAndOutliveIt)
{
    auto* step = transactions->start(L"Step", "Cmd");
    auto cacher = std::make_unique<CountingCacher>();
    for (auto& cache : cacher->cacheStep(Kr::ITransactionStepCacher::eStepBegin))
        step->addStepCache(Kr::ITransactionStepCacher::eStepBegin, cache);

    step->restoreStepCache(true);
    EXPECT_EQ(cacher->restored, 1);
    EXPECT_TRUE(cacher->restoringSeen);
    EXPECT_FALSE(cacher->isRestoringCache());

    cacher.reset();
    ASSERT_EQ(step->stepCaches().size(), 1u);
    EXPECT_EQ(step->stepCaches().front()->owner(), nullptr);
    step->restoreStepCache(true);
}

// A cacher that throws as a step hands its cache back, or deletes itself and then throws, stops no
// other cacher of the step getting its cache back, and is not left restoring: its input's events
// would be dropped for good. The first throw goes on once every cache went back.
TEST_F(ModelTest, AStepCacheThatThrowsAsItGoesBackLeavesTheOthersRestoredAndItsCacherNotRestoring)
{
    /// Throws as it gets its cache back, having deleted itself first where it owns itself.
    struct ThrowingCacher final : CountingCacher {
        std::unique_ptr<ThrowingCacher>* owner = nullptr;
        void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>& cache) override
        {
            CountingCacher::onRestoreCache(cache);
            if (owner)
                owner->reset();
            throw std::runtime_error("Refused");
        }
    };
    for (const bool deletesItself : {false, true}) {
        SCOPED_TRACE(deletesItself ? "the cacher deletes itself, then throws" : "the cacher throws");
        auto* step = transactions->start(L"Step", "Cmd");
        auto thrower = std::make_unique<ThrowingCacher>();
        if (deletesItself)
            thrower->owner = &thrower;
        CountingCacher other;
        for (Kr::ITransactionStepCacher* cacher : {static_cast<Kr::ITransactionStepCacher*>(thrower.get()),
                                                   static_cast<Kr::ITransactionStepCacher*>(&other)})
            for (auto& cache : cacher->cacheStep(Kr::ITransactionStepCacher::eStepBegin))
                step->addStepCache(Kr::ITransactionStepCacher::eStepBegin, cache);

        EXPECT_THROW(step->restoreStepCache(true), std::runtime_error);
        EXPECT_EQ(other.restored, 1) << "the other cache was not handed back";
        EXPECT_EQ(thrower == nullptr, deletesItself);
        if (thrower) {
            EXPECT_EQ(thrower->restored, 1);
            EXPECT_FALSE(thrower->isRestoringCache()) << "the cacher is left restoring";
        }
        ASSERT_TRUE(transactions->abort());
    }
}

TEST_F(ModelTest, AGlobalTransactionCommitsUndoesAndRedoesEveryDocument)
{
    auto* other = Kr::DocumentMgr::get().createDocument(L"Lid");
    auto* otherAsset = other->createAsset(L"Lid Design", "DesignAsset");
    auto* here = makeBody(1.0);
    auto* there = otherAsset->createEntity(bodyType()).get();
    const auto beforeHere = design(), beforeThere = other->snapshot();

    Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(L"Edit in place", "EIPCommand");
    global->addDocument(document);
    global->addDocument(other);
    global->addDocument(document);
    global->start("Design", L"Bracket Design");
    EXPECT_EQ(global->documents().size(), 2u);
    EXPECT_EQ(transactions->getActiveGlobalTransaction(), global.get());
    EXPECT_EQ(transactions->currentTransaction()->globalTransaction(), global.get());

    here->setValue("width", 2.0);
    there->setValue("width", 3.0);
    EXPECT_TRUE(global->isChanged());
    ASSERT_TRUE(global->commit());
    EXPECT_EQ(transactions->getActiveGlobalTransaction(), nullptr);
    const auto afterHere = design(), afterThere = other->snapshot();

    ASSERT_TRUE(global->undo());
    EXPECT_EQ(design(), beforeHere);
    EXPECT_EQ(other->snapshot(), beforeThere);
    ASSERT_TRUE(global->redo());
    EXPECT_EQ(design(), afterHere);
    EXPECT_EQ(other->snapshot(), afterThere);
}

// An edit that an entity observer makes as a redo brings a step back stands after that step, which
// is done from before its changes are told: the redo list is stale for the steps still undone, and
// for none where that step was the last of them.
TEST_F(ModelTest, AnEditAsARedoBringsAStepBackMakesOnlyTheStepsStillUndoneStale)
{
    for (const bool anotherUndone : {false, true}) {
        SCOPED_TRACE(anotherUndone ? "another step is still undone" : "the step was the last undone");
        auto* body = makeBody(1.0);
        auto* other = makeBody(1.0);
        for (const double width : {2.0, 3.0}) {
            transactions->start(L"Step", "StepCommand");
            body->setValue("width", width);
            transactions->commit();
        }
        transactions->undo();
        if (anotherUndone)
            transactions->undo();
        EveryReplay observer;
        observer.work = [other] { other->setValue("width", 9.0); };
        body->subscribe(&observer);
        ASSERT_TRUE(transactions->redo());
        body->unsubscribe(&observer);
        ASSERT_EQ(observer.work, nullptr) << "the observer was told";
        EXPECT_EQ(body->value("width"), Kr::EntityValue(2.0 + (anotherUndone ? 0.0 : 1.0)));
        EXPECT_EQ(transactions->isRedoSick(), anotherUndone);
        while (transactions->canUndo())
            transactions->undo();
        transactions->trimRedo();
    }
}

// An edit that an entity observer makes as an undo takes a step back stands after that step, which
// is done until it is all out of the design: the design changed since the step was taken back, and
// a redo of it, which would replay it over that edit, is refused until the list is trimmed.
TEST_F(ModelTest, AnEditAsAnUndoTakesAStepBackMakesThatStepStale)
{
    auto* body = makeBody(1.0);
    transactions->start(L"Step", "StepCommand");
    body->setValue("width", 3.0);
    transactions->commit();
    EveryReplay observer;
    observer.work = [body] { body->setValue("width", 9.0); };
    body->subscribe(&observer);
    ASSERT_TRUE(transactions->undo());
    body->unsubscribe(&observer);
    ASSERT_EQ(observer.work, nullptr) << "the observer was told";
    EXPECT_EQ(body->value("width"), Kr::EntityValue(9.0));
    EXPECT_TRUE(transactions->isRedoSick());
    EXPECT_FALSE(transactions->redo()) << "the step replayed over the edit";
    EXPECT_EQ(body->value("width"), Kr::EntityValue(9.0));
}

TEST_F(ModelTest, UndoingOrRedoingAGlobalTransactionTwiceLeavesTheNeighbouringStepsAlone)
{
    auto* body = makeBody(1.0);
    transactions->start(L"Earlier", "EarlierCommand");
    body->setValue("width", 2.0);
    transactions->commit();
    Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(L"G", "G");
    global->addDocument(document);
    global->start();
    body->setValue("width", 3.0);
    ASSERT_TRUE(global->commit());

    ASSERT_TRUE(global->undo());
    EXPECT_FALSE(global->undo());
    EXPECT_EQ(body->value("width"), Kr::EntityValue(2.0));
    EXPECT_TRUE(transactions->canUndo());

    transactions->undo();
    ASSERT_TRUE(global->redo());
    EXPECT_EQ(body->value("width"), Kr::EntityValue(3.0)) << "redoing to the target redoes what came before it";
    EXPECT_FALSE(global->redo());
    EXPECT_FALSE(transactions->canRedo());
}

namespace {

/// A global transaction started over DOCUMENT, inside whose part there a client's transaction is open
/// in which BODY is given the width 9.
Kr::StrongRef<Kr::GlobalTransaction> startedWithAClientsInside(Kr::Document* document, Kr::Entity* body)
{
    Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(L"G", "G");
    global->addDocument(document);
    global->start();
    document->transactionMgr()->start(L"Nested", "Other");
    body->setValue("width", 9.0);
    return global;
}

} // namespace

TEST_F(ModelTest, AbortingAGlobalTransactionAbortsWhatWasOpenedInside)
{
    auto* body = makeBody(1.0);
    Kr::StrongRef<Kr::GlobalTransaction> global = startedWithAClientsInside(document, body);

    ASSERT_TRUE(global->abort());
    EXPECT_EQ(body->value("width"), Kr::EntityValue(1.0));
    EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
    EXPECT_EQ(global->documentTransaction(document), nullptr);
    EXPECT_FALSE(global->commit());
}

// What a client opened inside a global transaction's part counts as its changes, which its commit
// closes into it first, but not while the client's abort of it is under way: that commit aborts it,
// and an observer of the abort finds the global transaction holding nothing.
TEST_F(ModelTest, AClientsTransactionInsideAGlobalOneHoldsNothingOfItsOnceItsAbortIsUnderWay)
{
    auto* body = makeBody(1.0);
    Kr::StrongRef<Kr::GlobalTransaction> global = startedWithAClientsInside(document, body);
    ASSERT_TRUE(global->isChanged());
    std::optional<bool> changedAsItAborts;
    OnAbort observer;
    observer.work = [&] { changedAsItAborts = global->isChanged(); };
    body->subscribe(&observer);
    ASSERT_TRUE(transactions->abort());
    body->unsubscribe(&observer);

    EXPECT_EQ(changedAsItAborts, std::optional<bool>(false));
    EXPECT_FALSE(global->isChanged());
    ASSERT_TRUE(global->abort());
}

namespace {

/// The documents whose bodies an observer heard taken back or brought again, in the order heard.
class DocumentsHeard : public Kr::INonTxdEntityObserver {
public:
    std::vector<Kr::Document*> heard;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        heard.push_back(entity->asset()->document());
    }
};

} // namespace

// A global transaction walks its documents in the order they were added, wherever they lie in
// memory: their parts are committed in that order and taken back in the reverse one, by an abort or
// an undo, and brought again in that order by a redo. A commit that fails in one document fails in
// the first one it tries.
TEST_F(ModelTest, AGlobalTransactionWalksItsDocumentsInTheOrderTheyWereAdded)
{
    std::vector<Kr::Document*> documents{document};
    std::vector<Kr::Entity*> bodies{makeBody(1.0)};
    for (const wchar_t* name : {L"Lid", L"Hinge", L"Latch"}) {
        Kr::Document* other = Kr::DocumentMgr::get().createDocument(name);
        Kr::Asset* design = other->createAsset(std::wstring(name) + L" Design", "DesignAsset");
        documents.push_back(other);
        bodies.push_back(design->createEntity(bodyType()).get());
    }
    std::vector<Kr::Document*> byAddress = documents;
    std::sort(byAddress.begin(), byAddress.end());
    std::vector<Kr::Document*> againstAddress(byAddress.rbegin(), byAddress.rend());
    // Every order, so that the walk matches neither the addresses' nor the making's by chance.
    std::vector<Kr::Document*> mixed{byAddress[1], byAddress[3], byAddress[0], byAddress[2]};

    // Each round sets widths of its own: a width set again to what it is records no change.
    double round = 0.0;
    for (const auto& added : {byAddress, againstAddress, mixed}) {
        round += 100.0;
        const std::vector<Kr::Document*> reversed(added.rbegin(), added.rend());
        DocumentsHeard observer;
        for (Kr::Entity* body : bodies)
            body->subscribe(&observer);
        const auto edit = [&](double width) {
            Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(L"G", "G");
            for (Kr::Document* each : added)
                global->addDocument(each);
            global->start();
            for (Kr::Entity* body : bodies)
                body->setValue("width", width);
            observer.heard.clear();
            return global;
        };

        for (std::size_t failing = 0; failing < added.size(); ++failing) {
            Kr::StrongRef<Kr::GlobalTransaction> global = edit(round + 10.0 + double(failing));
            Kr::FaultInjection::failNth(failing + 1);
            global->commit();
            Kr::FaultInjection::disarm();
            ASSERT_FALSE(observer.heard.empty());
            EXPECT_EQ(observer.heard.front(), added[failing]) << "commit " << failing + 1 << " is that document's";
            EXPECT_FALSE(global->abort()) << "the failure left nothing open";
        }

        Kr::StrongRef<Kr::GlobalTransaction> global = edit(round + 3.0);
        global->abort();
        EXPECT_EQ(observer.heard, reversed) << "taken back last to first";
        global = edit(round + 4.0);
        ASSERT_TRUE(global->commit());
        ASSERT_TRUE(global->undo());
        EXPECT_EQ(observer.heard, reversed) << "undone last to first";
        observer.heard.clear();
        ASSERT_TRUE(global->redo());
        EXPECT_EQ(observer.heard, added) << "redone first to last";
        for (Kr::Entity* body : bodies)
            body->unsubscribe(&observer);
    }
}

// A global transaction commits in every document or in none: where one document's part fails to
// commit (its manager takes it back), what it committed in the documents before it is taken back and
// what is still open after it is aborted, and the commit answers false.
TEST_F(ModelTest, AGlobalCommitThatFailsInOneDocumentCommitsInNone)
{
    for (const std::uint64_t failing : {1, 2, 3}) {
        SCOPED_TRACE("the part that fails is the one in document " + std::to_string(failing - 1));
        const ThreeDocuments three;

        Kr::FaultInjection::failNth(failing);
        EXPECT_FALSE(three.global->commit());
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
        for (std::size_t index = 0; index < three.documents.size(); ++index)
            EXPECT_TRUE(three.untouched(index));
    }
}

// A document closed while a global commit is under way drops out of it: its close is no failure of
// the others, which commit. One that an observer of a failed part closes is left out of the taking
// back. A part that cannot be taken back, its document's work having gone on above it, stays
// committed: the commit says so in the application log and answers false.
TEST_F(ModelTest, AGlobalCommitLeavesAClosedDocumentOutAndSaysWhatItCannotTakeBack)
{
    enum class Road { ClosedAsItsPartCommits, ClosedAsAnotherPartFails, WorkGoesOnAboveACommittedPart };
    const struct {
        const char* story;
        Road road;
    } roads[] = {
        {"the second document closes as what was opened above its part fails to commit", Road::ClosedAsItsPartCommits},
        {"the third document closes as the second's part fails to commit", Road::ClosedAsAnotherPartFails},
        {"the first document's work goes on above its committed part as the second's fails",
         Road::WorkGoesOnAboveACommittedPart},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.story);
        Kr::AppLogMgr::get().clear();
        const ThreeDocuments three;
        OnAbort observer;
        Kr::Document* second = three.documents[1];
        Kr::Document* third = three.documents[2];
        switch (road.road) {
        case Road::ClosedAsItsPartCommits:
            // Opened above the second document's part, and failing as the commit closes it first.
            second->transactionMgr()->start(L"Raw", "raw");
            three.bodies[1]->setValue("width", 3.0);
            observer.work = [second] { Kr::DocumentMgr::get().closeDocument(second); };
            break;
        case Road::ClosedAsAnotherPartFails:
            observer.work = [third] { Kr::DocumentMgr::get().closeDocument(third); };
            break;
        case Road::WorkGoesOnAboveACommittedPart:
            observer.work = [&three] { three.documents[0]->transactionMgr()->start(L"Raw", "raw"); };
            break;
        }
        three.bodies[1]->subscribe(&observer);
        Kr::FaultInjection::failNth(2);
        const bool committed = three.global->commit();
        Kr::FaultInjection::disarm();
        ASSERT_EQ(observer.work, nullptr) << "the observer was told";

        std::vector<Kr::AppLogMgr::Line> said = Kr::AppLogMgr::get().lines();
        std::erase_if(said, [](const Kr::AppLogMgr::Line& line) { return line.infoType != Kr::AppLogMgr::Error; });
        switch (road.road) {
        case Road::ClosedAsItsPartCommits:
            EXPECT_TRUE(committed);
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(second));
            EXPECT_EQ(three.bodies[0]->value("width"), Kr::EntityValue(2.0));
            EXPECT_EQ(three.bodies[2]->value("width"), Kr::EntityValue(2.0));
            EXPECT_TRUE(said.empty());
            break;
        case Road::ClosedAsAnotherPartFails:
            EXPECT_FALSE(committed);
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(third));
            EXPECT_TRUE(three.untouched(0));
            EXPECT_TRUE(three.untouched(1));
            EXPECT_TRUE(said.empty());
            break;
        case Road::WorkGoesOnAboveACommittedPart:
            EXPECT_FALSE(committed);
            EXPECT_EQ(three.bodies[0]->value("width"), Kr::EntityValue(2.0)) << "it could not be taken back";
            EXPECT_TRUE(three.untouched(1));
            EXPECT_TRUE(three.untouched(2));
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].text.find(L"Edit in place"), std::wstring::npos) << Kr::ToHString(said[0].text);
            EXPECT_NE(said[0].text.find(L"Base"), std::wstring::npos) << Kr::ToHString(said[0].text);
            three.documents[0]->transactionMgr()->abort();
            break;
        }
        if (Kr::DocumentMgr::get().isValid(second))
            three.bodies[1]->unsubscribe(&observer);
    }
}

// An observer of a part being taken back may close a document or commit the transaction again:
// the documents still open are taken back all the same, and nothing freed is read.
TEST_F(ModelTest, AGlobalCommitsTakingBackSurvivesWhatAnObserverOfItDoes)
{
    enum class Then { ClosesTheNextToTakeBack, ClosesItsOwnDocument, CommitsAgain };
    const struct {
        const char* story;
        Then then;
    } roads[] = {
        {"closes the first document, taken back next", Then::ClosesTheNextToTakeBack},
        {"closes the second document, being taken back", Then::ClosesItsOwnDocument},
        {"commits the global transaction again", Then::CommitsAgain},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.story);
        Kr::AppLogMgr::get().clear();
        const ThreeDocuments three;
        OnAbort observer;
        bool again = false;
        switch (road.then) {
        case Then::ClosesTheNextToTakeBack:
            observer.work = [&three] { Kr::DocumentMgr::get().closeDocument(three.documents[0]); };
            break;
        case Then::ClosesItsOwnDocument:
            observer.work = [&three] { Kr::DocumentMgr::get().closeDocument(three.documents[1]); };
            break;
        case Then::CommitsAgain: observer.work = [&three, &again] { again = three.global->commit(); }; break;
        }
        // The third document's part fails: the second's is taken back first, then the first's.
        three.bodies[1]->subscribe(&observer);
        Kr::FaultInjection::failNth(3);
        EXPECT_FALSE(three.global->commit());
        Kr::FaultInjection::disarm();
        ASSERT_EQ(observer.work, nullptr) << "the observer was told";

        EXPECT_FALSE(again);
        for (std::size_t index = 0; index < three.documents.size(); ++index)
            EXPECT_TRUE(!Kr::DocumentMgr::get().isValid(three.documents[index]) || three.untouched(index))
                << "document " << index;
        std::vector<Kr::AppLogMgr::Line> said = Kr::AppLogMgr::get().lines();
        std::erase_if(said, [](const Kr::AppLogMgr::Line& line) { return line.infoType != Kr::AppLogMgr::Error; });
        EXPECT_TRUE(said.empty());
        if (Kr::DocumentMgr::get().isValid(three.documents[1]))
            three.bodies[1]->unsubscribe(&observer);
    }
}

// A client's transaction left open inside the second document's part fails as the commit closes it
// into the part, and an observer of its taking back asks for the commit again, which commits the
// part and those after it. The commit under way counts the part as committed and closes nothing
// beneath it: the work stands in every document, on the session's transaction or on the level each
// document had open, and nothing says it could not be taken back. Where the commit asked again fails
// in the third document, it takes back the part it committed, and the commit under way the first:
// nothing stands anywhere, and both say so.
TEST_F(ModelTest, AGlobalCommitAskedAgainAsWhatAClientOpenedInsideAPartFailsCommitsInEvery)
{
    for (const bool againFails : {false, true}) {
        for (const bool onLevels : {false, true}) {
            SCOPED_TRACE(onLevels ? "on levels of their own" : "on the session's transactions");
            SCOPED_TRACE(againFails ? "the commit asked again fails in the third" : "it commits");
            Kr::AppLogMgr::get().clear();
            const ThreeDocuments three(onLevels);
            three.documents[1]->transactionMgr()->start(L"Client", "Client");
            three.bodies[1]->setValue("width", 7.0);
            OnAbort observer;
            bool again = !againFails;
            observer.work = [&three, &again, againFails] {
                // Its first commit is the second document's part, the second the third's.
                if (againFails)
                    Kr::FaultInjection::failNth(2);
                again = three.global->commit();
            };
            three.bodies[1]->subscribe(&observer);
            // The first commit is the first document's part, the second the client's transaction.
            Kr::FaultInjection::failNth(2);
            const bool committed = three.global->commit();
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
            Kr::FaultInjection::disarm();
            three.bodies[1]->unsubscribe(&observer);
            ASSERT_EQ(observer.work, nullptr) << "the observer was told";

            EXPECT_EQ(again, !againFails);
            EXPECT_EQ(committed, !againFails);
            for (std::size_t index = 0; index < three.documents.size(); ++index) {
                SCOPED_TRACE(index);
                Kr::TransactionMgr* transactions = three.documents[index]->transactionMgr();
                EXPECT_EQ(three.bodies[index]->value("width"), Kr::EntityValue(againFails ? 1.0 : 2.0))
                    << "the client's work went";
                EXPECT_EQ(transactions->currentTransaction()->userName(), onLevels ? L"Level" : L"Session");
                EXPECT_EQ(transactions->canUndo(), !againFails);
            }
            std::vector<Kr::AppLogMgr::Line> said = Kr::AppLogMgr::get().lines();
            std::erase_if(said, [](const Kr::AppLogMgr::Line& line) { return line.infoType != Kr::AppLogMgr::Error; });
            EXPECT_TRUE(said.empty());
        }
    }
}

// An observer of the failing commit of what a client opened inside the second document's part takes
// that transaction back and commits the part itself, which the commit under way counts as committed;
// the commit then fails in the third document. Every part goes back as it came: the earlier step
// that each document undid can still be redone, in the second too, whose part committed onto it.
TEST_F(ModelTest, AGlobalCommitThatFailsAfterAClientCommittedAPartTakesItBackAsItCame)
{
    const ThreeDocuments three;
    Kr::TransactionMgr* second = three.documents[1]->transactionMgr();
    second->start(L"Client", "Client");
    three.bodies[1]->setValue("width", 7.0);
    OnAbort observer;
    observer.work = [second] {
        second->abort();
        EXPECT_TRUE(second->commit()) << "the part";
        // The next commit is the third document's part.
        Kr::FaultInjection::failNth(1);
    };
    three.bodies[1]->subscribe(&observer);
    // The first commit is the first document's part, the second the client's transaction.
    Kr::FaultInjection::failNth(2);
    EXPECT_FALSE(three.global->commit());
    EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
    Kr::FaultInjection::disarm();
    three.bodies[1]->unsubscribe(&observer);
    ASSERT_EQ(observer.work, nullptr) << "the observer was told";

    for (std::size_t index = 0; index < three.documents.size(); ++index)
        EXPECT_TRUE(three.untouched(index));
}

// A commit asked while one of its parts is being taken back, by an abort under way that an observer
// of it asked again (which closed the part, not yet freed), commits in no document. So does one that
// fails in one document while a step is being replayed in another: what it committed there is taken
// back all the same, its own part that the replay walks, or another's opened inside it during the
// replay, which the replay then goes on past.
TEST_F(ModelTest, AGlobalCommitAskedAsAPartIsTakenBackOrReplayedCommitsInNone)
{
    enum class While { APartIsTakenBack, AStepInsideAPartIsUndone, AnotherIsCommittedInsideThePartReplayed };
    const struct {
        const char* story;
        While road;
    } roads[] = {
        {"the first document's part is being taken back, its abort asked again", While::APartIsTakenBack},
        {"a step inside the first document's part is being undone", While::AStepInsideAPartIsUndone},
        {"another global transaction fails to commit inside the part whose step is being undone",
         While::AnotherIsCommittedInsideThePartReplayed},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.story);
        Kr::AppLogMgr::get().clear();
        const ThreeDocuments three;
        Kr::TransactionMgr* first = three.documents[0]->transactionMgr();
        Kr::Transaction* part = first->currentTransaction();
        Kr::StrongRef<Kr::GlobalTransaction> other = Kr::GlobalTransaction::make(L"Other", "OtherCommand");
        bool committed = true;
        if (road.road == While::APartIsTakenBack) {
            OnAbort observer;
            observer.work = [&] {
                first->abort();
                committed = three.global->commit();
            };
            three.bodies[0]->subscribe(&observer);
            first->abort();
            three.bodies[0]->unsubscribe(&observer);
            ASSERT_EQ(observer.work, nullptr) << "the observer was told";
        } else {
            first->start(L"Inner", "InnerCommand");
            three.bodies[0]->setValue("width", 3.0);
            first->commit();
            OnUndo observer;
            observer.work = [&] {
                Kr::GlobalTransaction* committing = three.global.get();
                if (road.road == While::AnotherIsCommittedInsideThePartReplayed) {
                    other->addDocument(three.documents[0]);
                    other->addDocument(three.documents[1]);
                    other->start();
                    three.bodies[0]->setValue("width", 7.0);
                    three.bodies[1]->setValue("width", 7.0);
                    committing = other.get();
                }
                Kr::FaultInjection::failNth(2);
                committed = committing->commit();
                Kr::FaultInjection::disarm();
            };
            three.bodies[0]->subscribe(&observer);
            first->undo();
            three.bodies[0]->unsubscribe(&observer);
            ASSERT_EQ(observer.work, nullptr) << "the observer was told";
        }
        EXPECT_FALSE(committed);
        if (road.road == While::AnotherIsCommittedInsideThePartReplayed) {
            EXPECT_EQ(three.bodies[0]->value("width"), Kr::EntityValue(2.0))
                << "the step is undone, the other's work taken back";
            EXPECT_EQ(three.bodies[1]->value("width"), Kr::EntityValue(2.0));
            EXPECT_EQ(first->currentTransaction(), part) << "the part stands, and nothing above it";
            EXPECT_EQ(part->transactionToUndo(), nullptr) << "nothing of the other's stays in it, the step undone";
        } else {
            for (std::size_t index = 0; index < three.documents.size(); ++index)
                EXPECT_TRUE(three.untouched(index)) << "document " << index;
        }
        std::vector<Kr::AppLogMgr::Line> said = Kr::AppLogMgr::get().lines();
        std::erase_if(said, [](const Kr::AppLogMgr::Line& line) { return line.infoType != Kr::AppLogMgr::Error; });
        EXPECT_TRUE(said.empty()) << (said.empty() ? std::string() : Kr::ToHString(said[0].text));
    }
}

// A replay whose observer commits what the replay walks into the transaction below it, and then has
// that one taken back, leaves the replay nothing freed to walk: so for a global commit that fails in
// another document and takes back its part in the first, where the replay walks a transaction opened
// above that part, or one opened two deep above it, and for a plain commit and abort. An observer of the part's taking
// back during the replay may close its document or commit the global transaction again: the commit answers false and
// keeps nothing anywhere.
TEST_F(ModelTest, AReplayWhoseObserverTakesBackWhatItWalksUsesNothingFreed)
{
    enum class Road {
        AGlobalCommitTakesItInAndBack,
        TwoDeepAboveThePart,
        APlainCommitAndAbort,
        ClosesTheDocument,
        CommitsAgain
    };
    const struct {
        const char* story;
        Road road;
    } roads[] = {
        {"a failing global commit takes in the transaction replayed above its part, then takes it back",
         Road::AGlobalCommitTakesItInAndBack},
        {"a failing global commit takes in the transaction replayed two deep above its part, then takes it back",
         Road::TwoDeepAboveThePart},
        {"a commit of the transaction replayed, then an abort of the one below it", Road::APlainCommitAndAbort},
        {"an observer of the part's taking back closes its document", Road::ClosesTheDocument},
        {"an observer of the part's taking back commits the global transaction again", Road::CommitsAgain},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.story);
        Kr::AppLogMgr::get().clear();
        const ThreeDocuments three;
        Kr::TransactionMgr* first = three.documents[0]->transactionMgr();
        const bool twoDeep = road.road == Road::TwoDeepAboveThePart;
        const bool above =
            twoDeep || road.road == Road::AGlobalCommitTakesItInAndBack || road.road == Road::APlainCommitAndAbort;
        // The replay walks the part itself, or a transaction opened above it, or one above that.
        if (above)
            first->start(L"Above", "AboveCommand");
        if (twoDeep)
            first->start(L"Further above", "AboveCommand");
        first->start(L"Inner", "InnerCommand");
        three.bodies[0]->setValue("width", 3.0);
        first->commit();
        bool committed = true;
        bool again = false;
        OnAbort takenBack;
        if (road.road == Road::ClosesTheDocument)
            takenBack.work = [&three] { Kr::DocumentMgr::get().closeDocument(three.documents[0]); };
        else if (road.road == Road::CommitsAgain)
            takenBack.work = [&three, &again] { again = three.global->commit(); };
        OnUndo observer;
        observer.work = [&] {
            if (road.road == Road::APlainCommitAndAbort) {
                first->commit();
                first->abort();
                return;
            }
            three.bodies[0]->subscribe(&takenBack);
            // The second document's part fails; with a transaction above the part, it is the third
            // commit, and with two, the fourth.
            Kr::FaultInjection::failNth(twoDeep ? 4 : above ? 3 : 2);
            committed = three.global->commit();
            Kr::FaultInjection::disarm();
        };
        three.bodies[0]->subscribe(&observer);
        first->undo();
        ASSERT_EQ(observer.work, nullptr) << "the observer was told";
        if (Kr::DocumentMgr::get().isValid(three.documents[0])) {
            three.bodies[0]->unsubscribe(&observer);
            if (road.road != Road::APlainCommitAndAbort)
                three.bodies[0]->unsubscribe(&takenBack);
        }

        if (road.road == Road::APlainCommitAndAbort) {
            EXPECT_TRUE(three.untouched(0)) << "the part went, with what was committed into it";
            continue;
        }
        EXPECT_FALSE(committed);
        EXPECT_FALSE(again);
        for (std::size_t index = 0; index < three.documents.size(); ++index)
            EXPECT_TRUE(!Kr::DocumentMgr::get().isValid(three.documents[index]) || three.untouched(index))
                << "document " << index;
        EXPECT_EQ(Kr::DocumentMgr::get().isValid(three.documents[0]), road.road != Road::ClosesTheDocument);
        std::vector<Kr::AppLogMgr::Line> said = Kr::AppLogMgr::get().lines();
        std::erase_if(said, [](const Kr::AppLogMgr::Line& line) { return line.infoType != Kr::AppLogMgr::Error; });
        EXPECT_TRUE(said.empty()) << (said.empty() ? std::string() : Kr::ToHString(said[0].text));
    }
}

// An observer told as a global transaction's undo or redo replays the first document may ask for
// the same replay again, which is refused, or have the replays under way finished, as a command that
// it ends or starts does: either way the step is replayed once in every document, each of the
// others at once for the finish, and the replay back brings every document back. So too where an
// observer throws as the finish replays the second document: the finish replays the third as well
// before the throw goes on.
TEST_F(ModelTest, AGlobalReplayAskedAgainOrFinishedFromInsideItReplaysEveryDocumentOnce)
{
    enum class Asks { Again, TheFinish, TheFinishPastAThrow };
    for (const bool redo : {false, true}) {
        for (const Asks asks : {Asks::Again, Asks::TheFinish, Asks::TheFinishPastAThrow}) {
            const bool finishes = asks != Asks::Again;
            SCOPED_TRACE(std::string(redo ? "redo" : "undo")
                         + (asks == Asks::Again       ? ", the observer asks again"
                            : asks == Asks::TheFinish ? ", the observer finishes the replays under way"
                                                      : ", the observer finishes them, one throwing"));
            const ThreeDocuments three;
            ASSERT_NO_FATAL_FAILURE(three.commitTrimmingRedo(redo));
            const Kr::EntityValue replayed(redo ? 2.0 : 1.0);
            // An undo replays the last document first, a redo the first.
            const std::size_t first = redo ? 0 : three.bodies.size() - 1;
            std::vector<Kr::EntityValue> seen;
            bool again = true;
            ThrowsOnReplay thrower;
            if (asks == Asks::TheFinishPastAThrow)
                three.bodies[1]->subscribe(&thrower);
            EveryReplay observer;
            observer.work = [&] {
                if (asks == Asks::Again)
                    again = redo ? three.global->redo() : three.global->undo();
                else if (asks == Asks::TheFinish)
                    Kr::GlobalTransaction::finishReplays();
                else
                    EXPECT_THROW(Kr::GlobalTransaction::finishReplays(), std::runtime_error);
                for (const Kr::Entity* body : three.bodies)
                    seen.push_back(body->value("width"));
            };
            three.bodies[first]->subscribe(&observer);
            EXPECT_TRUE(redo ? three.global->redo() : three.global->undo());
            three.bodies[first]->unsubscribe(&observer);
            three.bodies[1]->unsubscribe(&thrower);
            ASSERT_EQ(observer.work, nullptr) << "the observer was told";

            if (finishes) {
                for (const Kr::EntityValue& width : seen)
                    EXPECT_EQ(width, replayed) << "the others replayed at once";
            } else {
                EXPECT_FALSE(again) << "no replay inside its own";
            }
            for (std::size_t index = 0; index < three.bodies.size(); ++index) {
                SCOPED_TRACE("document " + std::to_string(index));
                EXPECT_EQ(three.bodies[index]->value("width"), replayed);
                Kr::TransactionMgr* transactions = three.documents[index]->transactionMgr();
                EXPECT_EQ(transactions->canUndo(), redo) << "replayed once";
            }
            ASSERT_TRUE(redo ? three.global->undo() : three.global->redo());
            for (const Kr::Entity* body : three.bodies)
                EXPECT_EQ(body->value("width"), Kr::EntityValue(redo ? 1.0 : 2.0));
        }
    }
}

// Observers that throw as a global undo or redo replays each of three documents, one of them closing
// its document as it throws, stop the step in none: each document still open replays it once, the
// throw of the document told first goes on, and the step replays back whole after.
TEST_F(ModelTest, AGlobalReplayWhoseObserversThrowInEveryDocumentReplaysEachOnce)
{
    for (const bool redo : {false, true}) {
        for (const std::size_t closing : {std::size_t{3}, std::size_t{0}, std::size_t{1}}) {
            SCOPED_TRACE(std::string(redo ? "redo" : "undo")
                         + (closing == 3 ? "" : ", the thrower in document " + std::to_string(closing) + " closes it"));
            const ThreeDocuments three;
            ASSERT_NO_FATAL_FAILURE(three.commitTrimmingRedo(redo));
            std::vector<EveryReplay> throwers(three.documents.size());
            for (std::size_t index = 0; index < throwers.size(); ++index) {
                throwers[index].work = [&three, index, closing] {
                    if (index == closing)
                        Kr::DocumentMgr::get().closeDocument(three.documents[index]);
                    throw std::runtime_error("document " + std::to_string(index));
                };
                three.bodies[index]->subscribe(&throwers[index]);
            }
            std::string said;
            try {
                redo ? three.global->redo() : three.global->undo();
            } catch (const std::runtime_error& thrown) {
                said = thrown.what();
            }
            // An undo replays the last document first, a redo the first.
            EXPECT_EQ(said, redo ? "document 0" : "document 2") << "the first throw goes on";
            const Kr::EntityValue replayed(redo ? 2.0 : 1.0);
            for (std::size_t index = 0; index < three.documents.size(); ++index) {
                SCOPED_TRACE("document " + std::to_string(index));
                EXPECT_EQ(throwers[index].work, nullptr) << "not replayed";
                if (index == closing)
                    continue;
                three.bodies[index]->unsubscribe(&throwers[index]);
                EXPECT_EQ(three.bodies[index]->value("width"), replayed);
                Kr::TransactionMgr* transactions = three.documents[index]->transactionMgr();
                EXPECT_EQ(transactions->canUndo(), redo) << "replayed once";
            }
            EXPECT_TRUE(redo ? three.global->undo() : three.global->redo());
            for (std::size_t index = 0; index < three.documents.size(); ++index) {
                if (index != closing) {
                    EXPECT_EQ(three.bodies[index]->value("width"), Kr::EntityValue(redo ? 1.0 : 2.0))
                        << "document " << index;
                }
            }
        }
    }
}

// An observer told as a global undo replays the last document undoes a later step of the first
// document's own there, whose observer has the replays under way finished, as a command that it ends
// does. The first document's manager refuses its part inside its own undo: it is left to the global
// undo, which replays it once that undo is over, rather than never, the first document disagreeing
// with the others. An observer that closes the second document instead has it left out, and
// nothing of it read.
TEST_F(ModelTest, AGlobalReplayLeavesADocumentThatRefusesItsPartInsideItToItsOwnWalk)
{
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "the second document closed" : "the first document's own step undone");
        const ThreeDocuments three;
        ASSERT_NO_FATAL_FAILURE(three.commitTrimmingRedo());
        Kr::TransactionMgr& base = *three.documents[0]->transactionMgr();
        base.start(L"Own", "OwnCommand");
        const Kr::StrongRef<Kr::Entity> own = three.bodies[0]->asset()->createEntity(bodyType());
        own->setValue("width", 5.0);
        ASSERT_TRUE(base.commit());
        bool ownUndone = false;
        EveryReplay finisher;
        finisher.work = [] { Kr::GlobalTransaction::finishReplays(); };
        own->subscribe(&finisher);
        EveryReplay asker;
        asker.work = [&] {
            if (closes)
                Kr::DocumentMgr::get().closeDocument(three.documents[1]);
            else
                ownUndone = base.undo();
        };
        three.bodies[2]->subscribe(&asker);

        EXPECT_TRUE(three.global->undo());
        three.bodies[2]->unsubscribe(&asker);
        own->unsubscribe(&finisher);
        ASSERT_EQ(asker.work, nullptr) << "the observer was told";
        EXPECT_EQ(ownUndone, !closes);
        for (const std::size_t index : {0, 2})
            EXPECT_EQ(three.bodies[index]->value("width"), Kr::EntityValue(1.0)) << "document " << index;
        ASSERT_TRUE(three.global->redo());
        for (const std::size_t index : {0, 2})
            EXPECT_EQ(three.bodies[index]->value("width"), Kr::EntityValue(2.0)) << "document " << index;
        if (!closes) {
            EXPECT_EQ(three.bodies[1]->value("width"), Kr::EntityValue(2.0)) << "document 1";
        }
    }
}

// An observer told as one document, the lid, takes back or brings back a step of its own, or as the
// open transaction there is aborted with the part of a global transaction that it took in, asks for
// the global transaction's undo or redo. The lid's manager refuses its part then, and the step is
// refused whole: nothing is replayed in the other document, which would otherwise disagree with the
// lid. Asked once the lid's replay is over, the global step replays in both. An observer that closes
// the lid first leaves it out: the step is replayed in the other document.
TEST_F(ModelTest, AGlobalReplayAskedInsideAReplayOrAnAbortOfOneOfItsDocumentsIsRefusedWhole)
{
    /// Runs its work once, as it hears a change of the entities it observes told with WHEN.
    struct At final : Kr::INonTxdEntityObserver {
        Kr::DataChange::ETransact when = Kr::DataChange::eUndo;
        std::function<void()> work;
        void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                        const Kr::DataChange::EChangeType&, Kr::DataChange*) override
        {
            if (Kr::DataChange::test(transact, when) && work)
                std::exchange(work, nullptr)();
        }
    };
    const struct {
        const char* story;
        Kr::DataChange::ETransact when;
        bool closes;
    } cases[] = {
        {"an undo of the lid's own later step", Kr::DataChange::eUndo, false},
        {"a redo of the lid's own older step", Kr::DataChange::eRedo, false},
        {"an abort of the lid's transaction that took the part in", Kr::DataChange::eAbort, false},
        {"an undo of the lid's own later step, whose observer closes the lid first", Kr::DataChange::eUndo, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const bool redo = c.when == Kr::DataChange::eRedo;
        const bool aborts = c.when == Kr::DataChange::eAbort;
        transactions->trimRedo();
        auto* here = makeBody(1.0);
        Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
        Kr::TransactionMgr& there = *lid->transactionMgr();
        Kr::Asset* lidAsset = lid->createAsset(L"Lid Design", "DesignAsset");
        Kr::Entity* body = lidAsset->createEntity(bodyType()).get();
        body->setValue("width", 1.0);
        Kr::Entity* own = lidAsset->createEntity(bodyType()).get();
        const auto ownStep = [&] {
            there.start(L"Own", "OwnCommand");
            own->setValue("width", 5.0);
            ASSERT_TRUE(there.commit());
        };
        if (redo)
            ownStep();
        if (aborts)
            there.start(L"Edit", "EditCommand");
        const Kr::StrongRef<Kr::GlobalTransaction> global = widenedInPlace(*document, *lid, *here, *body);
        ASSERT_TRUE(global);
        if (redo) {
            ASSERT_TRUE(global->undo());
            ASSERT_TRUE(there.undo());
        } else if (!aborts) {
            ownStep();
        }
        const Kr::EntityValue width = here->value("width");
        bool replayed = !c.closes;
        At asker;
        asker.when = c.when;
        asker.work = [&] {
            if (c.closes)
                Kr::DocumentMgr::get().closeDocument(lid);
            replayed = redo ? global->redo() : global->undo();
        };
        Kr::Entity* observed = aborts ? body : own;
        observed->subscribe(&asker);
        if (aborts)
            ASSERT_TRUE(there.abort());
        else
            EXPECT_EQ(redo ? there.redo() : there.undo(), !c.closes);
        ASSERT_EQ(asker.work, nullptr) << "the observer was told";
        if (c.closes) {
            EXPECT_TRUE(replayed) << "the closed document was not left out";
            EXPECT_EQ(here->value("width"), Kr::EntityValue(1.0));
            continue;
        }
        observed->unsubscribe(&asker);
        EXPECT_FALSE(replayed) << "a global step replayed where one of its documents refuses its part";
        EXPECT_EQ(here->value("width"), width) << "the step replayed in the other document alone";
        if (!aborts) {
            EXPECT_EQ(body->value("width"), width);
            ASSERT_TRUE(redo ? global->redo() : global->undo());
            EXPECT_EQ(here->value("width"), Kr::EntityValue(redo ? 2.0 : 1.0));
            EXPECT_EQ(body->value("width"), here->value("width")) << "the documents disagree";
        }
        Kr::DocumentMgr::get().closeDocument(lid);
    }
}

TEST_F(ModelTest, TheRequestProcessorReportsSuccessFailureAndInterruption)
{
    auto* body = makeBody(1.0);
    auto setWidth = Kr::FunctionRequest::make([body](bool, Kr::Status&) {
        body->setValue("width", 2.0);
        return true;
    });
    auto failWithReason = Kr::FunctionRequest::make([](bool, Kr::Status& status) {
        status.addError(L"Too thin", "THIN");
        return false;
    });
    auto failSilently = Kr::FunctionRequest::make([](bool, Kr::Status&) { return false; });

    Kr::Status status;
    EXPECT_TRUE(Kr::RequestProcessor::processChangeRequest(setWidth.get(), false, status));
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(body->value("width"), Kr::EntityValue(2.0));

    EXPECT_FALSE(Kr::RequestProcessor::processChangeRequest(failWithReason.get(), true, status));
    ASSERT_EQ(status.getTopLevelStatusCodes().size(), 1u);
    EXPECT_EQ(status.getTopLevelStatusCodes()[0].code(), "THIN");

    Kr::Status silent;
    EXPECT_FALSE(Kr::RequestProcessor::processChangeRequest(failSilently.get(), false, silent));
    EXPECT_TRUE(silent.isError());
    EXPECT_FALSE(Kr::RequestProcessor::processChangeRequest(nullptr, false, silent));

    Kr::OperationInterrupter::cancel();
    Kr::Status interrupted;
    body->setValue("width", 1.0);
    EXPECT_FALSE(Kr::RequestProcessor::processChangeRequest(setWidth.get(), false, interrupted));
    EXPECT_EQ(body->value("width"), Kr::EntityValue(1.0));
    Kr::OperationInterrupter::reset();
    EXPECT_FALSE(Kr::OperationInterrupter::isCanceled());
}

TEST(CurrentChangeBehaviorTest, ScopesNestAndEnd)
{
    EXPECT_EQ(Kr::CurrentChangeBehavior::get().type(), Kr::Change::eNormal);
    {
        Kr::CurrentChangeBehavior outer(Kr::Change::eInheritCurrent);
        {
            Kr::CurrentChangeBehavior inner(Kr::Change::eUnidentified);
            EXPECT_EQ(Kr::CurrentChangeBehavior::get().type(), Kr::Change::eUnidentified);
        }
        EXPECT_EQ(Kr::CurrentChangeBehavior::get().type(), Kr::Change::eInheritCurrent);
    }
    EXPECT_EQ(Kr::CurrentChangeBehavior::get().type(), Kr::Change::eNormal);
}

} // namespace
