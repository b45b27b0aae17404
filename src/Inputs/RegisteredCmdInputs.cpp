/*
 * Keeps one shared list of command inputs current from input-set events and finds an input in it
 * by key. The static pointer is weak, so the list lives as long as a caller keeps what `make`
 * returned; after that `cmdInput` answers null until `make` builds and subscribes a new one.
 */
#include "Inputs/RegisteredCmdInputs.h"

#include "Inputs/CommandInputBase.h"

#include <algorithm>

namespace Kv {

std::weak_ptr<RegisteredCmdInputs> RegisteredCmdInputs::s_pOneAndOnly;

RegisteredCmdInputs::~RegisteredCmdInputs() = default;

std::shared_ptr<RegisteredCmdInputs> RegisteredCmdInputs::make()
{
    if (auto live = s_pOneAndOnly.lock())
        return live;
    std::shared_ptr<RegisteredCmdInputs> made(new RegisteredCmdInputs());
    CommandInputSetEventSource::get().subscribe(made.get());
    s_pOneAndOnly = made;
    return made;
}

CommandInputBase* RegisteredCmdInputs::cmdInput(const std::wstring& key)
{
    const auto live = s_pOneAndOnly.lock();
    if (!live)
        return nullptr;
    // An input without an Info has no key to match.
    const auto it = std::find_if(live->m_inputs.begin(), live->m_inputs.end(), [&key](const CommandInputBase* input) {
        return input->info() && input->key() == key;
    });
    return it == live->m_inputs.end() ? nullptr : *it;
}

void RegisteredCmdInputs::onCommandInputSetEvent(CommandInputSetEvent* event)
{
    if (!event)
        return;
    // An input added twice is listed twice, yet one removal erases both entries, so no pointer to
    // it stays behind.
    if (event->type == CommandInputSetEvent::eInputAdded && event->commandInput)
        m_inputs.push_back(event->commandInput);
    else if (event->type == CommandInputSetEvent::eInputRemoved)
        std::erase(m_inputs, event->commandInput);
}

} // namespace Kv
