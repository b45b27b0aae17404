#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/Groups/CommandInputGroupBase.h"
#include "Inputs/Groups/GroupButtonInfo.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Kv {

class CommandInputGroup;
class GroupMoreCommand;
class TableCIWrapper;

using CompanionClassFactoryForCommandInputGroup = CompanionClassFactoryFor<CommandInputGroup>;

/// A collapsible group of a command dialog, with a header that may hold a check box, an expand
/// arrow, buttons and a "more" menu. The header state travels in the integer value, so that a
/// header interaction is a value change like any other: bracketed, evented and recorded. The value's
/// check bit and `isGroupSelected` always agree, from construction on, however the box changes.
/// The group is read-only: what its arrows record is a reaction that a replay skips, while the
/// check box, which changes what the command makes, records a line that replays.
class KV_API CommandInputGroup : public CommandInputGroupBase {
    KR_INTERFACE(Kv::CommandInputGroup, CommandInputGroupBase)

public:
    /// Bits of the behaviour given at construction.
    enum EGroupBehaviour : std::uint32_t {
        eGroupSelected = 1,
        eGroupSelectable = 2,
        eGroupTableWrapper = 4,
        eGroupItemsEnabled = 16,
    };
    enum EGroupCategory : std::uint32_t { eAnyCategory = 0, eGroupCategory = 1, eSubgroupCategory = 2 };
    /// What a header interaction touched.
    enum EGroupValueChange : std::uint32_t { eExpandArrow = 0, eCheckBox = 1, eCollapseArrow = 2 };
    enum EGroupHeaderEditMode : std::uint32_t { eNoHeaderEdit = 0 };
    /// Bits of the value.
    enum EGroupValueBits : int { eExpandedBit = 1, eCheckedBit = 2, eCollapsedBit = 4 };

    /// A group at the top level of the set.
    static CommandInputGroup* makeGroup(CommandInputSet* set, std::uint8_t id, Info* info, EGroupBehaviour behaviour);
    /// A subgroup appended to this group.
    CommandInputGroup* makeSubgroup(CommandInputSet* set, std::uint8_t id, Info* info, EGroupBehaviour behaviour);

    /// The user interface reports a header interaction.
    void contextValueChanged(EGroupValueChange context, bool on);
    /// 1 sets `groupExpandable`, 2 `groupSelectable`; other values do nothing.
    void behaviourValueChanged(EGroupBehaviour which, bool on);

    bool groupExpandable() const { return m_groupExpandable; }
    void groupExpandable(bool value) { m_groupExpandable.change(value); }
    bool groupSelectable() const { return m_groupSelectable; }
    void groupSelectable(bool value) { m_groupSelectable.change(value); }
    bool isGroupSelected() const { return m_isGroupSelected; }
    /// A change ticks or clears the check box as a header interaction does; an equal value does
    /// nothing.
    void isGroupSelected(bool value);
    bool isGroupCollapsed() const { return m_isGroupCollapsed; }
    void isGroupCollapsed(bool value) { m_isGroupCollapsed.change(value); }
    bool enableGroupSelectable() const { return m_enableGroupSelectable; }
    void enableGroupSelectable(bool value) { m_enableGroupSelectable.change(value); }
    bool enableGroupItems() const { return m_enableGroupItems; }
    void enableGroupItems(bool value) { m_enableGroupItems.change(value); }
    bool highlightGroupLabel() const { return m_highlightGroupLabel; }
    /// Notifies once with the given value, also when it does not change.
    void highlightGroupLabel(bool value) { m_highlightGroupLabel.set(value); }

    const std::shared_ptr<Notification<bool>>& groupExpandableNotification() const
    {
        return m_groupExpandable.notification();
    }
    const std::shared_ptr<Notification<bool>>& groupSelectableNotification() const
    {
        return m_groupSelectable.notification();
    }
    const std::shared_ptr<Notification<bool>>& isGroupSelectedNotification() const
    {
        return m_isGroupSelected.notification();
    }
    const std::shared_ptr<Notification<bool>>& isGroupCollapsedNotification() const
    {
        return m_isGroupCollapsed.notification();
    }
    const std::shared_ptr<Notification<bool>>& enableGroupSelectableNotification() const
    {
        return m_enableGroupSelectable.notification();
    }
    const std::shared_ptr<Notification<bool>>& enableGroupItemsNotification() const
    {
        return m_enableGroupItems.notification();
    }
    const std::shared_ptr<Notification<bool>>& highlightGroupLabelNotification() const
    {
        return m_highlightGroupLabel.notification();
    }

    bool isGroupExpanded() const { return (value() & eExpandedBit) != 0; }
    bool isChangeContext(EGroupValueChange context) const { return m_changeContext == context; }
    EGroupValueChange changeContext() const { return m_changeContext; }
    bool isSubGroup() const { return m_category == eSubgroupCategory; }
    EGroupBehaviour groupBehavior() const { return m_behaviour; }
    EGroupHeaderEditMode groupHeaderEditMode() const { return m_headerEditMode; }
    void groupHeaderEditMode(EGroupHeaderEditMode mode) { m_headerEditMode = mode; }

    void setGroupHeaderEditValidator(std::function<bool(const std::wstring&)> validator);
    bool hasGroupHeaderEditValidator() const { return static_cast<bool>(m_headerEditValidator); }
    /// True without a validator.
    bool validateGroupHeaderEdit(const std::wstring& text) const;

    /// Replaces the buttons; with `notify`, fires `groupButtonsNotification` with true.
    void setGroupButtons(const std::vector<GroupButtonInfo>& buttons, bool notify);
    void getGroupButtons(std::vector<GroupButtonInfo>& buttons) const;
    /// The texts of the buttons that the group's UI data has added to its toolbar, in the order
    /// they came, kept for the group's life: what the toolbar offers a user to press, which a
    /// replayed press is judged by as the header buttons are.
    const std::vector<std::wstring>& toolbarButtonTexts() const { return m_toolbarButtonTexts; }
    /// Called by the UI data for each button it adds to the toolbar.
    void addToolbarButtonTexts(std::initializer_list<std::wstring> texts);
    /// Asks the command, through an input event, to fill the tree below `root`.
    void populateMoreCommands(GroupMoreCommand& root);
    /// The user pressed a header button: records the press, then fires the event.
    void notifyGroupButtonCommandTriggered(const std::wstring& commandId, const std::wstring& commandText);
    /// The user chose a "more" entry: records the choice, then fires the event.
    void notifyMoreCommandTriggered(const std::wstring& commandId, const std::wstring& commandText);

    void savePresetValues(CommandPresetValueList& values) const override;
    void loadPresetValues(int schemaVersion, const CommandPresetValueList& values) override;
    Kr::UniqueString* factoryId() const override;

    NotificationField<bool> groupButtonsNotification;
    /// Fired by the table wrapper with itself on the group it creates; never by the group.
    NotificationField<TableCIWrapper*> tableWrapperNotification;

protected:
    CommandInputGroup(CommandInputSet* set, std::uint8_t id, Info* info, EGroupBehaviour behaviour,
                      EGroupCategory category);
    ~CommandInputGroup() override;

    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring& entry) override;
    bool onReactionLine() const override { return m_changeContext != eCheckBox; }

private:
    /// Runs the value change of a header interaction through the input's bracket.
    void applyHeaderValue(int newValue, bool flagChanged);

    NotifiedValue<bool> m_groupExpandable;
    NotifiedValue<bool> m_groupSelectable;
    NotifiedValue<bool> m_isGroupSelected;
    NotifiedValue<bool> m_isGroupCollapsed;
    NotifiedValue<bool> m_enableGroupSelectable;
    NotifiedValue<bool> m_enableGroupItems;
    NotifiedValue<bool> m_highlightGroupLabel;
    std::function<bool(const std::wstring&)> m_headerEditValidator;
    std::vector<GroupButtonInfo> m_buttons;
    std::vector<std::wstring> m_toolbarButtonTexts;
    EGroupValueChange m_changeContext = eExpandArrow;
    EGroupHeaderEditMode m_headerEditMode = eNoHeaderEdit;
    EGroupBehaviour m_behaviour;
    EGroupCategory m_category;
};

class GroupStart;
class GroupEnd;
using CompanionClassFactoryForGroupStart = CompanionClassFactoryFor<GroupStart>;
using CompanionClassFactoryForGroupEnd = CompanionClassFactoryFor<GroupEnd>;

/// Opens a run of inputs in the set's order; what its value means is the user interface's.
class KV_API GroupStart : public CommandInput<bool> {
    KR_INTERFACE(Kv::GroupStart, CommandInputBase)

public:
    static GroupStart* make(CommandInputSet* set, Info* info, std::uint8_t id, bool value);

    ~GroupStart() override;

protected:
    GroupStart(CommandInputSet* set, Info* info, std::uint8_t id, bool value);
    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring& entry) override;
};

/// Closes a run of inputs. Without an Info it uses one shared Info keyed "groupEnd".
class KV_API GroupEnd : public CommandInput<bool> {
    KR_INTERFACE(Kv::GroupEnd, CommandInputBase)

public:
    static GroupEnd* make(CommandInputSet* set, Info* info, std::uint8_t id);

    ~GroupEnd() override;

protected:
    GroupEnd(CommandInputSet* set, Info* info, std::uint8_t id);
    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring& entry) override;
};

} // namespace Kv
