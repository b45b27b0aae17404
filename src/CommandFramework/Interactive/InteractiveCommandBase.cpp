#include "CommandFramework/Interactive/InteractiveCommandBase.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandUIData.h"
#include "CommandFramework/Interactive/CommandHandleAccess.h"
#include "CommandFramework/Interactive/CommandInputAccess.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/SourceLocation.h"
#include "Foundation/TextConversion.h"
#include "Notifications/AlertMessage.h"
#include "ProblemReport/ProblemReportInfo.h"
#include "Selections/InteractiveCommandSelectionFilter.h"

#include <cstdint>
#include <utility>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::InteractiveCommandBase);

namespace Kv {

namespace {

const wchar_t* const kLineBreak = L"\r\n";
const wchar_t* const kCommitCommandId = L"CommitCommand";

/// The command's current transaction as a capture of step caches begins. A listener told on the
/// way may end the command, or abort, apply, begin or commit a step: a cache taken for the step
/// that went belongs to no other transaction, not even to one made later at its address, and is
/// dropped. The serial tells the steps apart without reading a transaction that may be freed.
class CapturedStep {
public:
    explicit CapturedStep(const CommandBase& command)
        : m_command(command)
        , m_call(command)
        , m_serial(command.transactionSerial())
    {
    }

    /// Adds CACHE to the step while it is still the command's current transaction.
    void add(Kr::ITransactionStepCacher::CacheContext context,
             std::shared_ptr<Kr::TransactionStepUserCache> cache) const
    {
        if (!cache || m_serial == 0 || !m_call.lives() || m_command.transactionSerial() != m_serial)
            return;
        // A step that went keeps its serial, without its transaction, while its end is told.
        if (Kr::Transaction* step = m_command.transaction())
            step->addStepCache(context, std::move(cache));
    }

private:
    const CommandBase& m_command;
    const Lifetime::Call m_call;
    const std::uint64_t m_serial;
};

} // namespace

InteractiveCommandBase::InteractiveCommandBase(CommandDefinition* definition, const CommandContext* context)
    : StackingCommand(definition, context)
    , m_prompt(std::wstring(), m_promptNotification, this)
{
    const CommandContext* own = commandContext();
    getCmdUIData()->usesCommandDialog(!(own->runBatchMode() || own->noUI()));
    queueCompanionCreation<InteractiveCommandBase>();
}

InteractiveCommandBase::~InteractiveCommandBase()
{
    if (CommandInputSet* set = std::exchange(m_inputSet, nullptr)) {
        CommandInputSetEventSource::get().unsubscribe(this, set);
        CommandInputAccess::get().end(set);
        CommandInputAccess::get().destroy(set);
    }
    m_keptInputSet.reset();
}

void InteractiveCommandBase::onFreeing() noexcept
{
    notifyDestruction();
    releaseCompanions();
}

void InteractiveCommandBase::commandInputSet(CommandInputSet* set)
{
    // The set installed again may be the one held, destroyed and freed by its last release: it is
    // held anew before the old hold goes.
    const Lifetime::MaybeCall incoming(CommandInputAccess::get().lifetime(set));
    m_inputSet = set;
    m_keptInputSet.reset();
    m_keptInputSet.emplace(CommandInputAccess::get().lifetime(set));
    if (set) {
        CommandInputSetEventSource::get().subscribe(this, set);
        if (commandContext()->runBatchMode()) {
            const CommandInputAccess& access = CommandInputAccess::get();
            for (CommandInputBase* input : access.inputs(set))
                access.managesHUDAndManipulator(input, false);
        }
    }
    m_inputsChangedNotification->notify(false);
}

bool InteractiveCommandBase::keepWhileMakingInputs(const Lifetime& set)
{
    if (!m_setsBeingMade)
        return false;
    m_setsBeingMade->keep(const_cast<Lifetime*>(&set));
    return true;
}

void InteractiveCommandBase::commandInputsUpdated()
{
    m_inputsChangedNotification->notify(true);
}

void InteractiveCommandBase::commitEnabled(bool enabled)
{
    if (m_commitEnabled == enabled)
        return;
    m_commitEnabled = enabled;
    getCmdUIData()->commitEnabled(enabled);
}

void InteractiveCommandBase::commitVisible(bool visible)
{
    if (m_commitVisible == visible)
        return;
    m_commitVisible = visible;
    getCmdUIData()->commitVisible(visible);
}

void InteractiveCommandBase::usesCommandDialog(bool uses)
{
    getCmdUIData()->usesCommandDialog(uses);
}

void InteractiveCommandBase::showCommandDialogOnBegin(bool show)
{
    getCmdUIData()->showCommandDialogOnBegin(show);
}

void InteractiveCommandBase::updateCommitState()
{
    onUpdateCommitState();
}

void InteractiveCommandBase::onUpdateCommitState()
{
    CommandDefinition* commit = CommandDefinitionMgr::get()->findCommandDefinitionById(kCommitCommandId);
    commitVisible(commit && commit->isVisible(commandContext()));

    bool enabled = true;
    if (m_inputSet) {
        if (AlertMessage::isInErrorState(assetSession()))
            enabled = false;
        else
            enabled = areInputsValidForCommit()
                   || (hasAnyComittedSteps() && !isStepCommitBehavior(eStepCommitNoInputCaches))
                   || (enableCommitWhenAtLeastOneCommitAndRestartDone() && atleastOneCommitAndRestartDone());
    }
    commitEnabled(enabled);
}

void InteractiveCommandBase::commandContextPrompt(const std::wstring& prompt)
{
    m_prompt.change(prompt);
}

bool InteractiveCommandBase::commandDialogTipsnTricksExists() const
{
    const TipsAndTricksInfo& tips = tipsAndTricksInfo();
    return !tips.title().empty() || !tips.moreInfo().empty() || !m_helpFile.empty();
}

bool InteractiveCommandBase::preferHintSymbols() const
{
    return queryInterface(Kr::UniqueString::find("Kv::IProvidesCommandExpressionsTranslator")) != nullptr;
}

bool InteractiveCommandBase::testAndClearSkipPreviewThisCycleFlag()
{
    return std::exchange(m_skipPreview, false);
}

const TipsAndTricksInfo& InteractiveCommandBase::tipsAndTricksInfo() const
{
    static const TipsAndTricksInfo none;
    CommandDefinition* definition = commandDefinition();
    Info* info = definition ? definition->info() : nullptr;
    return info ? std::as_const(*info).tipsAndTricks() : none;
}

std::wstring InteractiveCommandBase::onHudName(const CommandInputBase*)
{
    return onHudName();
}

std::wstring InteractiveCommandBase::onHudName()
{
    CommandDefinition* definition = commandDefinition();
    return definition ? definition->id() : std::wstring();
}

std::wstring InteractiveCommandBase::onCommandDialogName()
{
    CommandDefinition* definition = commandDefinition();
    Info* info = definition ? definition->info() : nullptr;
    return info ? info->name() : std::wstring();
}

// Step caches.

void InteractiveCommandBase::askInputCaches(
    Kr::ITransactionStepCacher::CacheContext context,
    const std::function<void(std::shared_ptr<Kr::TransactionStepUserCache>)>& take) const
{
    if (!m_inputSet)
        return;
    // A command that a listener ended takes no cache any more: its transactions went with it.
    const Call call(*this);
    const CommandInputAccess& access = CommandInputAccess::get();
    access.tellInputs(m_inputSet, [&](CommandInputBase* input) {
        auto* cacher = call.lives() ? Kr::queryInterface<Kr::ITransactionStepCacher>(access.asObject(input)) : nullptr;
        if (!cacher)
            return;
        std::vector<std::shared_ptr<Kr::TransactionStepUserCache>> caches = cacher->cacheStep(context);
        for (auto& cache : caches)
            if (cache && call.lives())
                take(std::move(cache));
    });
}

void InteractiveCommandBase::addInputCaches(Kr::ITransactionStepCacher::CacheContext asked,
                                            Kr::ITransactionStepCacher::CacheContext added) const
{
    if (!transaction())
        return;
    const CapturedStep step(*this);
    askInputCaches(asked, [&step, added](std::shared_ptr<Kr::TransactionStepUserCache> cache) {
        step.add(added, std::move(cache));
    });
}

void InteractiveCommandBase::captureStepCache(Kr::ITransactionStepCacher::CacheContext context)
{
    if (isStepCommitBehavior(eStepCommitNoInputCaches) || isStepCommitBehavior(eStepCommitAndRestart))
        return;
    addInputCaches(context, context);
}

void InteractiveCommandBase::onPostStepEndNotification(Kr::ITransactionStepCacher::CacheContext)
{
    // The end of a step always records the inputs as they stand at its end.
    addInputCaches(Kr::ITransactionStepCacher::eStepEnd, Kr::ITransactionStepCacher::eStepEnd);
}

void InteractiveCommandBase::captureMidStepCache(Kr::ITransactionStepCacher::CacheContext context)
{
    auto* cacher = Kr::queryInterface<Kr::ITransactionStepCacher>(this);
    if (!cacher || !transaction())
        return;
    const CapturedStep step(*this);
    for (auto& cache : cacher->cacheStep(context))
        step.add(context, std::move(cache));
}

void InteractiveCommandBase::onSuspend()
{
    if (isExecutionBehavior(CommandContext::eBehaviorFlag128))
        recordSuspensionForNesting();
}

void InteractiveCommandBase::onStackedWhileSuspended(CommandBase*)
{
    // A command that works in this one's transaction, stacked on it while its manager has it
    // suspended, finds no suspension to make: what the resumption compares with is recorded now,
    // before that command works, as a suspension made for it records it.
    if (isExecutionBehavior(CommandContext::eBehaviorFlag128))
        recordSuspensionForNesting();
}

void InteractiveCommandBase::recordSuspensionForNesting()
{
    if (std::exchange(m_suspensionRecorded, true))
        return;
    if (Kr::Transaction* commandTransaction = getCommandTransaction())
        m_transactionToUndoAtSuspend = commandTransaction->transactionToUndo(false, true);
    // Above committed steps the command transaction has them to undo, and its step has not: each is
    // compared with itself as the command comes back.
    Kr::Transaction* step = transaction();
    m_stepAtSuspend = transactionSerial();
    m_stepToUndoAtSuspend = step ? step->transactionToUndo(false, true) : nullptr;
    if (isStepCommitBehavior(eStepCommitNoInputCaches) || isStepCommitBehavior(eStepCommitAndRestart))
        return;
    askInputCaches(Kr::ITransactionStepCacher::eStepBegin, [this](std::shared_ptr<Kr::TransactionStepUserCache> cache) {
        m_suspensionCaches.push_back(std::move(cache));
    });
}

void InteractiveCommandBase::onResume()
{
    m_suspensionRecorded = false;
    if (!isExecutionBehavior(CommandContext::eBehaviorFlag128))
        return;
    // Whatever path this takes, the caches belong to this suspension only.
    std::vector<std::shared_ptr<Kr::TransactionStepUserCache>> caches = std::move(m_suspensionCaches);
    m_suspensionCaches.clear();
    if (!isStepCommitBehavior(eStepCommitNoInputCaches) && !isStepCommitBehavior(eStepCommitAndRestart)) {
        Kr::Transaction* current = transaction();
        Kr::Transaction* toUndo = current ? current->transactionToUndo(false, true) : nullptr;
        // The step that the suspension found is compared with what it had then, and so is the command
        // transaction; a step begun since, as a suspension that closes its step begins one, had
        // nothing then.
        const Kr::Transaction* before = transactionSerial() == m_stepAtSuspend ? m_stepToUndoAtSuspend
                                      : current == getCommandTransaction()     ? m_transactionToUndoAtSuspend
                                                                               : nullptr;
        if (current && toUndo != before) {
            current->clearStepCache();
            for (auto& cache : caches)
                current->addStepCache(Kr::ITransactionStepCacher::eStepBegin, std::move(cache));
            addInputCaches(Kr::ITransactionStepCacher::eStepEnd, Kr::ITransactionStepCacher::eStepEnd);
        }
    }
    m_transactionToUndoAtSuspend = nullptr;
    m_stepAtSuspend = 0;
    m_stepToUndoAtSuspend = nullptr;
    commandContext()->executionBehavior(CommandContext::eNoExecutionBehavior);
    if (isStepCommitBehavior(eStepCommitAndRestart))
        commitCommandAndRestart();
}

// Validity and selection.

bool InteractiveCommandBase::onAreInputsValidForCommit()
{
    if (m_inputSet && !CommandInputAccess::get().valid(m_inputSet))
        return false;
    return StackingCommand::onAreInputsValidForCommit();
}

CommandSelectionState* InteractiveCommandBase::makeSelectionState()
{
    SelectionMgr* manager = selectionManager();
    if (!manager)
        return nullptr;
    auto* state = new InteractiveCommandSelectionState(manager);
    state->initFilters();
    return state;
}

// Life cycle.

void InteractiveCommandBase::onPreBegin()
{
    // A suspension before the begin is ended by the begin, not by an `onResume`: what it recorded of
    // the inputs and the transactions is not for the step of a later resumption.
    m_suspensionCaches.clear();
    m_suspensionRecorded = false;
    m_transactionToUndoAtSuspend = nullptr;
    m_stepAtSuspend = 0;
    m_stepToUndoAtSuspend = nullptr;
    CommandDefinition* definition = commandDefinition();
    const std::string id = definition ? Kr::ToHString(definition->id()) : std::string();
    m_problemReportContext.reset();
    m_problemReportContext = std::make_unique<ProblemReportContext>(
        createStackFrame(id, "InteractiveCommand", Kr::SourceLocation::current(), 0));
    if (!m_inputSet)
        return;
    const Call call(*this);
    const CommandInputAccess& access = CommandInputAccess::get();
    access.begin(m_inputSet);
    // A command stacked from the pre-begin notice has suspended this one while its inputs had not
    // begun, and their begin has opened them: they are suspended with the command.
    if (call.lives() && m_inputSet && isSuspended() && commandType() == eOrdinary)
        access.suspend(m_inputSet);
}

void InteractiveCommandBase::onPreSuspend()
{
    // The user leaves the command, perhaps in the middle of a drag, and the next handle taken may
    // be another command's: one handle of the whole library at a time is active.
    CommandHandleAccess::get().releaseActiveHandle(this);
    if (m_inputSet && commandType() == eOrdinary)
        CommandInputAccess::get().suspend(m_inputSet);
}

void InteractiveCommandBase::onPreResume()
{
    if (m_inputSet && commandType() == eOrdinary)
        CommandInputAccess::get().resume(m_inputSet);
}

void InteractiveCommandBase::onPreCommandEndNotification(bool committing)
{
    if (!m_inputSet || commitAndRestartInProgress())
        return;
    // Ending an input ends its handles, whose listeners may destroy other inputs or end the command.
    const CommandInputAccess& access = CommandInputAccess::get();
    access.tellInputs(m_inputSet, [&access, committing](CommandInputBase* input) {
        access.preCommandEndNotification(input, committing);
    });
}

void InteractiveCommandBase::onPostEnd()
{
    m_problemReportContext.reset();
    if (m_inputSet)
        CommandInputAccess::get().end(m_inputSet);
}

// Description.

std::wstring InteractiveCommandBase::onToDetailedString(bool verbose) const
{
    std::wstring text = toString() + kLineBreak;
    if (repeatable())
        text += L" + Repeatable";
    if (isSequentialInputEnabled())
        text += L" + EnableSequentialInput";
    if (isCyclicSequentialInputEnabled())
        text += L" + EnableCyclicSequentialInput";
    text += kLineBreak;
    if (!m_inputSet)
        return text;
    text += L"Inputs";
    text += kLineBreak;
    const CommandInputAccess& access = CommandInputAccess::get();
    int number = 1;
    for (CommandInputBase* input : access.inputs(m_inputSet)) {
        text += detailedStringGather(input, number++);
        if (!verbose || !CommandHandleAccess::get().hasHandle(input))
            continue;
        for (CommandInputBase* child : access.childCommandInputs(input, true))
            text += detailedStringGather(child, number++);
    }
    return text;
}

std::wstring InteractiveCommandBase::detailedStringGather(CommandInputBase* input, int index) const
{
    std::wstring text = toString() + L"  (" + std::to_wstring(index) + L") ";
    if (!input)
        return text + kLineBreak;
    const CommandInputAccess& access = CommandInputAccess::get();
    text += access.toString(input) + kLineBreak + L"    Interfaces: ";
    const Kr::Object* object = access.asObject(input);
    if (Kr::UniqueString* own = object->getInterfaceId())
        text += Kr::ToIString(own->c_str()) + L" ";
    Kr::InterfaceList interfaces;
    object->getInterfaces(interfaces);
    for (const Kr::UniqueString* id : interfaces)
        if (id)
            text += Kr::ToIString(id->c_str()) + L" ";
    text += kLineBreak;
    text += L"      ";
    text += kLineBreak;
    return text;
}

namespace InteractiveCommandBaseUtil {

InteractiveCommandBase* activeInteractiveCommand()
{
    CommandMgr* manager = CommandMgr::getActiveCommandManager(-1);
    return manager ? interactiveCommand(manager->activeCommand()) : nullptr;
}

InteractiveCommandBase* interactiveCommand(CommandBase* command)
{
    return Kr::queryInterface<InteractiveCommandBase>(command);
}

} // namespace InteractiveCommandBaseUtil

} // namespace Kv
