#include "ModelFixture.h"

#include "Support/TestEnvironment.h"

#include "Foundation/Test/FaultInjection.h"
#include "Model/Transactions/GlobalTransaction.h"
#include "Model/Transactions/Request.h"

#include <algorithm>

namespace {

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

TEST_F(ModelTest, AbortAndRestartDropsTheChangesAndKeepsNamesAndMarks)
{
    auto* body = makeBody(1.0);
    auto* command = transactions->start(L"Move", "MoveCommand");
    auto* step = transactions->start(L"Move Inner Step", "MoveCommand", Kr::Change::eUnidentified, "Design", L"A");
    step->markAsPreview(true);
    step->markAsNonCancellableStepTxn(true);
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

TEST_F(ModelTest, AbortingAGlobalTransactionAbortsWhatWasOpenedInside)
{
    auto* body = makeBody(1.0);
    Kr::StrongRef<Kr::GlobalTransaction> global = Kr::GlobalTransaction::make(L"G", "G");
    global->addDocument(document);
    global->start();
    transactions->start(L"Nested", "Other");
    body->setValue("width", 9.0);

    ASSERT_TRUE(global->abort());
    EXPECT_EQ(body->value("width"), Kr::EntityValue(1.0));
    EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
    EXPECT_EQ(global->documentTransaction(document), nullptr);
    EXPECT_FALSE(global->commit());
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

    for (const auto& added : {byAddress, againstAddress, mixed}) {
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
            Kr::StrongRef<Kr::GlobalTransaction> global = edit(10.0 + double(failing));
            Kr::FaultInjection::failNth(failing + 1);
            global->commit();
            Kr::FaultInjection::disarm();
            ASSERT_FALSE(observer.heard.empty());
            EXPECT_EQ(observer.heard.front(), added[failing]) << "commit " << failing + 1 << " is that document's";
            global->abort(); // what the failure left open
        }

        Kr::StrongRef<Kr::GlobalTransaction> global = edit(3.0);
        global->abort();
        EXPECT_EQ(observer.heard, reversed) << "taken back last to first";
        global = edit(4.0);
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
