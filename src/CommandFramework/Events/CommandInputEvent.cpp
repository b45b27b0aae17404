#include "CommandFramework/Events/CommandInputEvent.h"

#include "CommandFramework/Interactive/CommandInputAccess.h"
#include "Common/Lifetime.h"
#include "Foundation/Events/Deliver.h"
#include "Foundation/OS/OS.h"
#include "Model/Transactions/Transaction.h"

namespace Kv {

CommandInputEvent::CommandInputEvent(const CommandInputBase* input)
    : Kr::Event(Default, false)
    , m_commandInput(input)
{
}

CommandInputEvent::~CommandInputEvent() = default;

CommandInputEvent* CommandInputEvent::clone() const
{
    return new CommandInputEvent(*this);
}

bool CommandInputEvent::isCommandInputDestroyed() const
{
    return m_commandInputDestroyed || (m_commandInput && CommandInputAccess::get().waitsToBeFreed(m_commandInput));
}

void CommandInputEvent::markCommandInputDestroyed()
{
    m_commandInputDestroyed = true;
    m_commandInput = nullptr;
}

Kr::EventFilter CommandInputEvent::onFilter() const
{
    return m_commandInput ? Kr::ObjectEventFilter::make(CommandInputAccess::get().asObject(m_commandInput))
                          : Kr::EventFilter();
}

CommandInputEventSite::~CommandInputEventSite() = default;

CommandInputEventSource::CommandInputEventSource()
    : Kr::EventSource(L"CommandInputEventSource", false)
{
}

CommandInputEventSource::~CommandInputEventSource() = default;

CommandInputEventSource& CommandInputEventSource::get()
{
    static CommandInputEventSource source;
    return source;
}

bool CommandInputEventSource::subscribe(CommandInputEventSite* site)
{
    return Kr::EventSource::subscribe(site, {}, true);
}

bool CommandInputEventSource::subscribe(CommandInputEventSite* site, const CommandInputBase* input)
{
    return Kr::EventSource::subscribe(site, Kr::ObjectEventFilter::make(CommandInputAccess::get().asObject(input)),
                                      true);
}

bool CommandInputEventSource::unsubscribe(CommandInputEventSite* site)
{
    return Kr::EventSource::unsubscribe(site);
}

bool CommandInputEventSource::unsubscribe(CommandInputEventSite* site, const CommandInputBase* input)
{
    return Kr::EventSource::unsubscribe(site, Kr::ObjectEventFilter::make(CommandInputAccess::get().asObject(input)));
}

void CommandInputEventSource::fireCommandInputEvent(CommandInputEvent* event)
{
    // A destroyed input tells nothing more.
    if (event->isCommandInputDestroyed()) {
        event->markCommandInputDestroyed();
        return;
    }
    // While an input puts back a cached transaction step, what it does is the step's past, which
    // its listeners have heard already.
    if (const CommandInputBase* input = event->commandInput())
        if (const auto* cacher =
                Kr::queryInterface<Kr::ITransactionStepCacher>(CommandInputAccess::get().asObject(input)))
            if (cacher->isRestoringCache())
                return;
    // A site may destroy the input: it stays until every site was told, so that those told after it
    // find the input destroyed rather than freed. The keep belongs to the thread the input lives on.
    const Lifetime::MaybeCall kept(
        Kr::OS::platformIsUIThread() ? CommandInputAccess::get().lifetime(event->commandInput()) : nullptr);
    Kr::deliver(*this, &CommandInputEventSite::onCommandInputEvent, event);
}

void CommandInputEventSource::firePreDelete(CommandInputEvent* event)
{
    // A site that throws keeps no later one from hearing the goodbye, and so from letting go.
    Kr::deliverToEach(*this, &CommandInputEventSite::onPreDeleteCommandInput, event);
}

} // namespace Kv
