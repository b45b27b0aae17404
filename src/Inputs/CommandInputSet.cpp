#include "Inputs/CommandInputSet.h"

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/Info/Info.h"
#include "Foundation/FirstThrow.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/FreeingNotice.h"
#include "Inputs/Groups/CommandInputGroupBase.h"
#include "Inputs/InputSetPresets.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandInputSet);

namespace Kv {

namespace {

CommandInputGroupBase* asGroup(CommandInputBase* input)
{
    return Kr::queryInterface<CommandInputGroupBase>(input);
}

bool keysMatch(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towupper(static_cast<std::wint_t>(x)) == std::towupper(static_cast<std::wint_t>(y));
           });
}

/// The selection input's class is not this file's business; its interface id is.
Kr::UniqueString* selectionInputId()
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("Kv::SelectionCommandInput");
    return id;
}

CommandInputBase* findByKey(CommandInputBase* input, const std::wstring& key, bool groupsOnly)
{
    if (!input)
        return nullptr;
    if (input->info() && keysMatch(input->info()->key(), key))
        return input;
    if (CommandInputGroupBase* group = asGroup(input))
        for (int i = 0; i < group->numberOfGroupItems(); ++i)
            if (CommandInputBase* found = findByKey(group->groupItemAt(i), key, groupsOnly))
                return found;
    if (!groupsOnly) {
        std::vector<CommandInputBase*> children;
        input->childCommandInputs(children, false);
        for (CommandInputBase* child : children)
            if (CommandInputBase* found = findByKey(child, key, false))
                return found;
    }
    return nullptr;
}

} // namespace

CommandInputSet::CommandInputSet(InteractiveCommandBase* command)
    : m_command(command)
{
    queueCompanionCreation<CommandInputSet>();
}

CommandInputSet::~CommandInputSet()
{
    for (CommandInputBase* input : std::exchange(m_stillborn, {}))
        input->freeStillborn();
}

CommandInputSet* CommandInputSet::make(InteractiveCommandBase* command)
{
    auto* set = new CommandInputSet(command);
    // A companion told of the new set may destroy it. The command's making keeps it, to be found
    // destroyed, until the making returns; a set that nothing keeps is freed here.
    const bool kept = command && command->keepWhileMakingInputs(*set);
    bool lives = false;
    {
        const Call making(*set);
        set->postCreation();
        if (making.lives())
            set->m_presetsAdaptor = InputSetPresets::get().adaptorFor(command, set);
        lives = making.lives();
    }
    return lives || kept ? set : nullptr;
}

void CommandInputSet::destroy()
{
    retire();
}

bool CommandInputSet::onRetire(bool)
{
    m_releasing = true;
    const std::vector<CommandInputBase*> topLevel(m_inputs.begin(), m_inputs.end());
    m_pendingDestroy.reserve(topLevel.size());
    for (CommandInputBase* input : topLevel)
        m_pendingDestroy.emplace_back(input, true);
    std::sort(m_pendingDestroy.begin(), m_pendingDestroy.end(),
              [](const auto& a, const auto& b) { return std::less<const CommandInputBase*>()(a.first, b.first); });
    // Destroying one input may remove others (a group its items); `remove` clears their marks.
    // Walking the snapshot visits each input once, rather than searching the marks for every one.
    // One whose goodbye throws keeps no later input from going; the first throw goes on after.
    Kr::FirstThrow thrown;
    for (CommandInputBase* input : topLevel) {
        bool* mark = pendingMark(input);
        if (!mark || !*mark)
            continue;
        *mark = false;
        thrown.run([input] { input->destroy(); });
    }
    m_pendingDestroy.clear();
    m_pendingDestroy.shrink_to_fit();
    m_inputs.clear();
    m_releasing = false;
    // The command goes with its set: an input still being made keeps the set past it, and says
    // goodbye then, when the command may be freed already.
    m_command = nullptr;
    thrown.rethrow();
    return true;
}

void CommandInputSet::onFreeing() noexcept
{
    tellDestroyingAsFreed(*this);
    releaseCompanions();
}

bool* CommandInputSet::pendingMark(const CommandInputBase* input)
{
    const auto found = std::lower_bound(m_pendingDestroy.begin(), m_pendingDestroy.end(), input,
                                        [](const auto& pending, const CommandInputBase* key) {
                                            return std::less<const CommandInputBase*>()(pending.first, key);
                                        });
    return found != m_pendingDestroy.end() && found->first == input ? &found->second : nullptr;
}

void CommandInputSet::add(CommandInputBase* input)
{
    m_inputs.push_back(input);
    ++m_additions;
    // The newcomer keeps the set while it is made; a listener may destroy either.
    m_inputAddedNotification->notify(input);
    if (destroyed())
        return;
    CommandInputSetEvent event(CommandInputSetEvent::eInputAdded, this, input);
    CommandInputSetEventSource::get().fireCommandInputSetEvent(&event);
}

void CommandInputSet::remove(CommandInputBase* input)
{
    // An item is reached through its own group, which it names; no other list needs searching.
    if (const auto it = std::find(m_inputs.begin(), m_inputs.end(), input); it != m_inputs.end())
        m_inputs.erase(it);
    else if (input && input->commandInputGroup())
        input->commandInputGroup()->removeGroupItem(input, false, false);
    if (bool* mark = pendingMark(input))
        *mark = false;
    // The sites that keep the input hear that it left whatever a listener of the notice throws.
    Kr::FirstThrow thrown;
    thrown.run([this, input] { m_inputRemovedNotification->notify(input); });
    CommandInputSetEvent event(CommandInputSetEvent::eInputRemoved, this, input);
    event.group = input ? input->commandInputGroup() : nullptr;
    CommandInputSetEventSource::get().fireCommandInputSetEvent(&event);
    thrown.rethrow();
}

void CommandInputSet::eraseInput(CommandInputBase* input)
{
    std::erase(m_inputs, input);
}

bool CommandInputSet::reorder(int from, int to)
{
    const int count = getInputCount();
    if (from < 0 || to < 0 || from >= count || to >= count)
        return false;
    CommandInputBase* input = m_inputs[static_cast<std::size_t>(from)];
    m_inputs.erase(m_inputs.begin() + from);
    m_inputs.insert(m_inputs.begin() + to, input);
    return true;
}

void CommandInputSet::visit(CommandInputBase* input, const std::function<void(CommandInputBase*)>& f) const
{
    if (!input || input->commandInputSet() != this)
        return;
    f(input);
    if (CommandInputGroupBase* group = asGroup(input))
        for (int i = 0; i < group->numberOfGroupItems(); ++i)
            if (CommandInputBase* item = group->groupItemAt(i))
                visit(item, f);
}

void CommandInputSet::forEachRecursively(const std::function<void(CommandInputBase*)>& f) const
{
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        visit(m_inputs[i], f);
}

void CommandInputSet::inputs(std::vector<CommandInputBase*>& out) const
{
    forEachRecursively([&out](CommandInputBase* input) { out.push_back(input); });
}

int CommandInputSet::commandInputIndex(const CommandInputBase* input) const
{
    const auto it = std::find(m_inputs.begin(), m_inputs.end(), input);
    return it == m_inputs.end() ? -1 : static_cast<int>(it - m_inputs.begin());
}

CommandInputBase* CommandInputSet::getInputMatchingKey(const std::wstring& key, bool groupsOnly) const
{
    for (CommandInputBase* input : m_inputs)
        if (CommandInputBase* found = findByKey(input, key, groupsOnly))
            return found;
    return nullptr;
}

template <class Tell>
void CommandInputSet::tellInputs(Tell tell)
{
    Kr::FirstThrow thrown;
    for (;;) {
        const std::uint64_t additions = m_additions;
        Lifetime::Walk<CommandInputBase> walk(*this);
        forEachRecursively([&walk](CommandInputBase* input) { walk.keep(input); });
        const bool setLives = walk.tell([this, &tell, &thrown](CommandInputBase* input) {
            if (input->commandInputSet() == this)
                thrown.run([&tell, input] { tell(input); });
        });
        if (!setLives || m_additions == additions)
            break;
    }
    thrown.rethrow();
}

void CommandInputSet::tellEach(const std::function<void(CommandInputBase*)>& tell)
{
    Lifetime::Walk<CommandInputBase> walk(*this);
    forEachRecursively([&walk](CommandInputBase* input) { walk.keep(input); });
    walk.tell([this, &tell](CommandInputBase* input) {
        if (input->commandInputSet() == this)
            tell(input);
    });
}

void CommandInputSet::begin()
{
    tellInputs([](CommandInputBase* input) { input->initialize(); });
}

void CommandInputSet::end()
{
    tellInputs([](CommandInputBase* input) {
        if (input->initialized())
            input->terminate();
    });
}

void CommandInputSet::suspend()
{
    tellInputs([](CommandInputBase* input) { input->suspend(); });
}

void CommandInputSet::resume()
{
    tellInputs([](CommandInputBase* input) { input->resume(); });
}

bool CommandInputSet::valid() const
{
    bool allValid = true;
    forEachRecursively([&allValid](CommandInputBase* input) {
        if (input->enabled() && !input->valid())
            allValid = false;
    });
    return allValid;
}

void CommandInputSet::validate(CommandInputBase* input)
{
    input->onValidate();
}

void CommandInputSet::onInputCompleteEvent(CommandInputBase* input)
{
    // A tool-property panel's set has no command, and so no one to choose the next input.
    if (!m_command)
        return;
    CommandInputBase* next = nullptr;
    if (!m_command->isSequentialInputEnabled()) {
        SelectionCompleteEventArg arg(input);
        m_command->onSelectionCompleteEvent(arg);
        next = arg.nextCommandInput;
        if (!next)
            return;
    } else {
        // The first eligible input in list order, not the one after the completed input: commands
        // name their own order.
        const auto proposal = std::find_if(m_inputs.begin(), m_inputs.end(), [input](const CommandInputBase* other) {
            return other != input && !other->skipForSequencing();
        });
        CommandInputBase* proposed = proposal == m_inputs.end() ? nullptr : *proposal;
        SequentialInputEventArg arg(input, proposed);
        m_command->onInputSequencingEvent(arg);
        next = arg.nextCommandInput ? arg.nextCommandInput : proposed;
        if (!next && m_command->isCyclicSequentialInputEnabled() && !m_inputs.empty())
            next = m_inputs.front();
    }
    // A listener of the disabling may destroy the next input or end the command: the next is kept
    // to be found destroyed, and its enabling does nothing then. One that throws keeps the next
    // from being enabled no more; the first throw goes on after.
    const Lifetime::MaybeCall kept(next);
    Kr::FirstThrow thrown;
    thrown.run([input] { input->disable(); });
    if (next)
        thrown.run([next] { next->enable(); });
    thrown.rethrow();
}

void CommandInputSet::onInputEnabled(CommandInputBase* input)
{
    if (m_command && (m_command->commandResumeInProgress() || m_command->commandSuspendInProgress()))
        return;
    tellInputs([input](CommandInputBase* other) {
        if (other != input && other->isSameOrDerivedFrom(selectionInputId()))
            other->disable();
    });
}

} // namespace Kv
