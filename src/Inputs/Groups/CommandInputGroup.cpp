#include "Inputs/Groups/CommandInputGroup.h"

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Foundation/Text/Strings.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/Groups/GroupMoreCommand.h"
#include "Inputs/Groups/GroupTranscriptTriggers.h"

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandInputGroup);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::GroupStart);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::GroupEnd);

namespace Kv {

namespace {

constexpr std::wstring_view kQuoteEscape = L"#QUO";
constexpr std::wstring_view kLineBreakEscape = L"#NLN";

bool has(CommandInputGroup::EGroupBehaviour behaviour, CommandInputGroup::EGroupBehaviour bit)
{
    return (behaviour & bit) != 0;
}

std::wstring escaped(const std::wstring& field)
{
    std::wstring text = field;
    boost::algorithm::replace_all(text, L"\"", kQuoteEscape);
    boost::algorithm::replace_all(text, L"\n", kLineBreakEscape);
    return text;
}

std::wstring oneOrZero(bool value)
{
    return value ? L"1" : L"0";
}

template <class Trigger, class Event>
void recordAndFire(CommandInputGroup* group, const std::wstring& commandId, const std::wstring& commandText)
{
    Event event(group, commandId, commandText);
    // The line comes first, so that lines the command writes while it reacts follow it.
    if (Kr::TranscriptMgr::get().recording()) {
        Trigger trigger(event);
        trigger.writeTranscriptEntry();
    }
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

} // namespace

std::wstring groupLineFields(const std::wstring& key, const std::wstring& commandId, const std::wstring& commandText)
{
    const std::wstring fields[] = {escaped(key), escaped(commandId), escaped(commandText)};
    std::wstring line;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        bool nonEmptyFollows = false;
        for (std::size_t j = i + 1; j < std::size(fields); ++j)
            nonEmptyFollows = nonEmptyFollows || !fields[j].empty();
        if (i > 0)
            line += L" ";
        line += fields[i].empty() && nonEmptyFollows ? Kr::Strings::quote(fields[i])
                                                     : Kr::Strings::quoteForSpace(fields[i]);
    }
    return line;
}

std::wstring unescapeGroupLineField(const std::wstring& field)
{
    std::wstring text = Kr::Strings::unquote(field);
    boost::algorithm::replace_all(text, kLineBreakEscape, L"\n");
    boost::algorithm::replace_all(text, kQuoteEscape, L"\"");
    return text;
}

// ---------------------------------------------------------------------------------------------

CommandInputGroup::CommandInputGroup(CommandInputSet* set, std::uint8_t id, Info* info, EGroupBehaviour behaviour,
                                     EGroupCategory category)
    : CommandInputGroupBase(set, id, info)
    , m_groupExpandable(category != eSubgroupCategory, this)
    , m_groupSelectable(category == eAnyCategory || has(behaviour, eGroupSelectable), this)
    , m_isGroupSelected(has(behaviour, eGroupSelected), this)
    , m_isGroupCollapsed(!has(behaviour, eGroupSelected), this)
    , m_enableGroupSelectable(true, this)
    , m_enableGroupItems(has(behaviour, eGroupItemsEnabled) || has(behaviour, eGroupSelected), this)
    , m_highlightGroupLabel(false, this)
    , m_behaviour(behaviour)
    , m_category(category)
{
    readOnly(true);
    CommandInput<int>::initialize(m_isGroupSelected ? eCheckedBit : 0);
    queueCompanionCreation<CommandInputGroup>();
}

CommandInputGroup::~CommandInputGroup() = default;

CommandInputGroup* CommandInputGroup::makeGroup(CommandInputSet* set, std::uint8_t id, Info* info,
                                                EGroupBehaviour behaviour)
{
    auto* group = new CommandInputGroup(set, id, info, behaviour, eGroupCategory);
    return group->postCreation() ? group : nullptr;
}

CommandInputGroup* CommandInputGroup::makeSubgroup(CommandInputSet* set, std::uint8_t id, Info* info,
                                                   EGroupBehaviour behaviour)
{
    auto* group = new CommandInputGroup(set, id, info, behaviour, eSubgroupCategory);
    if (!group->postCreation())
        return nullptr;
    addGroupItem(group, false, -1);
    return group;
}

Kr::UniqueString* CommandInputGroup::factoryId() const
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("crva::core::GroupCommandInput");
    return id;
}

void CommandInputGroup::contextValueChanged(EGroupValueChange context, bool on)
{
    const auto withBit = [&](int bit) { return on ? (value() | bit) : (value() & ~bit); };
    switch (context) {
    case eExpandArrow: {
        const int next = withBit(eExpandedBit);
        if (next == value())
            return;
        m_changeContext = eExpandArrow;
        applyHeaderValue(next, false);
        break;
    }
    case eCheckBox: {
        m_changeContext = eCheckBox;
        const int next = withBit(eCheckedBit);
        const bool flagChanged = m_isGroupSelected != on;
        m_isGroupSelected.set(on);
        applyHeaderValue(next, flagChanged);
        break;
    }
    case eCollapseArrow: {
        m_changeContext = eCollapseArrow;
        const int next = withBit(eCollapsedBit);
        const bool flagChanged = m_isGroupCollapsed != on;
        m_isGroupCollapsed.set(on);
        applyHeaderValue(next, flagChanged);
        break;
    }
    }
}

void CommandInputGroup::isGroupSelected(bool value)
{
    if (m_isGroupSelected != value)
        contextValueChanged(eCheckBox, value);
}

void CommandInputGroup::applyHeaderValue(int newValue, bool flagChanged)
{
    // The expand and collapse bits start at 0 whatever the flags say, so a flag that changes is a
    // change too: otherwise a click that only brings the flag in line would go unheard.
    CommandInput<int>::value(newValue, flagChanged);
}

void CommandInputGroup::behaviourValueChanged(EGroupBehaviour which, bool on)
{
    if (which == eGroupSelected)
        groupExpandable(on);
    else if (which == eGroupSelectable)
        groupSelectable(on);
}

void CommandInputGroup::setGroupHeaderEditValidator(std::function<bool(const std::wstring&)> validator)
{
    m_headerEditValidator = std::move(validator);
}

bool CommandInputGroup::validateGroupHeaderEdit(const std::wstring& text) const
{
    return !m_headerEditValidator || m_headerEditValidator(text);
}

void CommandInputGroup::setGroupButtons(const std::vector<GroupButtonInfo>& buttons, bool notify)
{
    if (&buttons != &m_buttons)
        m_buttons = buttons;
    if (notify)
        groupButtonsNotification->notify(true);
}

void CommandInputGroup::addToolbarButtonTexts(std::initializer_list<std::wstring> texts)
{
    for (const std::wstring& text : texts)
        if (!text.empty()
            && std::find(m_toolbarButtonTexts.begin(), m_toolbarButtonTexts.end(), text) == m_toolbarButtonTexts.end())
            m_toolbarButtonTexts.push_back(text);
}

void CommandInputGroup::getGroupButtons(std::vector<GroupButtonInfo>& buttons) const
{
    buttons = m_buttons;
}

void CommandInputGroup::populateMoreCommands(GroupMoreCommand& root)
{
    CommandInputQueryGroupMoreCommandEvent event(this, root);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void CommandInputGroup::notifyGroupButtonCommandTriggered(const std::wstring& commandId,
                                                          const std::wstring& commandText)
{
    recordAndFire<TranscriptGroupButtonCommandTriggeredEventTrigger, CommandInputQueryGroupButtonCommandEvent>(
        this, commandId, commandText);
}

void CommandInputGroup::notifyMoreCommandTriggered(const std::wstring& commandId, const std::wstring& commandText)
{
    recordAndFire<TranscriptGroupMoreTriggeredEventTrigger, CommandInputTriggerGroupMoreCommandEvent>(this, commandId,
                                                                                                      commandText);
}

void CommandInputGroup::onCreateTranscriptEntry(std::wstring& entry)
{
    const auto line = [&](const wchar_t* part, bool state) {
        return L"Commands.SetGroup \"" + escaped(key()) + L"\" \"" + part + L"\" " + oneOrZero(state);
    };
    if (m_changeContext == eCheckBox)
        entry = line(L"GroupCheckBox", m_isGroupSelected);
    else if (m_changeContext == eCollapseArrow)
        entry = line(L"GroupArrow", m_isGroupCollapsed);
}

void CommandInputGroup::savePresetValues(CommandPresetValueList& values) const
{
    if (!storeWithPresets())
        return;
    for (auto& [name, stored] : values)
        if (name == L"value") {
            stored = static_cast<bool>(m_isGroupSelected);
            return;
        }
    values.emplace_back(L"value", static_cast<bool>(m_isGroupSelected));
}

void CommandInputGroup::loadPresetValues(int schemaVersion, const CommandPresetValueList& values)
{
    if (schemaVersion != 0)
        return;
    for (const auto& [name, stored] : values)
        if (name == L"value") {
            // Through the check box, so that the value's bit and the command follow the flag.
            if (const bool* selected = std::get_if<bool>(&stored))
                isGroupSelected(*selected);
            return;
        }
}

// ---------------------------------------------------------------------------------------------

GroupStart::GroupStart(CommandInputSet* set, Info* info, std::uint8_t id, bool startValue)
    : CommandInput<bool>(set, id, info)
{
    initialize(true);
    selectionDependant(false);
    value(startValue);
    queueCompanionCreation<GroupStart>();
}

GroupStart::~GroupStart()
{
    // Its companions go first, while the group's start is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

GroupStart* GroupStart::make(CommandInputSet* set, Info* info, std::uint8_t id, bool startValue)
{
    auto* input = new GroupStart(set, info, id, startValue);
    return input->postCreation() ? input : nullptr;
}

void GroupStart::onCreateTranscriptEntry(std::wstring& entry)
{
    entry = L"Commands.SetGroupStart \"" + escaped(key()) + L"\" " + oneOrZero(value()) + L" ";
}

namespace {

Info* sharedGroupEndInfo()
{
    static Info info(L"groupEnd", L"", static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

} // namespace

GroupEnd::GroupEnd(CommandInputSet* set, Info* info, std::uint8_t id)
    : CommandInput<bool>(set, id, info ? info : sharedGroupEndInfo())
{
    queueCompanionCreation<GroupEnd>();
}

GroupEnd::~GroupEnd()
{
    // Its companions go first, while the group's end is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

GroupEnd* GroupEnd::make(CommandInputSet* set, Info* info, std::uint8_t id)
{
    auto* input = new GroupEnd(set, info, id);
    return input->postCreation() ? input : nullptr;
}

void GroupEnd::onCreateTranscriptEntry(std::wstring& entry)
{
    entry = L"Commands.SetGroupEnd \"" + escaped(key()) + L"\" " + oneOrZero(value()) + L" ";
}

// ---------------------------------------------------------------------------------------------

TranscriptGroupButtonCommandTriggeredEventTrigger::TranscriptGroupButtonCommandTriggeredEventTrigger(
    const CommandInputQueryGroupButtonCommandEvent& event)
    : Kr::TranscriptTrigger(true)
    , m_event(event)
{
}

TranscriptGroupButtonCommandTriggeredEventTrigger::~TranscriptGroupButtonCommandTriggeredEventTrigger() = default;

void TranscriptGroupButtonCommandTriggeredEventTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    const CommandInputBase* input = m_event.commandInput();
    entry = L"Commands.CommandInputQueryGroupButtonCommandEvent "
          + groupLineFields(input ? input->key() : std::wstring(), m_event.commandId(), m_event.commandText());
}

TranscriptGroupMoreTriggeredEventTrigger::TranscriptGroupMoreTriggeredEventTrigger(
    const CommandInputTriggerGroupMoreCommandEvent& event)
    : Kr::TranscriptTrigger(true)
    , m_event(event)
{
}

TranscriptGroupMoreTriggeredEventTrigger::~TranscriptGroupMoreTriggeredEventTrigger() = default;

void TranscriptGroupMoreTriggeredEventTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    const CommandInputBase* input = m_event.commandInput();
    entry = L"Commands.CommandInputTriggerGroupMoreCommandEvent "
          + groupLineFields(input ? input->key() : std::wstring(), m_event.commandId(), m_event.commandText());
}

} // namespace Kv
