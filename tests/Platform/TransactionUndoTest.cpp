#include "ModelFixture.h"

#include "Support/TestEnvironment.h"

#include "Model/Transactions/GlobalTransaction.h"
#include "Model/Transactions/Request.h"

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
