#include "ModelFixture.h"
#include "Support/TestEnvironment.h"

#include "Foundation/Test/FaultInjection.h"
#include "Model/Design/DesignTypes.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Transactions/GlobalTransaction.h"
#include "Services/EntityEvents.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

struct Heard {
    std::string what;
    Kr::DataChange::ETransact transact;
    bool resolved;
};

class Recorder : public Kr::INonTxdEntityObserver {
public:
    std::vector<Heard> heard;
    std::function<void(Kr::Entity*)> onPost;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType& type, Kr::DataChange*) override
    {
        heard.push_back({type == Kr::DataChange::eStructureChange ? "structure" : "value", transact, true});
        if (onPost)
            onPost(entity.get());
    }
    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact) override
    {
        // The entity must still be reachable through its asset and its path while we hear this.
        const bool resolved = entity->asset() && entity->asset()->findEntity(entity->id()) == entity.get()
                           && !Kr::OnkMgr::get().objectPathToString(Kr::ObjectPath::make(entity.get())).empty();
        heard.push_back({"deletion", transact, resolved});
    }
};

TEST_F(ModelTest, ObserversHearChangesWithTheirTransactBits)
{
    auto* body = makeBody(1.0);
    Recorder recorder;
    body->subscribe(&recorder);
    body->subscribe(&recorder);
    EXPECT_FALSE(recorder.isTransactedObserver());

    transactions->start(L"Cmd", "Cmd");
    body->setValue("width", 2.0);
    transactions->commit();
    transactions->undo();
    transactions->redo();
    transactions->start(L"Cmd", "Cmd");
    body->setValue("width", 3.0);
    transactions->abort();

    using T = Kr::DataChange;
    std::vector<Kr::DataChange::ETransact> transacts;
    for (const auto& heard : recorder.heard)
        transacts.push_back(heard.transact);
    EXPECT_EQ(transacts, (std::vector{T::eDo, T::eUndo, T::eRedo, T::eDo, T::eAbort}));
    EXPECT_TRUE(T::test(transacts.back(), T::eAbort | T::eUndo));
    EXPECT_FALSE(T::test(transacts.front(), T::eAbort | T::eUndo));
}

TEST_F(ModelTest, ObserversHearDeletionWhileTheEntityStillResolves)
{
    auto* body = makeBody(1.0);
    Recorder recorder;
    body->subscribe(&recorder);

    transactions->start(L"Delete", "Delete");
    asset->deleteEntity(body);
    transactions->abort();
    ASSERT_TRUE(body->isAlive());

    transactions->start(L"Create", "Create");
    auto* face = asset->createEntity(faceType(), body).get();
    face->subscribe(&recorder);
    transactions->abort();

    ASSERT_EQ(recorder.heard.size(), 3u);
    EXPECT_EQ(recorder.heard[0].what, "deletion");
    EXPECT_EQ(recorder.heard[0].transact, Kr::DataChange::eDo);
    EXPECT_TRUE(recorder.heard[0].resolved);
    EXPECT_EQ(recorder.heard[1].what, "structure");
    EXPECT_EQ(recorder.heard[1].transact, Kr::DataChange::eAbort);
    EXPECT_EQ(recorder.heard[2].what, "deletion");
    EXPECT_EQ(recorder.heard[2].transact, Kr::DataChange::eAbort);
    EXPECT_TRUE(recorder.heard[2].resolved);
}

TEST_F(ModelTest, AnObserverMayLeaveAndComeBackInsideTheCall)
{
    auto* body = makeBody(1.0);
    Recorder leaves, stays;
    leaves.onPost = [&](Kr::Entity* entity) {
        entity->unsubscribe(&leaves);
        entity->unsubscribe(&stays);
        entity->subscribe(&leaves);
        entity->subscribe(&stays);
    };
    body->subscribe(&leaves);
    body->subscribe(&stays);

    body->setValue("width", 2.0);
    EXPECT_EQ(leaves.heard.size(), 1u);
    // `stays` left and came back during the call: it is heard once, never twice.
    EXPECT_LE(stays.heard.size(), 1u);
    body->setValue("width", 3.0);
    EXPECT_EQ(leaves.heard.size(), 2u);
    EXPECT_TRUE(body->hasEntityObserver(&stays));
}

// An observer made during a notification in the place of one that left, as a client's member made
// again is, is another observer: it hears nothing of that notification, only of those begun once it
// came, a notification inside this one among them, also where it is a copy of an observer older
// than the notification.
TEST_F(ModelTest, AnObserverMadeDuringANotificationInThePlaceOfOneThatLeftHearsOnlyTheNotificationsBegunSince)
{
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "made again as a copy of an observer made before the notification" : "made anew");
        auto* body = makeBody(1.0);
        const Recorder madeBefore;
        Recorder first, after;
        std::optional<Recorder> inItsPlace;
        inItsPlace.emplace();
        const Recorder* const leaving = &*inItsPlace;
        body->subscribe(&first);
        body->subscribe(&*inItsPlace);
        body->subscribe(&after);
        bool replaced = false;
        first.onPost = [&](Kr::Entity* entity) {
            if (std::exchange(replaced, true))
                return;
            inItsPlace.reset();
            if (copied)
                inItsPlace.emplace(madeBefore);
            else
                inItsPlace.emplace();
            entity->subscribe(&*inItsPlace);
            entity->setValue("width", 3.0);
        };

        body->setValue("width", 2.0);
        ASSERT_EQ(&*inItsPlace, leaving) << "made again in the place of the one that left";
        EXPECT_EQ(inItsPlace->heard.size(), 1u)
            << "the notification inside reaches the newcomer, the one it came during does not";
        EXPECT_EQ(first.heard.size(), 2u);
        EXPECT_EQ(after.heard.size(), 2u);

        body->setValue("width", 4.0);
        EXPECT_EQ(inItsPlace->heard.size(), 2u);
        EXPECT_EQ(after.heard.size(), 3u);
    }
}

// An observer assigned to, during a notification from one made in it, is still the observer it was:
// it hears that notification, keeps its entities and leaves them when it dies.
TEST_F(ModelTest, AnObserverAssignedToStaysTheObserverItWas)
{
    auto* body = makeBody(1.0);
    Recorder first;
    std::optional<Recorder> assigned;
    assigned.emplace();
    const Recorder* const at = &*assigned;
    body->subscribe(&first);
    body->subscribe(&*assigned);
    bool replaced = false;
    first.onPost = [&](Kr::Entity*) {
        if (!std::exchange(replaced, true))
            *assigned = Recorder();
    };

    body->setValue("width", 2.0);
    EXPECT_EQ(assigned->heard.size(), 1u);
    EXPECT_TRUE(body->hasEntityObserver(at));
    assigned.reset();
    EXPECT_FALSE(body->hasEntityObserver(at)) << "it left the entity as it died";
    body->setValue("width", 3.0);
    EXPECT_EQ(first.heard.size(), 2u);
}

TEST_F(ModelTest, AnObserverThatClosesTheDocumentEndsAnUndoOrARedoThere)
{
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        auto& documents = Kr::DocumentMgr::get();
        Kr::Document* closing = documents.createDocument(L"Closing");
        Kr::Asset* design = closing->createAsset(L"Closing Design", "DesignAsset");
        Kr::TransactionMgr* steps = closing->transactionMgr();
        Kr::Entity* first = design->createEntity(bodyType()).get();
        Kr::Entity* second = design->createEntity(bodyType()).get();
        // A command of two steps, each changing both bodies: the close comes in the middle of it.
        steps->start(L"Edit", "EditCommand");
        for (double width : {2.0, 3.0}) {
            steps->start(L"Edit Inner Step", "EditCommand");
            first->setValue("width", width);
            second->setValue("width", width);
            steps->commit();
        }
        steps->commit();
        if (redo) {
            ASSERT_TRUE(steps->undo());
        }

        Recorder closer;
        bool closed = false;
        int heardAfterwards = 0;
        closer.onPost = [&](Kr::Entity*) {
            if (closed) {
                ++heardAfterwards;
                return;
            }
            closed = true;
            EXPECT_TRUE(documents.closeDocument(closing));
        };
        first->subscribe(&closer);
        second->subscribe(&closer);

        EXPECT_FALSE(redo ? steps->redo() : steps->undo()) << "the step did not go through";
        EXPECT_TRUE(closed) << "the observer was told";
        EXPECT_EQ(heardAfterwards, 0) << "the replay stopped at the close";
        EXPECT_FALSE(documents.isValid(closing));
    }
}

namespace {

/// What an abort told an observer: the entity's width once it was taken back.
class AbortRecorder : public Kr::INonTxdEntityObserver {
public:
    std::vector<std::pair<Kr::Entity*, Kr::EntityValue>> heard;
    /// Called once, on the first change taken back.
    std::function<void()> onFirst;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if (transact != Kr::DataChange::eAbort)
            return;
        heard.emplace_back(entity.get(), entity->value("width"));
        if (heard.size() == 1 && onFirst)
            onFirst();
    }
};

/// A document of two bodies in the middle of a command: a committed step that set both widths to
/// 2, and a pending one that set them to 3.
struct CommandUnderWay {
    Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Closing");
    Kr::Asset* design = document->createAsset(L"Closing Design", "DesignAsset");
    Kr::TransactionMgr* steps = document->transactionMgr();
    Kr::Entity* first = design->createEntity(Kr::EntityMetaType::find("Body")).get();
    Kr::Entity* second = design->createEntity(Kr::EntityMetaType::find("Body")).get();

    void begin(Kr::GlobalTransaction* global = nullptr)
    {
        first->setValue("width", 1.0);
        second->setValue("width", 1.0);
        if (global) {
            global->addDocument(document);
            global->start();
        } else {
            steps->start(L"Edit", "EditCommand");
        }
        for (double width : {2.0, 3.0}) {
            steps->start(L"Edit Inner Step", "EditCommand");
            first->setValue("width", width);
            second->setValue("width", width);
            if (width == 2.0)
                steps->commit();
        }
    }
};

} // namespace

TEST_F(ModelTest, AnObserverThatClosesTheDocumentEndsAnAbortThere)
{
    // Each road that takes a pending transaction back, with the answer it gives once an observer
    // closed the document on the way.
    struct Road {
        const char* name;
        std::function<bool(CommandUnderWay&, Kr::GlobalTransaction*)> run;
        bool answer;
    };
    const Road roads[] = {
        {"abort", [](CommandUnderWay& command, Kr::GlobalTransaction*) { return command.steps->abort(); }, true},
        {"abort and restart",
         [](CommandUnderWay& command, Kr::GlobalTransaction*) { return command.steps->abortAndRestart() != nullptr; },
         false},
        {"failed commit",
         [](CommandUnderWay& command, Kr::GlobalTransaction*) {
             Kr::FaultInjection::failNth(1);
             const bool committed = command.steps->commit();
             Kr::FaultInjection::disarm();
             return committed;
         },
         false},
        {"global abort", [](CommandUnderWay&, Kr::GlobalTransaction* global) { return global->abort(); }, true},
    };
    auto* body = makeBody(1.0);
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const bool global = std::string(road.name) == "global abort";
        Kr::StrongRef<Kr::GlobalTransaction> both = Kr::GlobalTransaction::make(L"Edit", "EditCommand");
        if (global) {
            // The fixture's document goes second: the abort goes on to it after the close.
            both->addDocument(document);
            both->start();
            body->setValue("width", 5.0);
        }
        CommandUnderWay command;
        command.begin(global ? both.get() : nullptr);
        AbortRecorder closer;
        closer.onFirst = [&] { EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(command.document)); };
        command.first->subscribe(&closer);
        command.second->subscribe(&closer);

        EXPECT_EQ(road.run(command, both.get()), road.answer);
        EXPECT_EQ(closer.heard.size(), 1u) << "the abort stopped at the close";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(command.document));
        if (global) {
            EXPECT_EQ(body->value("width"), Kr::EntityValue(1.0));
            EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        }
    }
}

TEST_F(ModelTest, AnAbortAskedAgainWhileItIsUnderWayTakesEachChangeBackOnce)
{
    // As a command does when its document closes: the pending step and the command are aborted
    // from inside the abort of the step, which then has nothing left to do.
    CommandUnderWay command;
    command.begin();
    AbortRecorder recorder;
    recorder.onFirst = [&] {
        EXPECT_TRUE(command.steps->abort());
        EXPECT_TRUE(command.steps->abort());
        EXPECT_EQ(command.steps->currentTransaction(), command.steps->sessionTransaction());
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(command.document));
    };
    command.first->subscribe(&recorder);
    command.second->subscribe(&recorder);

    EXPECT_TRUE(command.steps->abort());
    using Heard = std::pair<Kr::Entity*, Kr::EntityValue>;
    EXPECT_EQ(
        recorder.heard,
        (std::vector<Heard>{{command.second, 2.0}, {command.first, 2.0}, {command.second, 1.0}, {command.first, 1.0}}));
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(command.document));

    // A commit asked of a transaction whose abort is under way takes it back instead.
    command = {};
    command.begin();
    recorder.heard.clear();
    recorder.onFirst = [&] { EXPECT_FALSE(command.steps->commit()); };
    command.first->subscribe(&recorder);
    command.second->subscribe(&recorder);
    EXPECT_TRUE(command.steps->abort());
    EXPECT_EQ(recorder.heard, (std::vector<Heard>{{command.second, 2.0}, {command.first, 2.0}}));
    EXPECT_EQ(command.first->value("width"), Kr::EntityValue(2.0));
    EXPECT_EQ(command.steps->currentTransaction()->userName(), L"Edit");
    EXPECT_TRUE(command.steps->abort());
    EXPECT_EQ(command.first->value("width"), Kr::EntityValue(1.0));
}

TEST_F(ModelTest, AnAbortAskedWhileAnUndoOrARedoReplaysTheTransactionTakesEachChangeBackOnce)
{
    // As a command does when a listener of its step's undo or redo ends it: the command level,
    // whose steps are being replayed, is aborted from inside the replay, which stops there.
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        CommandUnderWay command;
        command.begin();
        ASSERT_TRUE(command.steps->commit()) << "the second step is committed too";
        if (redo) {
            ASSERT_TRUE(command.steps->undo());
        }
        Kr::Transaction* level = command.steps->currentTransaction();
        ASSERT_NE(level, command.steps->sessionTransaction());
        Recorder aborter;
        int replayed = 0;
        aborter.onPost = [&](Kr::Entity*) {
            if (aborter.heard.back().transact != Kr::DataChange::eAbort && replayed++ == 0) {
                EXPECT_TRUE(command.steps->abort());
            }
        };
        command.first->subscribe(&aborter);
        command.second->subscribe(&aborter);

        EXPECT_FALSE(redo ? command.steps->redo() : command.steps->undo()) << "the step did not go through";
        EXPECT_EQ(replayed, 1) << "the replay stopped at the abort";
        EXPECT_EQ(command.steps->currentTransaction(), command.steps->sessionTransaction());
        EXPECT_EQ(command.first->value("width"), Kr::EntityValue(1.0));
        EXPECT_EQ(command.second->value("width"), Kr::EntityValue(1.0));
        // Each change is taken back once: two steps of two changes, less the one the replay had
        // taken back (undo) or brought again with none of the rest (redo).
        std::size_t aborted = 0;
        for (const Heard& heard : aborter.heard)
            aborted += heard.transact == Kr::DataChange::eAbort;
        EXPECT_EQ(aborted, 3u);
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(command.document));
    }
}

TEST_F(ModelTest, AReplayThatAnObserverMeetsWithAnotherEditKeepsTheDesignAndTheStepsInStep)
{
    // A command of two committed steps (widths 2, then 3) whose second step is undone or, once
    // undone, redone; an observer of the replay's first change does something else to the manager.
    struct Road {
        const char* name;
        std::function<void(CommandUnderWay&)> meet;
        bool answer;
    };
    const Road roads[] = {
        {"a nested undo", [](CommandUnderWay& command) { EXPECT_FALSE(command.steps->undo()); }, true},
        {"a nested redo", [](CommandUnderWay& command) { EXPECT_FALSE(command.steps->redo()); }, true},
        {"a new transaction taken back",
         [](CommandUnderWay& command) {
             command.steps->start(L"Other", "OtherCommand");
             command.second->setValue("width", 7.0);
             EXPECT_TRUE(command.steps->abort());
         },
         true},
        {"an abort of the level, then a new transaction",
         [](CommandUnderWay& command) {
             EXPECT_TRUE(command.steps->abort());
             command.steps->start(L"Other", "OtherCommand");
         },
         false},
    };
    for (const bool redo : {false, true}) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(redo ? "redo, " : "undo, ") + road.name);
            CommandUnderWay command;
            command.begin();
            ASSERT_TRUE(command.steps->commit());
            if (redo) {
                ASSERT_TRUE(command.steps->undo());
            }
            Recorder meeter;
            bool met = false;
            std::size_t replayed = 0;
            meeter.onPost = [&](Kr::Entity*) {
                if (meeter.heard.back().transact == (redo ? Kr::DataChange::eRedo : Kr::DataChange::eUndo))
                    ++replayed;
                if (!met) {
                    met = true;
                    road.meet(command);
                }
            };
            command.first->subscribe(&meeter);
            command.second->subscribe(&meeter);

            EXPECT_EQ(redo ? command.steps->redo() : command.steps->undo(), road.answer);
            if (!road.answer) {
                EXPECT_EQ(replayed, 1u) << "the replay stopped where the level was taken back";
                EXPECT_EQ(command.first->value("width"), Kr::EntityValue(1.0));
                EXPECT_EQ(command.second->value("width"), Kr::EntityValue(1.0));
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(command.document));
                continue;
            }
            EXPECT_EQ(replayed, 2u) << "each change of the step is replayed once";
            const double width = redo ? 3.0 : 2.0;
            EXPECT_EQ(command.first->value("width"), Kr::EntityValue(width));
            EXPECT_EQ(command.second->value("width"), Kr::EntityValue(width));
            // The steps stand where the design is: a later undo and redo each take one step.
            meeter.onPost = nullptr;
            if (redo) {
                ASSERT_TRUE(command.steps->undo());
                EXPECT_EQ(command.first->value("width"), Kr::EntityValue(2.0));
                ASSERT_TRUE(command.steps->redo());
                EXPECT_EQ(command.first->value("width"), Kr::EntityValue(3.0));
                EXPECT_FALSE(command.steps->redo());
            } else {
                ASSERT_TRUE(command.steps->redo());
                EXPECT_EQ(command.first->value("width"), Kr::EntityValue(3.0));
                EXPECT_EQ(command.second->value("width"), Kr::EntityValue(3.0));
                EXPECT_FALSE(command.steps->redo());
            }
            EXPECT_TRUE(command.steps->abort());
            EXPECT_EQ(command.first->value("width"), Kr::EntityValue(1.0));
            EXPECT_EQ(command.second->value("width"), Kr::EntityValue(1.0));
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(command.document));
        }
    }
}

TEST_F(ModelTest, ADestroyedObserverLeavesItsEntities)
{
    auto* body = makeBody(1.0);
    {
        Recorder shortLived;
        body->subscribe(&shortLived);
    }
    body->setValue("width", 2.0);
    EXPECT_EQ(body->value("width"), Kr::EntityValue(2.0));
}

/// Does something once, as it first hears that an entity is being deleted (`ACTING` says why).
class DeletionObserver : public Kr::INonTxdEntityObserver {
public:
    std::function<void(Kr::Entity*)> onDeletion;
    Kr::DataChange::ETransact acting = Kr::DataChange::eDo;
    int deletions = 0;

    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact) override
    {
        if (transact == acting && deletions++ == 0 && onDeletion)
            onDeletion(entity.get());
    }
};

// An observer told that a face is being deleted deletes it again, or its body, whose deletion walks
// the face or is about to: the face is deleted once, and undoing and redoing bring back the design.
TEST_F(ModelTest, AnEntityWhoseDeletionIsUnderWayIsNotDeletedAgain)
{
    struct Road {
        const char* name;
        bool deletesItself;
        bool bodyDeletedFirst;
    };
    for (const Road road : {Road{"the face again", true, false}, Road{"its body", false, false},
                            Road{"its body, whose deletion walks it", false, true}}) {
        SCOPED_TRACE(road.name);
        auto* body = makeBody(1.0);
        auto* face = asset->createEntity(faceType(), body).get();
        DeletionObserver deleter;
        bool answer = false;
        deleter.onDeletion = [&](Kr::Entity* entity) {
            answer = asset->deleteEntity(road.deletesItself ? entity : body);
        };
        face->subscribe(&deleter);
        const auto before = design();

        transactions->start(L"Delete", "DeleteCommand");
        EXPECT_EQ(asset->deleteEntity(road.bodyDeletedFirst ? body : face), !road.bodyDeletedFirst)
            << "the body was deleted by the observer meanwhile";
        EXPECT_EQ(answer, !road.deletesItself);
        EXPECT_EQ(deleter.deletions, 1) << "the face was deleted once";
        EXPECT_FALSE(face->isAlive());
        EXPECT_EQ(body->isAlive(), road.deletesItself);
        ASSERT_TRUE(transactions->commit());
        for (int replay = 0; replay < 2; ++replay) {
            ASSERT_TRUE(transactions->undo());
            EXPECT_EQ(design(), before);
            EXPECT_EQ(body->liveChildren(), std::vector<Kr::Entity*>{face});
            ASSERT_TRUE(transactions->redo());
            EXPECT_FALSE(face->isAlive());
        }
        EXPECT_EQ(deleter.deletions, 1);
    }
}

/// Checks that BODY, deleted in the open transaction, is out of the design with no live face in it,
/// and that committing the transaction, undoing and redoing it bring back BEFORE and take the body
/// out again.
void expectGoneWithItsFacesThroughUndoAndRedo(Kr::TransactionMgr& transactions, const Kr::Document& document,
                                              const Kr::Entity& body, const Kr::DesignSnapshot& before)
{
    EXPECT_FALSE(body.isAlive());
    EXPECT_EQ(body.liveChildren(), std::vector<Kr::Entity*>{}) << "a live face was left in the deleted body";
    ASSERT_TRUE(transactions.commit());
    ASSERT_TRUE(transactions.undo());
    EXPECT_EQ(document.snapshot(), before);
    ASSERT_TRUE(transactions.redo());
    EXPECT_FALSE(body.isAlive());
    EXPECT_EQ(body.liveChildren(), std::vector<Kr::Entity*>{});
}

// An observer told that a body or one of its faces is being deleted makes a face in the body, or
// asks to undo the step that deleted another of its faces, which is refused beneath the deletion of
// the older face recorded after it: the body's deletion leaves no live face in it, and undoing and
// redoing it bring back the design and take it out again.
TEST_F(ModelTest, ABodysDeletionLeavesNoLiveFaceInItThatAnObserverMadeOrBroughtBackMeanwhile)
{
    struct Road {
        const char* name;
        /// Which deletion the observer hears: the body's own, or that of its older face.
        bool observesBody;
        bool bringsBack;
    };
    for (const Road road :
         {Road{"a face made as the body goes", true, false}, Road{"a face made as an older one goes", false, false},
          Road{"an undo that would bring a face back, asked as an older one goes", false, true}}) {
        SCOPED_TRACE(road.name);
        auto* body = makeBody(1.0);
        auto* older = asset->createEntity(faceType(), body).get();
        auto* deletedBefore = asset->createEntity(faceType(), body).get();
        const auto before = design();
        transactions->start(L"Delete", "DeleteCommand");
        transactions->start(L"Delete Face", "DeleteCommand");
        ASSERT_TRUE(asset->deleteEntity(deletedBefore));
        ASSERT_TRUE(transactions->commit());
        Kr::StrongRef<Kr::Entity> made;
        DeletionObserver maker;
        maker.onDeletion = [&](Kr::Entity*) {
            if (road.bringsBack) {
                EXPECT_FALSE(transactions->undo()) << "the step was undone beneath the walk's deletion";
                made = deletedBefore;
            } else {
                made = asset->createEntity(faceType(), body);
            }
        };
        (road.observesBody ? body : older)->subscribe(&maker);

        EXPECT_TRUE(asset->deleteEntity(body));
        EXPECT_TRUE(!made || !made->isAlive());
        expectGoneWithItsFacesThroughUndoAndRedo(*transactions, *document, *body, before);
    }
}

// An observer told that any face of a body goes makes another face in the body and observes it too,
// which would keep the body's deletion walking faces for as long as it makes them: a face below a
// body whose deletion walks its faces is refused, also once an observer told before it deleted the
// body in a step of its own and took that step back, and the deletion ends with no live face in
// the body, which undoing and redoing it bring back and take out again.
TEST_F(ModelTest, ABodysDeletionEndsWhereAnObserverMakesAFaceInItAsEachFaceGoes)
{
    /// Makes a face in the body as each face it observes goes; the cap ends a walk that would not.
    struct Maker : Kr::INonTxdEntityObserver {
        Kr::Asset* design = nullptr;
        Kr::Entity* body = nullptr;
        std::vector<Kr::StrongRef<Kr::Entity>> made;
        int asked = 0;
        void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact) override
        {
            if (transact != Kr::DataChange::eDo || made.size() == 64)
                return;
            ++asked;
            if (auto face = design->createEntity(faceType(), body)) {
                face->subscribe(this);
                made.push_back(std::move(face));
            }
        }
    };
    for (const bool bodyDeletedAndTakenBack : {false, true}) {
        SCOPED_TRACE(bodyDeletedAndTakenBack ? "once the body was deleted in a step taken back" : "at once");
        auto* body = makeBody(1.0);
        auto* face = asset->createEntity(faceType(), body).get();
        DeletionObserver undone;
        undone.onDeletion = [&](Kr::Entity*) {
            transactions->start(L"Delete Body", "DeleteCommand");
            EXPECT_TRUE(asset->deleteEntity(body));
            EXPECT_TRUE(transactions->abort());
        };
        if (bodyDeletedAndTakenBack)
            face->subscribe(&undone);
        Maker maker;
        maker.design = asset;
        maker.body = body;
        face->subscribe(&maker);
        const auto before = design();
        transactions->start(L"Delete", "DeleteCommand");

        EXPECT_TRUE(asset->deleteEntity(body));
        EXPECT_EQ(maker.made.size(), 0u) << "a face was made below the body whose deletion walked its faces";
        EXPECT_EQ(maker.asked, 1);
        expectGoneWithItsFacesThroughUndoAndRedo(*transactions, *document, *body, before);
    }
}

// An observer told that a face goes, as its body's deletion walks the faces, brings back a face
// deleted before it: it aborts a step that an observer of an earlier face opened, which the face's
// deletion went in, or it commits that step and undoes it. The deletion is
// taken back in part: it stops there and answers false, the body left in the design with the face
// brought back, instead of deleting the body over a live face; the abort takes back the rest.
TEST_F(ModelTest, ABodysDeletionStopsWhereAnObserverBringsBackAFaceItDeleted)
{
    for (const bool replays : {false, true}) {
        SCOPED_TRACE(replays ? "by an undo of a step an observer opened" : "by an abort of a step an observer opened");
        auto* body = makeBody(1.0);
        const auto before = design();
        transactions->start(L"Delete", "DeleteCommand");
        transactions->start(L"Add Face", "DeleteCommand");
        auto* earlier = asset->createEntity(faceType(), body).get();
        ASSERT_TRUE(transactions->commit());
        auto* later = asset->createEntity(faceType(), body).get();
        DeletionObserver opener, bringer;
        opener.onDeletion = [&](Kr::Entity*) { transactions->start(L"Preview", "DeleteCommand"); };
        bringer.onDeletion = [&](Kr::Entity*) {
            if (replays) {
                EXPECT_TRUE(transactions->commit());
                EXPECT_TRUE(transactions->undo());
            } else {
                EXPECT_TRUE(transactions->abort());
            }
        };
        earlier->subscribe(&opener);
        later->subscribe(&bringer);

        EXPECT_FALSE(asset->deleteEntity(body)) << "a deletion taken back in part was told as done";
        EXPECT_TRUE(body->isAlive()) << "the body went over a live face";
        EXPECT_TRUE(later->isAlive());
        EXPECT_NE(std::find(body->liveChildren().begin(), body->liveChildren().end(), later),
                  body->liveChildren().end());
        ASSERT_TRUE(transactions->abort());
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        EXPECT_EQ(design(), before);
    }
}

// An observer told that a face goes, as its body's deletion walks the faces, throws: the throw goes
// on to the caller with the body and the face in the design, and neither is left marked as being
// deleted: a face may be made in the body, the body deleted again with its faces, and the abort
// takes it all back.
TEST_F(ModelTest, ABodysDeletionThatAnObserverThrowsOutOfLeavesTheBodyAndTheFaceAsBefore)
{
    auto* body = makeBody(1.0);
    auto* face = asset->createEntity(faceType(), body).get();
    const auto before = design();
    DeletionObserver thrower;
    thrower.onDeletion = [](Kr::Entity*) { throw std::runtime_error("Refused"); };
    face->subscribe(&thrower);
    transactions->start(L"Delete", "DeleteCommand");

    EXPECT_THROW(asset->deleteEntity(body), std::runtime_error);
    EXPECT_TRUE(body->isAlive());
    EXPECT_TRUE(face->isAlive());
    EXPECT_TRUE(asset->createEntity(faceType(), body)) << "a face was refused below a body no deletion walks";
    EXPECT_TRUE(asset->deleteEntity(body));
    EXPECT_FALSE(face->isAlive());
    EXPECT_EQ(body->liveChildren(), std::vector<Kr::Entity*>{});
    ASSERT_TRUE(transactions->abort());
    EXPECT_EQ(design(), before);
}

/// Told of a change as it is done (or as `on` reaches the design), aborts the transaction, closes
/// the document or throws, once; hears which notices came to it.
class DoingObserver : public Kr::INonTxdEntityObserver {
public:
    enum class When { Pre, Post, Deletion };
    std::function<void()> act;
    When when = When::Pre;
    Kr::DataChange::ETransact on = Kr::DataChange::eDo;
    std::vector<Kr::DataChange::ETransact> heard;

    void onObservedEntityPreChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                   const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        hear(When::Pre, transact);
    }
    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        hear(When::Post, transact);
    }
    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact) override
    {
        hear(When::Deletion, transact);
    }

private:
    void hear(When at, Kr::DataChange::ETransact transact)
    {
        heard.push_back(transact);
        if (at == when && transact == on && act)
            std::exchange(act, nullptr)();
    }
};

/// A group of bodies, which tells its observers as its members come and go, with an older face,
/// and a newer one made in the transaction under way; the road says what is done in it and which
/// notice the observer acts on.
struct DoneRoad {
    const char* name;
    DoingObserver::When when;
    /// Which entity the observer hears: the body, or its older face.
    bool observesFace;
    std::function<void(Kr::Asset*, Kr::Entity* body)> edit;
};

const DoneRoad doneRoads[] = {
    {"a value, before it changes", DoingObserver::When::Pre, false,
     [](Kr::Asset*, Kr::Entity* body) { body->setValue("width", 2.0); }},
    {"a value, once it changed", DoingObserver::When::Post, false,
     [](Kr::Asset*, Kr::Entity* body) { body->setValue("width", 2.0); }},
    {"a deletion", DoingObserver::When::Deletion, true,
     [](Kr::Asset* design, Kr::Entity* body) { EXPECT_FALSE(design->deleteEntity(body->liveChildren().front())); }},
    {"a body's deletion, as its older face goes", DoingObserver::When::Deletion, true,
     [](Kr::Asset* design, Kr::Entity* body) { EXPECT_FALSE(design->deleteEntity(body)); }},
    {"a face deleted from it", DoingObserver::When::Post, false,
     [](Kr::Asset* design, Kr::Entity* body) { EXPECT_FALSE(design->deleteEntity(body->liveChildren().front())); }},
    {"a face made in it", DoingObserver::When::Post, false,
     [](Kr::Asset* design, Kr::Entity* body) {
         const auto made = design->createEntity(Kr::EntityMetaType::find("Face"), body);
         ASSERT_TRUE(made);
         EXPECT_FALSE(made->isAlive());
     }},
};

/// Writes the transact bits of every entity event it hears into HEARD.
struct EntityEventsHeard final : Kr::EntityEventSite {
    explicit EntityEventsHeard(std::vector<Kr::DataChange::ETransact>& into)
        : heard(into)
    {
        Kr::EntityEventSource::get().subscribe(this);
    }
    ~EntityEventsHeard() override { Kr::EntityEventSource::get().unsubscribe(this); }
    void entityAdded(Kr::EntityEvent* event) override { heard.push_back(event->transact()); }
    void entityRemoved(Kr::EntityEvent* event) override { heard.push_back(event->transact()); }
    void preChange(Kr::EntityChangeEvent* event) override { heard.push_back(event->transact()); }
    void entityChanged(Kr::EntityChangeEvent* event) override { heard.push_back(event->transact()); }
    std::vector<Kr::DataChange::ETransact>& heard;
};

// An observer told of a change as it is done aborts the transaction that holds it: the abort takes
// the change back, with the rest of the transaction, and the change goes no further: the design is
// as before the transaction, and neither the observers nor the entity events tell of the change
// being done after the abort. A deletion answers false, and a creation hands back an entity out of
// the design. So too where the observer throws once it aborted: the throw goes on to the caller.
TEST_F(ModelTest, AChangeThatAnObserverAbortsAsItIsDoneGoesNoFurther)
{
    for (const bool throws : {false, true})
        for (const DoneRoad& road : doneRoads) {
            SCOPED_TRACE(std::string(road.name) + (throws ? ", the observer throwing then" : ""));
            auto* body = Kr::Design::createEntity<Kr::BREP::Bodies>(asset).get();
            body->setValue("width", 1.0);
            auto* older = asset->createEntity(faceType(), body).get();
            const auto before = design();
            transactions->start(L"Edit", "EditCommand");
            asset->createEntity(faceType(), body);
            DoingObserver aborter, after;
            aborter.when = road.when;
            aborter.act = [&] {
                EXPECT_TRUE(transactions->abort());
                if (throws)
                    throw std::runtime_error("Aborted");
            };
            for (auto* observer : {&aborter, &after})
                (road.observesFace ? older : body)->subscribe(observer);
            std::optional<EntityEventsHeard> events(std::in_place, after.heard);

            if (throws)
                EXPECT_THROW(road.edit(asset, body), std::runtime_error);
            else
                road.edit(asset, body);
            events.reset();
            EXPECT_FALSE(aborter.act) << "the observer aborted";
            EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
            EXPECT_EQ(design(), before);
            EXPECT_EQ(body->liveChildren(), std::vector<Kr::Entity*>{older});
            const auto aborted = std::find(after.heard.begin(), after.heard.end(), Kr::DataChange::eAbort);
            EXPECT_NE(aborted, after.heard.end());
            EXPECT_EQ(std::find(aborted, after.heard.end(), Kr::DataChange::eDo), after.heard.end())
                << "nothing of the change was told once it was taken back";
            EXPECT_TRUE(asset->deleteEntity(body));
        }
}

/// Hears the transact bits of the entity events of one entity; acts once as DoingObserver does, on
/// the event before a change (`Pre`), after it, or after a removal (`Deletion`).
struct EntityNewsHeard final : Kr::EntityEventSite {
    explicit EntityNewsHeard(const Kr::Entity* of)
        : entity(of)
    {
        Kr::EntityEventSource::get().subscribe(this);
    }
    ~EntityNewsHeard() override { Kr::EntityEventSource::get().unsubscribe(this); }
    void entityAdded(Kr::EntityEvent* event) override { hear(DoingObserver::When::Post, event); }
    void entityRemoved(Kr::EntityEvent* event) override { hear(DoingObserver::When::Deletion, event); }
    void preChange(Kr::EntityChangeEvent* event) override { hear(DoingObserver::When::Pre, event); }
    void entityChanged(Kr::EntityChangeEvent* event) override { hear(DoingObserver::When::Post, event); }
    void hear(DoingObserver::When at, Kr::EntityEvent* event)
    {
        if (event->entity() != entity)
            return;
        heard.push_back(event->transact());
        if (at == when && event->transact() == on && act)
            std::exchange(act, nullptr)();
    }
    const Kr::Entity* entity;
    std::function<void()> act;
    DoingObserver::When when = DoingObserver::When::Pre;
    Kr::DataChange::ETransact on = Kr::DataChange::eDo;
    std::vector<Kr::DataChange::ETransact> heard;
};

/// A change of a step, done, undone, redone or aborted, whose first observer throws out of one of
/// its notices.
struct ThrowRoad {
    const char* name;
    DoingObserver::When when;
    Kr::DataChange::ETransact transact;
    /// The observers hear of a face that the step made; else of the width it set.
    bool observesFace;
};

const ThrowRoad throwRoads[] = {
    {"a width set, once it changed", DoingObserver::When::Post, Kr::DataChange::eDo, false},
    {"an undo, before the width goes back", DoingObserver::When::Pre, Kr::DataChange::eUndo, false},
    {"an undo, once the width went back", DoingObserver::When::Post, Kr::DataChange::eUndo, false},
    {"a redo, before the width comes back", DoingObserver::When::Pre, Kr::DataChange::eRedo, false},
    {"a redo, once the width came back", DoingObserver::When::Post, Kr::DataChange::eRedo, false},
    {"a redo, once the face came back", DoingObserver::When::Post, Kr::DataChange::eRedo, true},
    {"an abort, before the width goes back", DoingObserver::When::Pre, Kr::DataChange::eAbort, false},
    {"an abort, once the width went back", DoingObserver::When::Post, Kr::DataChange::eAbort, false},
    {"an abort, as the face goes", DoingObserver::When::Deletion, Kr::DataChange::eAbort, true},
};

// An entity observer, or a listener of the entity events, throws out of what it is told of a change
// that nothing may refuse any more: a value that an undo, a redo or an abort puts back, a face that
// an abort takes out, or a change done, once it is in the design. The change stands; every other observer and listener
// is told of it as of any change, and the throw goes on to the caller, once, after them.
TEST_F(ModelTest, AThrowOutOfAChangeNoneMayRefuseKeepsNoOtherFromHearingIt)
{
    using T = Kr::DataChange;
    for (const bool byNews : {false, true})
        for (const ThrowRoad& road : throwRoads) {
            SCOPED_TRACE(std::string(road.name) + (byNews ? ", a listener throwing" : ", an observer throwing"));
            transactions->trimRedo();
            auto* body = makeBody(1.0);
            const auto before = design();
            transactions->start(L"Edit", "EditCommand");
            Kr::Entity* face = asset->createEntity(faceType(), body).get();
            Kr::Entity* observed = road.observesFace ? face : body;
            const auto replay = [&] {
                switch (road.transact) {
                case T::eDo: body->setValue("width", 2.0); break;
                case T::eUndo: transactions->undo(); break;
                case T::eRedo: transactions->redo(); break;
                default: transactions->abort(); break;
                }
            };
            if (road.transact != T::eDo) {
                body->setValue("width", 2.0);
                if (road.transact != T::eAbort) {
                    ASSERT_TRUE(transactions->commit());
                }
                if (road.transact == T::eRedo) {
                    ASSERT_TRUE(transactions->undo());
                }
            }
            DoingObserver thrower, after;
            std::optional<EntityNewsHeard> throwingListener(std::in_place, observed), listener(std::in_place, observed);
            const auto throws = [](auto& who, const ThrowRoad& at) {
                who.when = at.when;
                who.on = at.transact;
                who.act = [] { throw std::runtime_error("Refused"); };
            };
            if (byNews)
                throws(*throwingListener, road);
            else
                throws(thrower, road);
            observed->subscribe(&thrower);
            observed->subscribe(&after);

            EXPECT_THROW(replay(), std::runtime_error);
            EXPECT_FALSE(byNews ? throwingListener->act : thrower.act) << "nobody threw";
            // A width is told before it changes and once it did; a face, once, as it comes or goes.
            const std::vector<T::ETransact> told(road.observesFace ? 1 : 2, road.transact);
            EXPECT_EQ(after.heard, told) << "an observer was not told";
            EXPECT_EQ(thrower.heard, told);
            EXPECT_EQ(listener->heard, told) << "a listener was not told";
            EXPECT_EQ(throwingListener->heard, told);
            throwingListener.reset();
            listener.reset();
            if (road.transact == T::eUndo || road.transact == T::eAbort) {
                EXPECT_EQ(design(), before) << design().toString();
            } else {
                EXPECT_EQ(body->value("width"), Kr::EntityValue(2.0));
                EXPECT_TRUE(face->isAlive());
            }
            if (road.transact == T::eDo) {
                ASSERT_TRUE(transactions->abort());
            }
            EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        }
}

// An entity observer, or a listener of the entity events, refuses a change as it is done, throwing
// before a width changes or before a face goes: the change is no part of the step, which then
// labels the lid. Undone, the step gives back the design before it; redone, the one it left, without
// the change refused.
TEST_F(ModelTest, AChangeRefusedAsItIsDoneIsNoPartOfItsStep)
{
    const struct {
        const char* name;
        DoingObserver::When when;
        bool byNews;
    } roads[] = {
        {"a width, by an observer", DoingObserver::When::Pre, false},
        {"a width, by a listener", DoingObserver::When::Pre, true},
        {"a face's deletion, by an observer", DoingObserver::When::Deletion, false},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const auto [body, lid] = freshBodyAndLid();
        auto* face = asset->createEntity(faceType(), body).get();
        const auto before = design();
        const bool deletes = road.when == DoingObserver::When::Deletion;
        Kr::Entity* refused = deletes ? face : body;
        DoingObserver observer;
        EntityNewsHeard listener(refused);
        const auto refuses = [&road](auto& who) {
            who.when = road.when;
            who.act = [] { throw std::runtime_error("Refused"); };
        };
        if (road.byNews)
            refuses(listener);
        else
            refuses(observer);
        refused->subscribe(&observer);
        transactions->start(L"Edit", "EditCommand");

        EXPECT_THROW(deletes ? (void)asset->deleteEntity(face) : body->setValue("width", 3.0), std::runtime_error);
        lid->setValue("label", std::wstring(L"lid"));
        ASSERT_TRUE(transactions->commit());
        const auto after = design();
        EXPECT_TRUE(face->isAlive());
        EXPECT_EQ(body->value("width"), Kr::EntityValue(1.0));
        ASSERT_TRUE(transactions->undo());
        EXPECT_EQ(design(), before) << design().toString();
        ASSERT_TRUE(transactions->redo());
        EXPECT_EQ(design(), after) << "the change refused came in with the step: " << design().toString();
        refused->unsubscribe(&observer);
    }
}

// An observer refuses a change of a face: its deletion, as an undo takes it out, or a label set, once
// the observer aborted the transaction. Neither leaves a mark on the face for a later change's throw
// to read: a later step labels it, and an observer throws once the label is in the design. The label
// is part of that step, whose undo takes it out again.
TEST_F(ModelTest, AChangeOfAnEntityThatRefusedAnEarlierOneIsPartOfALaterStep)
{
    const struct {
        const char* name;
        DoingObserver::When when;
        Kr::DataChange::ETransact on;
    } roads[] = {
        {"a deletion, in an undo", DoingObserver::When::Deletion, Kr::DataChange::eUndo},
        {"a label, by an observer that aborted", DoingObserver::When::Pre, Kr::DataChange::eDo},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        transactions->trimRedo();
        auto* body = makeBody(1.0);
        transactions->start(L"Add Face", "EditCommand");
        Kr::Entity* face = asset->createEntity(faceType(), body).get();
        ASSERT_TRUE(transactions->commit());
        const bool inAnUndo = road.on == Kr::DataChange::eUndo;
        DoingObserver refuser, thrower;
        refuser.when = road.when;
        refuser.on = road.on;
        refuser.act = [&] {
            if (!inAnUndo) {
                EXPECT_TRUE(transactions->abort());
            }
            throw std::runtime_error("Refused");
        };
        thrower.when = DoingObserver::When::Post;
        face->subscribe(&refuser);
        face->subscribe(&thrower);
        if (inAnUndo) {
            EXPECT_THROW(transactions->undo(), std::runtime_error);
            transactions->trimRedo();
        } else {
            transactions->start(L"Edge", "EditCommand");
            EXPECT_THROW(face->setValue("label", std::wstring(L"edge")), std::runtime_error);
        }
        ASSERT_TRUE(face->isAlive());
        ASSERT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        const auto before = design();

        transactions->start(L"Label", "EditCommand");
        thrower.act = [] { throw std::runtime_error("Labelled"); };
        EXPECT_THROW(face->setValue("label", std::wstring(L"face")), std::runtime_error);
        face->unsubscribe(&refuser);
        face->unsubscribe(&thrower);
        ASSERT_TRUE(transactions->commit());
        EXPECT_EQ(face->value("label"), Kr::EntityValue(std::wstring(L"face")));
        ASSERT_TRUE(transactions->undo());
        EXPECT_EQ(design(), before) << "the label is no part of its step: " << design().toString();
    }
}

// An observer told that a face goes, as its body's deletion walks the body's faces, asks to undo the
// step that made a later face and drops the redo list, which would let that face go: the undo is
// refused beneath the deletion recorded after the step, and the walk deletes that face too.
TEST_F(ModelTest, ABodysDeletionDeletesAFaceWhoseStepAnObserverOfAnEarlierOneAsksToUndo)
{
    auto* body = makeBody(1.0);
    auto* older = asset->createEntity(faceType(), body).get();
    transactions->start(L"Delete", "DeleteCommand");
    transactions->start(L"Add Face", "DeleteCommand");
    asset->createEntity(faceType(), body);
    ASSERT_TRUE(transactions->commit());
    DeletionObserver undoer;
    undoer.onDeletion = [&](Kr::Entity*) {
        EXPECT_FALSE(transactions->undo());
        transactions->trimRedo();
    };
    older->subscribe(&undoer);

    EXPECT_TRUE(asset->deleteEntity(body));
    EXPECT_FALSE(body->isAlive());
    EXPECT_FALSE(older->isAlive());
    EXPECT_EQ(asset->entityCount(), 0u);
    EXPECT_TRUE(transactions->abort());
    EXPECT_TRUE(body->isAlive());
    EXPECT_EQ(body->liveChildren(), std::vector<Kr::Entity*>{older});
}

// An observer told of a change as it is done closes its document: the change ends over memory that
// is still there, and the document goes once it ended. A deletion answers false, and a creation
// hands back an entity out of the design.
TEST_F(ModelTest, AChangeWhoseObserverClosesTheDocumentAsItIsDoneEndsOverLiveMemory)
{
    auto& documents = Kr::DocumentMgr::get();
    for (const DoneRoad& road : doneRoads) {
        SCOPED_TRACE(road.name);
        Kr::Document* closing = documents.createDocument(L"Closing");
        Kr::Asset* design = closing->createAsset(L"Closing Design", "DesignAsset");
        Kr::Entity* body = Kr::Design::createEntity<Kr::BREP::Bodies>(design).get();
        Kr::Entity* older = design->createEntity(faceType(), body).get();
        closing->transactionMgr()->start(L"Edit", "EditCommand");
        design->createEntity(faceType(), body);
        DoingObserver closer;
        closer.when = road.when;
        closer.act = [&] { EXPECT_TRUE(documents.closeDocument(closing)); };
        (road.observesFace ? older : body)->subscribe(&closer);

        road.edit(design, body);
        EXPECT_FALSE(closer.act) << "the observer closed the document";
        EXPECT_FALSE(documents.isValid(closing));
    }
}

/// Acts once as it hears that an entity left the design as a change is done.
struct RemovalListener final : Kr::EntityEventSite {
    RemovalListener() { Kr::EntityEventSource::get().subscribe(this); }
    ~RemovalListener() override { Kr::EntityEventSource::get().unsubscribe(this); }
    void entityRemoved(Kr::EntityEvent* event) override
    {
        if (event->transact() == Kr::DataChange::eDo && act)
            std::exchange(act, nullptr)();
    }
    std::function<void()> act;
};

/// Who is told that a face goes and acts on it: an observer of the face, one of its group as the
/// face leaves it, or a listener of its removal.
struct ToldRoad {
    const char* name;
    /// Which notice an observer acts on; none for a listener of the removal.
    std::optional<DoingObserver::When> when;
    bool observesGroup;
};

const ToldRoad toldRoads[] = {{"an observer of its deletion", DoingObserver::When::Deletion, false},
                              {"an observer of its group, as it leaves it", DoingObserver::When::Post, true},
                              {"a listener of its removal", std::nullopt, false}};

/// Does ACT once, where the road hears that FACE, in GROUP, goes.
struct ToldAsAFaceGoes {
    ToldAsAFaceGoes(const ToldRoad& road, Kr::Entity* group, Kr::Entity* face, std::function<void()> act)
    {
        if (road.when) {
            observer.when = *road.when;
            observer.act = std::move(act);
            (road.observesGroup ? group : face)->subscribe(&observer);
        } else {
            listener.act = std::move(act);
        }
    }
    DoingObserver observer;
    RemovalListener listener;
};

// An observer or a listener told that a face goes aborts the transaction, which takes the deletion
// back, and deletes the face again in a transaction of its own: that deletion is done, once, and
// the one taken back answers false.
TEST_F(ModelTest, ADeletionTakenBackAsItIsToldAnswersFalseAndTheEntityMayBeDeletedAgain)
{
    for (const ToldRoad& road : toldRoads) {
        SCOPED_TRACE(road.name);
        auto* group = Kr::Design::createEntity<Kr::BREP::Bodies>(asset).get();
        auto* face = asset->createEntity(faceType(), group).get();
        const auto before = design();
        transactions->start(L"Delete", "DeleteCommand");
        bool again = false;
        ToldAsAFaceGoes told(road, group, face, [&] {
            EXPECT_TRUE(transactions->abort());
            transactions->start(L"Delete Again", "DeleteCommand");
            again = asset->deleteEntity(face);
        });

        EXPECT_FALSE(asset->deleteEntity(face)) << "the deletion taken back was told as done";
        EXPECT_TRUE(again) << "the face, back in the design, was not deleted again";
        EXPECT_FALSE(face->isAlive());
        ASSERT_TRUE(transactions->commit());
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        ASSERT_TRUE(transactions->undo());
        EXPECT_EQ(design(), before);
        EXPECT_EQ(group->liveChildren(), std::vector<Kr::Entity*>{face});
        ASSERT_TRUE(transactions->redo());
        EXPECT_FALSE(face->isAlive());
    }
}

// An observer or a listener told that a face goes aborts the transaction, which takes the deletion
// back, and throws: the throw goes on, and the face, back in the design, keeps no mark of the
// deletion taken back, so that the next deletion of it answers that it was done.
TEST_F(ModelTest, ADeletionTakenBackByOneThatThrowsAsItIsToldLeavesTheNextOneDone)
{
    for (const ToldRoad& road : toldRoads) {
        SCOPED_TRACE(road.name);
        auto* group = Kr::Design::createEntity<Kr::BREP::Bodies>(asset).get();
        auto* face = asset->createEntity(faceType(), group).get();
        transactions->start(L"Delete", "DeleteCommand");
        ToldAsAFaceGoes told(road, group, face, [&] {
            EXPECT_TRUE(transactions->abort());
            throw std::runtime_error("Aborted");
        });

        EXPECT_THROW(asset->deleteEntity(face), std::runtime_error);
        ASSERT_TRUE(face->isAlive());
        transactions->start(L"Delete Again", "DeleteCommand");
        EXPECT_TRUE(asset->deleteEntity(face)) << "the deletion done was told as taken back";
        EXPECT_FALSE(face->isAlive());
        ASSERT_TRUE(transactions->abort());
    }
}

// An observer or a listener told that a face goes commits the transaction: the deletion is done,
// in the step committed, and answers true; undoing that step brings the face back.
TEST_F(ModelTest, ADeletionCommittedAsItIsToldAnswersTrueAndIsInTheStepCommitted)
{
    for (const ToldRoad& road : toldRoads) {
        SCOPED_TRACE(road.name);
        auto* group = Kr::Design::createEntity<Kr::BREP::Bodies>(asset).get();
        auto* face = asset->createEntity(faceType(), group).get();
        const auto before = design();
        transactions->start(L"Delete", "DeleteCommand");
        ToldAsAFaceGoes told(road, group, face, [&] { EXPECT_TRUE(transactions->commit()); });

        EXPECT_TRUE(asset->deleteEntity(face)) << "the deletion committed was told as not done";
        EXPECT_FALSE(face->isAlive());
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        ASSERT_TRUE(transactions->undo());
        EXPECT_EQ(design(), before);
        ASSERT_TRUE(transactions->redo());
        EXPECT_FALSE(face->isAlive());
    }
}

/// Subscribes the observer named here to each entity of its type as it is made, as a companion of
/// the entity would.
Kr::IEntityObserver* companionOfMade = nullptr;
struct Companioned : Kr::Entity {
    Companioned(Kr::Segment* segment, const Kr::EntityMetaType* type, unsigned id, Kr::Entity* parent)
        : Kr::Entity(segment, type, id, parent)
    {
        subscribe(companionOfMade);
    }
};

// An observer that an entity subscribes as it is made, told of its making, aborts the transaction,
// which lets go of the body made in it below which the entity was made: the making ends without
// reading the body freed, and hands back an entity out of the design.
TEST_F(ModelTest, AMakingThatAnObserverOfTheEntityAbortsEndsWithoutReadingTheParentLetGo)
{
    const auto* type = Kr::EntityMetaType::define(
        "Companioned Face",
        [](Kr::Segment* segment, const Kr::EntityMetaType* meta, unsigned id, Kr::Entity* parent) -> Kr::Entity* {
            return new Companioned(segment, meta, id, parent);
        });
    DoingObserver aborter;
    aborter.when = DoingObserver::When::Post;
    aborter.act = [&] { EXPECT_TRUE(transactions->abort()); };
    companionOfMade = &aborter;
    const auto before = design();
    transactions->start(L"Add", "AddCommand");
    auto* body = Kr::Design::createEntity<Kr::BREP::Bodies>(asset).get();

    const auto made = asset->createEntity(type, body);
    companionOfMade = nullptr;
    Kr::EntityMetaType::define("Companioned Face", nullptr);
    EXPECT_FALSE(aborter.act) << "the observer aborted";
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->isAlive());
    EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
    EXPECT_EQ(design(), before);
}

// An entity made in a design whose document has gone is out of the design, as those made before it
// went are: it answers that it is not alive and names no asset, also once the design has gone, which
// it read freed. Made in a design held past its document, or by an observer told that an entity of
// a later design of the document leaves as the document is deleted, in an earlier one.
TEST_F(ModelTest, AnEntityMadeOnceItsDocumentHasGoneIsOutOfTheDesign)
{
    KvTest::expectBugAlerts();
    auto& documents = Kr::DocumentMgr::get();
    for (const bool byObserver : {false, true}) {
        SCOPED_TRACE(byObserver ? "by an observer, as the document is deleted" : "in a design held");
        Kr::Document* closing = documents.createDocument(L"Closing");
        Kr::Asset* earlier = closing->createAsset(L"Closing Design", "DesignAsset");
        Kr::Entity* later = closing->createAsset(L"Closing Drawing", "DesignAsset")->createEntity(bodyType()).get();
        Kr::StrongRef<Kr::Entity> made;
        DeletionObserver maker;
        maker.acting = Kr::DataChange::eTransactNone;
        maker.onDeletion = [&](Kr::Entity*) { made = earlier->createEntity(bodyType()); };
        Kr::StrongRef<Kr::Asset> held;
        if (byObserver)
            later->subscribe(&maker);
        else
            held = earlier;

        ASSERT_TRUE(documents.closeDocument(closing));
        if (!byObserver) {
            made = held->createEntity(bodyType());
            held = nullptr;
        }
        ASSERT_TRUE(made);
        EXPECT_FALSE(made->isAlive()) << "an entity out of the design answered that it lives";
        EXPECT_EQ(made->asset(), nullptr);
    }
}

// An observer of an entity that leaves as its document is deleted makes assets in that document:
// they are closed with the others, and the walk over the assets reads nothing freed.
TEST_F(ModelTest, AnAssetMadeInADocumentAsItIsDeletedIsClosedWithTheOthers)
{
    auto& documents = Kr::DocumentMgr::get();
    Kr::Document* closing = documents.createDocument(L"Closing");
    Kr::Entity* body = closing->createAsset(L"Closing Design", "DesignAsset")->createEntity(bodyType()).get();
    closing->createAsset(L"Closing Drawing", "DesignAsset");
    std::vector<Kr::StrongRef<Kr::Asset>> made;
    DeletionObserver maker;
    maker.acting = Kr::DataChange::eTransactNone;
    maker.onDeletion = [&](Kr::Entity* entity) {
        // Enough to move the document's list of assets elsewhere.
        for (int asset = 0; asset < 16; ++asset)
            made.emplace_back(entity->asset()->document()->createAsset(L"Late", "DesignAsset"));
    };
    body->subscribe(&maker);

    EXPECT_TRUE(documents.closeDocument(closing));
    ASSERT_EQ(made.size(), 16u);
    for (const auto& asset : made) {
        EXPECT_FALSE(Kr::AssetUtil::isValidAsset(asset.get()));
        EXPECT_EQ(asset->document(), nullptr);
    }
}

/// What a type's maker does once it has made its entity, and what it made, kept as a client's
/// maker may keep it.
std::function<void()> makerAct;
Kr::StrongRef<Kr::Entity> keptByMaker;
bool makerGivesNone = false;
struct ClientFace : Kr::Entity {
    ClientFace(Kr::Segment* segment, const Kr::EntityMetaType* type, unsigned id, Kr::Entity* parent)
        : Kr::Entity(segment, type, id, parent)
    {
    }
};

struct MakerRoad {
    const char* name;
    enum class Act { GivesNone, ClosesTheDocument, DeletesTheParent, AbortsTheParentsMaking } act;
};

const MakerRoad makerRoads[] = {
    {"gives none", MakerRoad::Act::GivesNone},
    {"closes the document", MakerRoad::Act::ClosesTheDocument},
    {"deletes the parent", MakerRoad::Act::DeletesTheParent},
    {"aborts the transaction the parent was made in", MakerRoad::Act::AbortsTheParentsMaking}};

// A type's maker is client code, run before the making is recorded: one that gives no entity,
// closes the document, deletes the parent or lets it go has its making refused, as for a parent
// being deleted, and what it made, kept, is out of the design; nothing freed is read, and no live
// entity stays below a deleted parent, also after commit, undo and redo.
TEST_F(ModelTest, AMakingWhoseTypesMakerClosesTheDocumentOrDeletesTheParentIsRefused)
{
    const auto* type = Kr::EntityMetaType::define(
        "Client Face",
        [](Kr::Segment* segment, const Kr::EntityMetaType* meta, unsigned id, Kr::Entity* parent) -> Kr::Entity* {
            if (!makerGivesNone)
                keptByMaker = new ClientFace(segment, meta, id, parent);
            std::exchange(makerAct, nullptr)();
            return keptByMaker.get();
        });
    auto& documents = Kr::DocumentMgr::get();
    for (const MakerRoad& road : makerRoads) {
        SCOPED_TRACE(road.name);
        Kr::Document* making = documents.createDocument(L"Making");
        Kr::Asset* design = making->createAsset(L"Making Design", "DesignAsset");
        Kr::TransactionMgr* const steps = making->transactionMgr();
        const bool bodyInTheStep = road.act == MakerRoad::Act::AbortsTheParentsMaking;
        if (bodyInTheStep)
            steps->start(L"Add", "AddCommand");
        Kr::Entity* body = Kr::Design::createEntity<Kr::BREP::Bodies>(design).get();
        const auto before = making->snapshot();
        if (!bodyInTheStep)
            steps->start(L"Add", "AddCommand");
        makerGivesNone = road.act == MakerRoad::Act::GivesNone;
        makerAct = [&] {
            switch (road.act) {
            case MakerRoad::Act::GivesNone: break;
            case MakerRoad::Act::ClosesTheDocument: EXPECT_TRUE(documents.closeDocument(making)); break;
            case MakerRoad::Act::DeletesTheParent: EXPECT_TRUE(design->deleteEntity(body)); break;
            case MakerRoad::Act::AbortsTheParentsMaking: EXPECT_TRUE(steps->abort()); break;
            }
        };

        EXPECT_FALSE(design->createEntity(type, body)) << "the making was not refused";
        EXPECT_FALSE(makerAct) << "the maker did not act";
        if (keptByMaker) {
            EXPECT_FALSE(keptByMaker->isAlive()) << "what the maker made answered that it lives";
            EXPECT_EQ(keptByMaker->asset(), nullptr);
            keptByMaker = nullptr;
        }
        if (road.act == MakerRoad::Act::ClosesTheDocument) {
            EXPECT_FALSE(documents.isValid(making));
            continue;
        }
        if (road.act != MakerRoad::Act::AbortsTheParentsMaking) {
            const auto committed = making->snapshot();
            EXPECT_EQ(body->liveChildren(), std::vector<Kr::Entity*>{});
            ASSERT_TRUE(steps->commit());
            ASSERT_TRUE(steps->undo());
            EXPECT_EQ(making->snapshot(), before);
            EXPECT_EQ(body->liveChildren(), std::vector<Kr::Entity*>{});
            ASSERT_TRUE(steps->redo());
            EXPECT_EQ(making->snapshot(), committed);
            EXPECT_EQ(body->liveChildren(), std::vector<Kr::Entity*>{});
        }
        EXPECT_TRUE(documents.closeDocument(making));
    }
    makerGivesNone = false;
    Kr::EntityMetaType::define("Client Face", nullptr);
}

} // namespace
