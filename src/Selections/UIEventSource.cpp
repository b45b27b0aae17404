#include "Selections/UIEventSource.h"

#include "Selections/SelectionCommands.h"

#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/TextConversion.h"

#include <atomic>
#include <optional>

namespace Kv {

UIEventSource::~UIEventSource() = default;

namespace {

bool showSubscribeErrors()
{
    static const bool show = Kr::GeneralOptionGroup::get()->showSubscribeErrors();
    return show;
}

std::atomic<int> s_definitionSubscriptions{0};

} // namespace

bool UIEventSource::subscribe(Kr::EventSite* site, bool verified)
{
    // Only a definition's own subscriptions are checked, so that other sites, which may subscribe
    // while the library loads, do not read the option before the host has set the options up.
    const auto definition = verified ? std::nullopt : SelectionCommands::get().commandDefinitionId(site);
    if (definition && showSubscribeErrors()) {
        // A definition that subscribes while it is being built is not whole yet; its handlers may
        // be called before its own class exists.
        const int count = ++s_definitionSubscriptions;
        std::string text = "**2  Should not be subscribing to [" + Kr::ToHString(id())
                         + "] when constructing a CommandDefinition [" + Kr::ToHString(*definition)
                         + "]...see note in UIEventSource::subscribe";
        if (!Kr::EventSource::oKToSubscribe())
            text += " & EventSource::subscribe";
        text += ".  count=" + std::to_string(count);
        Kr::EventSource::logSubscribeError(text, 2,
                                           "**2 Should not be subscribing when constructing a CommandDefinition");
        verified = true;
    }
    return Kr::EventSource::subscribe(site, Kr::EventFilter(), verified);
}

} // namespace Kv
