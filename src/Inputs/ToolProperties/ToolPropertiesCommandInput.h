#pragma once

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Common/CompanionClassFactory.h"
#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInput.h"
#include "ToolProperties/ToolProperties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kv {

class CommandInputGroup;
class CommandInputSet;
class Info;
class TableCIWrapper;
class TabCommandInput;
class ToolPropertiesCommandInput;
class ToolTipInfo;

using CompanionClassFactoryForToolPropertiesCommandInput = CompanionClassFactoryFor<ToolPropertiesCommandInput>;

/// What the owner of a tool-properties panel may supply and hear. The panel never owns it.
class KV_API IToolPropertiesAdapter {
public:
    IToolPropertiesAdapter() = default;
    IToolPropertiesAdapter(const IToolPropertiesAdapter&) = default;
    IToolPropertiesAdapter& operator=(const IToolPropertiesAdapter&) = default;
    virtual ~IToolPropertiesAdapter() = default;

    /// A descriptor for the property (or one of its action items); null lets the panel make one.
    /// The panel never deletes what comes back.
    virtual Info* getPropertyInfo(const std::wstring& id, const Kr::IToolProperty* property) = 0;
    virtual void onPropHovered(bool, const std::wstring&) {}
    virtual void onPropertyChanged(const std::wstring& id) = 0;
    virtual Info* getGroupInfo(const std::wstring&, const Kr::IToolProperty*) { return nullptr; }
    virtual std::shared_ptr<TableCIWrapper> createTableCIWrapper(CommandInputSet*, CommandInputEventSite*,
                                                                 const Kr::IToolProperty*)
    {
        return nullptr;
    }
    virtual void destroy() {}
};

/// A panel of inputs standing for a tool-property set: one input per property, laid out under
/// tabs, groups and separators, kept in step with the properties both ways. The panel lives in an
/// input set of its own (made by `make`, without a command) and is destroyed with it; its context
/// inputs live in a second set that the panel owns and replaces whenever the set's content changes.
/// A set replaced while one of its inputs reports to the panel outlives that report: it is
/// destroyed on the next idle pass, or with the panel. A context set that anyone else destroys is
/// forgotten as it goes, and the panel announces that it has no context until the next rebuild.
///
/// Every live panel is listed, so that replayed lines find panel inputs by name. Destroying the
/// panel removes every binding it made on any set and property; a panel destroyed inside one of
/// its own calls does that, and leaves the list, at once, though it is freed as the call returns.
class KV_API ToolPropertiesCommandInput : public CommandInput<double>, public CommandInputEventSite {
    KR_INTERFACE(Kv::ToolPropertiesCommandInput, CommandInputBase)

public:
    /// Null when a companion or a listener of what the panel makes closed the panel as it was made;
    /// its set then goes with it.
    static ToolPropertiesCommandInput* make(const std::wstring& name, const Kr::ToolPropertySet* set,
                                            IToolPropertiesAdapter* adapter);
    Kr::UniqueString* factoryId() const override;

    /// The live panels, in the order they were made.
    static std::vector<ToolPropertiesCommandInput*> getToolPropertyCommandInputs();

    const Kr::ToolPropertySet* getToolPropertySet() const { return m_set; }
    /// Only stores the pointer.
    void setToolPropertySet(const Kr::ToolPropertySet* set) { m_set = set; }
    std::string getToolPropertySetId() const;
    IToolPropertiesAdapter* adapter() const { return m_adapter; }

    /// The main inputs, in the order made. An input destroyed by anyone leaves its place as it says
    /// goodbye: the place holds null from then on, so that a walk over the list, or one that asks
    /// for it again on the way, is never shifted by what it or a listener destroys. Whoever reads
    /// the list skips null. One only taken out of its set stays.
    std::vector<CommandInputBase*>& toolPropertiesCommandInputs() { return m_toolPropertyInputs; }
    bool removeToolPropertyCommandInputFromVec(CommandInputBase* input);
    /// The context inputs first, then the inputs of the main rows and later tables.
    std::vector<CommandInputBase*> getAllToolPropertyCommandInputs() const;
    /// The input whose key equals the name, ignoring case; for a table also its group and cells.
    const CommandInputBase* getPanelInput(const std::wstring& name) const;

    CommandInputSet* contextCommandInputSet() const { return m_contextInputSet; }
    CommandInputSet* panelInputSet() const { return m_panelInputSet; }
    void resetInputs(CommandInputSet* set) { m_panelInputSet.set(set); }
    bool isVisible() const { return m_visible; }
    /// Notifies also when unchanged.
    void setVisible(bool value) { m_visible.set(value); }
    bool collapsed() const { return m_collapsed; }
    void toggleCollapse(bool value) { m_collapsed.set(value); }
    std::wstring getFooterButtonText() const { return m_footerButtonText; }
    /// Each subscriber hears the text twice.
    void setFooterButtonText(const std::wstring& text);
    bool validatePanelVisibilityForAutomation() const { return m_validateVisibility; }
    void setPanelVisibilityForAutomation(bool value) { m_validateVisibility = value; }
    void setPropertiesWithoutTranscriptEntry(const std::wstring& id) { m_withoutTranscript.push_back(id); }
    std::vector<std::pair<const Kr::IToolProperty*, std::shared_ptr<TableCIWrapper>>> getAllTableCIWrappers() const
    {
        return m_tableWrappers;
    }
    bool removeTableCIWrapperfromMap(const Kr::IToolProperty* property);
    bool getSkipPositionValue() const { return m_skipPosition; }
    void setSkipPositionValue(bool value) { m_skipPosition = value; }

    /// Expands (false) or collapses (true) a group of the main rows; other names do nothing.
    void collapseToolPropertiesGroup(const std::wstring& groupName, bool collapse);
    /// The adapter's descriptor, else a new one (marked as needing deletion) keyed by the id.
    Info* getInfo(const std::wstring& id, const Kr::IToolProperty* property);

    // --- Building ------------------------------------------------------------------------------

    void processContextToolProperties();
    void onToolPropertySetContentChanged() { processContextToolProperties(); }
    void createCommandInputsFromToolProperties(CommandInputSet* set, const std::vector<Kr::ToolPropertySet::Row>& rows,
                                               bool context);
    void addTableToolProperty(const Kr::IToolProperty* property);

    // --- Property to input ---------------------------------------------------------------------

    void actionPropValueChangeSink(const Kr::ActionProperty& value, const std::wstring& id);
    void boolPropValueChangeSink(bool value, const std::wstring& id);
    void doublePropValueChangeSink(double value, const std::wstring& id);
    void floatPropValueChangeSink(float value, const std::wstring& id);
    void intPropValueChangeSink(int value, const std::wstring& id);
    void optionsPropValueChangeSink(const Kr::OptionsProperty& value, const std::wstring& id);
    void tabsPropValueChangeSink(const Kr::TabsProperty& value, const std::wstring& id);
    void stringPropValueChangeSink(const Kr::StringProperty& value, const std::wstring& id);
    void tablePropValueChangeSink(const Kr::TableProperty& value, const std::wstring& id);
    void textPropValueChangeSink(const std::wstring& value, const std::wstring& id);
    void propertyEnabledSink(bool enabled, const std::wstring& id, const std::wstring& tooltip,
                             const std::wstring& description);
    void tooltipChangedSink(const std::wstring& id, const std::wstring& tooltip, const std::wstring& description);
    void updateBoolContexualToolPropertyTTInfo(const std::wstring& id, const ToolTipInfo& tooltip);

    // --- Input to property ---------------------------------------------------------------------

    void onCommandInputEvent(CommandInputEvent* event) override;
    void onPropHovered(bool hovered, const std::wstring& id);

    /// Fired with true once the main inputs exist.
    const NotificationField<bool> inputsCreated;
    const NotificationField<CommandInputSet*> contextInputSetNotification;
    const NotificationField<CommandInputSet*> panelInputSetNotification;
    const NotificationField<bool> visibleNotification;
    const NotificationField<bool> collapsedNotification;
    const NotificationField<std::wstring> footerButtonTextNotification;

protected:
    void onValidate() override {}
    void onCreateTranscriptEntry(std::wstring&) override {}
    void onDestroyedInCall() override;

private:
    ToolPropertiesCommandInput(CommandInputSet* set, const Kr::ToolPropertySet* properties, std::uint8_t id, Info* info,
                               IToolPropertiesAdapter* adapter);
    ~ToolPropertiesCommandInput() override;
    /// Its companions go as it is freed, once they heard its destroying notice.
    void onFreeing() noexcept override;

    void initializeToolPropertiesCommandInputs();
    /// The input made, kept by KEPT until the caller is done with it; null when none was made, or
    /// when a listener destroyed it, or the panel, as it was made.
    CommandInputBase* createCommandInputForToolProperty(const Kr::IToolProperty* property, CommandInputSet* set,
                                                        std::uint8_t& id, bool context,
                                                        Lifetime::Walk<CommandInputBase>& kept);
    /// Sets INFO to null once an input took it over.
    CommandInputBase* makeInputOfKind(const Kr::IToolProperty* property, CommandInputSet* set, std::uint8_t& id,
                                      Info*& info, bool context, Lifetime::Walk<CommandInputBase>& kept);
    template <class T, class Sink>
    void bindValue(const Kr::IToolProperty* property, Sink sink);
    void rememberBinding(const Kr::IToolProperty* property);
    /// Has the panel hear of every input that leaves SET, so as to forget those destroyed.
    void hearLeavingOf(CommandInputSet* set);
    void forgetIfDestroyed(const CommandInputBase* input);
    /// Has the panel hear of the going of a context set it made, whoever destroys it.
    void hearGoingOf(CommandInputSet* set);
    void forgetContextSet(const CommandInputSet* set);
    void cleanupBindings();
    void releaseContextSet(CommandInputSet* set);
    void writeToProperty(const std::wstring& id, Kr::IToolProperty::PropertyType kind, const CommandInputBase* input,
                         const CommandInputEvent* event);
    template <class Input>
    Input* findInput(const std::wstring& key) const;
    TabCommandInput* chooseTab(const Kr::IToolProperty* first, bool context, class TabBarCommandInput* tabBar,
                               TabCommandInput* current) const;
    class TabBarCommandInput* firstTabBar() const;

    static std::vector<ToolPropertiesCommandInput*> s_toolPropertyCommandInputs;

    const Kr::ToolPropertySet* m_set;
    std::vector<CommandInputBase*> m_toolPropertyInputs;
    IToolPropertiesAdapter* m_adapter;
    std::unordered_map<std::wstring, CommandInputGroup*> m_groupsByName;
    NotifiedValue<CommandInputSet*> m_contextInputSet;
    NotifiedValue<CommandInputSet*> m_panelInputSet;
    NotifiedValue<bool> m_visible;
    NotifiedValue<bool> m_collapsed;
    NotifiedValue<std::wstring> m_footerButtonText;
    bool m_validateVisibility = false;
    std::vector<std::wstring> m_withoutTranscript;
    std::vector<std::pair<const Kr::IToolProperty*, std::shared_ptr<TableCIWrapper>>> m_tableWrappers;
    CommandInputSet* m_ownedContextSet = nullptr;
    /// How many input events the panel is handling, one inside another.
    int m_reportsUnderWay = 0;
    /// Context sets replaced during a report, shared with the idle work that destroys them, which
    /// finds nothing once the panel is gone.
    std::shared_ptr<std::vector<CommandInputSet*>> m_replacedContextSets =
        std::make_shared<std::vector<CommandInputSet*>>();
    bool m_skipPosition = false;
    /// Every set and property the panel bound, so that destruction can unbind them all.
    std::vector<const Kr::ToolPropertySet*> m_boundSets;
    std::vector<const Kr::IToolProperty*> m_boundProperties;
    /// The notices of leaving inputs of every set that holds main inputs or groups, held so that
    /// the panel can leave them also after their sets went.
    std::vector<std::shared_ptr<Notification<CommandInputBase*>>> m_leavingNotices;
    /// The destroying notices of the context sets the panel made that are still there, held so
    /// that the panel can leave them as it goes.
    std::vector<std::pair<const CommandInputSet*, std::shared_ptr<Notification<>>>> m_contextSetNotices;
};

} // namespace Kv
