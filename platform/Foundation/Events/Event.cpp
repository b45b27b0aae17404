/*
 * Supplies the answers an event gives when its class overrides nothing.
 */
#include "Foundation/Events/Event.h"

#include "Foundation/TextConversion.h"

namespace Kr {

Event::~Event() = default;

bool Event::isValid() const
{
    return true;
}

std::wstring Event::onToString() const
{
    // The timing is written as its number: Before gives "timing=1".
    return ToIString(getInterfaceId()->name()) + L" timing=" + std::to_wstring(static_cast<int>(m_timing));
}

EventFilter Event::onFilter() const
{
    return {};
}

std::wstring Event::onCreateTranscriptEntry() const
{
    return {};
}

} // namespace Kr
