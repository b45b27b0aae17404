#pragma once

#include "CommandFramework/Commands/CommandBase.h"
#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"
#include "Inputs/CommandPresetValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kr {
class ImageSetResource;
}

namespace Kv {

class AssetSession;
class CommandInputBase;
class CommandInputGroupBase;
class CommandInputSet;
class CommandInputValueChangeEvent;
class Info;
class InputControl;
class InteractiveCommandBase;
class TranscriptCommandInputTrigger;
class ToolTipInfo;
struct MRUData;

using CompanionClassFactoryForCommandInputBase = CompanionClassFactoryFor<CommandInputBase>;

/// The model of one control of a command's dialog: a value field, a check box, a selection box, a
/// group header. It draws nothing; the dialog and the graphics attach as companions and follow its
/// notifications and its input events.
///
/// Every input belongs to exactly one `CommandInputSet`, which owns it: the constructor adds the
/// input to its set, and `destroy` (or the set, or the input's group) releases it. The set drives
/// its life cycle: `initialize` at the command's begin, `terminate` at its end, `suspend` and
/// `resume` with the command. Value changes are bracketed (`beginChange`, `changed`,
/// `endChange`) and reach listeners as value-change events only while the input is initialized.
///
/// A listener may destroy the input from inside anything the input tells it (`Kv::Lifetime`): the
/// input is then marked at once (its pre-delete event fires, it leaves its group and its set, and
/// events of it are dropped and answer `isCommandInputDestroyed`), and it is freed when the
/// outermost call returns. Its value-change bracket, enabling, visibility, life cycle and the drag
/// of its handles run inside such calls.
///
/// The Info is owned: a replaced or released Info goes through `Info::deleteIfNecessary`. An input
/// may have no Info; it then has an empty name and key.
class KV_API CommandInputBase : public Kr::Object, public Xi::imp::IRAzidirode, public ScNotifier, public Lifetime {
    KR_INTERFACE(Kv::CommandInputBase, Kr::Object)

public:
    CommandInputBase(const CommandInputBase&) = delete;
    CommandInputBase& operator=(const CommandInputBase&) = delete;

    Kr::UniqueString* factoryId() const override;

    /// Runs `onPreDelete`, then deletes the input; from inside a call that is still open, marks it
    /// and leaves the deletion to that call's end. A second call does nothing.
    void destroy();
    /// For an input made while its command runs: tells the dialog of the command's own set. The
    /// set initialised its inputs when the command began; the command initialises such an input
    /// itself (`initialize`), and subscribes to its events, for it to be shown, enabled and
    /// validated.
    void createdAdHoc();
    /// For an input removed while its command runs: tells the dialog of the command's own set, then
    /// destroys the input in every case.
    virtual void destroyAdHoc();

    // Life cycle, driven by the set.
    void initialize();
    bool initialized() const { return m_initialized; }
    void suspend();
    void resume();
    bool suspended() const { return m_suspended; }

    // Enabling: an input disabled before its first initialization stays disabled through it.
    void enable();
    void disable();
    void enabled(bool value) { value ? enable() : disable(); }
    bool enabled() const { return m_enabled; }

    // Visibility: an input hidden before its first initialization stays hidden through it, and
    // `show` without force leaves it hidden.
    void show(bool force = false);
    void hide();
    void visible(bool value) { value ? show(true) : hide(); }
    bool visible() const { return m_visible; }

    /// Unless forced, an equal value changes nothing.
    void valid(bool value, bool force = false);
    bool valid() const { return m_valid; }
    /// Lets the input judge its validity.
    void validate();

    /// Asks the dialog to give the input focus; nothing is stored.
    void focus(bool value);

    bool readOnly() const { return m_readOnly; }
    void readOnly(bool value) { changeAndTell(m_readOnly, value, &Notifications::readOnly); }
    bool requiresExecution() const { return m_requiresExecution; }
    void requiresExecution(bool value) { changeAndTell(m_requiresExecution, value, &Notifications::requiresExecution); }
    /// True by default: while the command answers that its selection is missing, the framework
    /// disables and hides the input, and only the command gives it back. The selection inputs, check
    /// boxes, buttons, flip arrows, drop-downs, multi-select lists, groups and tables (with their
    /// start markers) are made with it false; every other kind, the tab bar and the ranges among
    /// them, with it true.
    bool selectionDependant() const { return m_selectionDependant; }
    void selectionDependant(bool value)
    {
        changeAndTell(m_selectionDependant, value, &Notifications::selectionDependant);
    }
    bool defaultActive() const { return m_defaultActive; }
    void defaultActive(bool value) { changeAndTell(m_defaultActive, value, &Notifications::defaultActive); }
    bool dynamicColor() const { return m_dynamicColor; }
    void dynamicColor(bool value) { changeAndTell(m_dynamicColor, value, &Notifications::dynamicColor); }
    const std::wstring& commandInputName() const { return seldom().commandInputName; }
    void commandInputName(const std::wstring& value);
    const std::wstring& resourceId() const { return seldom().resourceId; }
    void resourceId(const std::wstring& value);

    bool skipForSequencing() const { return m_skipForSequencing; }
    void skipForSequencing(bool value) { m_skipForSequencing = value; }
    /// Set by an input that makes and destroys its own heads-up display and handles.
    bool managesHUDAndManipulator() const { return m_managesHUDAndManipulator; }
    void managesHUDAndManipulator(bool value) { m_managesHUDAndManipulator = value; }
    bool inputInUse() const { return m_inputInUse; }
    void inputInUse(bool value) { m_inputInUse = value; }
    bool inputValueNonDefault() const { return m_inputValueNonDefault; }
    void inputValueNonDefault(bool value) { m_inputValueNonDefault = value; }
    bool inContextMenu() const { return m_inContextMenu; }
    void inContextMenu(bool value) { m_inContextMenu = value; }
    bool hasFocusWhenCommandDialogShown() const { return m_hasFocusWhenCommandDialogShown; }
    void hasFocusWhenCommandDialogShown(bool value) { m_hasFocusWhenCommandDialogShown = value; }
    std::int32_t topPadding() const { return seldom().topPadding; }
    void topPadding(std::int32_t value) { seldom().topPadding = value; }
    std::int32_t bottomPadding() const { return seldom().bottomPadding; }
    void bottomPadding(std::int32_t value) { seldom().bottomPadding = value; }
    const std::wstring& widthString() const { return seldom().widthString; }
    void widthString(const std::wstring& value) { seldom().widthString = value; }
    const std::wstring& dynControlsId() const { return seldom().dynControlsId; }
    void dynControlsId(const std::wstring& value) { seldom().dynControlsId = value; }

    // Description.
    /// May be null.
    Info* info() const { return m_info; }
    /// Takes the Info over; the previous one, when different, goes through `deleteIfNecessary`.
    /// Notifies also when the Info is the one held.
    void info(Info* value);
    /// The Info's key, empty without an Info.
    const std::wstring& key() const;
    /// The Info's name, empty without an Info.
    const std::wstring& name() const;
    Kr::ImageSetResource* imageInfo() const;
    void imageInfo(Kr::ImageSetResource* icon) { updateInfo(icon); }
    // Each notifies only when it changed something.
    void updateInfo(const ToolTipInfo& tooltip);
    void updateInfo(const std::wstring& name, Kr::ImageSetResource* icon);
    virtual void updateInfo(Kr::ImageSetResource* icon);
    virtual void updateInfo(const std::wstring& name);
    /// Sets the status icon; the tooltip and colour follow only when the icon changed.
    void updateInfo(const std::wstring& statusIconResourceId, const ToolTipInfo& statusTooltip,
                    const std::wstring& statusIconColor);
    virtual void getCITooltip(ToolTipInfo& tooltip);

    CommandInputSet* commandInputSet() const { return m_set; }
    /// Null at the top level of the set.
    CommandInputGroupBase* commandInputGroup() const { return m_group; }
    std::uint8_t id() const { return m_id; }
    /// The asset session of the set's command; null without a command.
    AssetSession* assetSession() const;
    std::wstring toString() const { return onToString(); }

    virtual InputControl* inputControl() const { return nullptr; }
    /// Inputs that the input holds outside any group (table cells, panel inputs).
    virtual void childCommandInputs(std::vector<CommandInputBase*>& /*inputs*/, bool /*recursive*/) {}
    /// True when the input's value is complete and sequential input may move on.
    virtual bool inputComplete() { return false; }

    // Value changes.
    bool changing() const { return m_changeDepth > 0; }
    /// While set, the next typed assignment is made even for an equal value, and clears it.
    bool valueUnset() const { return m_valueUnset; }
    void valueUnset(bool value) { m_valueUnset = value; }

    // Transcript.
    bool enableTranscript() const { return m_enableTranscript; }
    void enableTranscript(bool value) { m_enableTranscript = value; }
    /// Writes the input's line now, when transcripts are enabled for it.
    void transcriptCommandInput();

    // Prompt.
    /// Shown at once while the input is enabled.
    void cursorPrompt(const std::wstring& text);
    std::wstring prompt() const { return seldom().prompt; }
    bool promptWhenValid() const { return m_promptWhenValid; }
    void promptWhenValid(bool value) { changeAndTell(m_promptWhenValid, value, &Notifications::promptWhenValid); }
    /// Saves the command's prompt and shows the input's.
    void updateCommandPrompt();

    // Most-recently-used values and commands.
    bool wantsMRU() const { return m_wantsMRU; }
    void wantsMRU(bool value) { changeAndTell(m_wantsMRU, value, &Notifications::wantsMRU); }
    std::vector<std::wstring> recentlyUsedValues() const;
    /// Pairs of command text and value text, flattened; empty unless the input wants them.
    std::vector<std::wstring> mruItems();
    static const std::wstring& mruValueCmdStr();
    static const std::wstring& mruSeparatorCmdStr();
    static const std::wstring& mruSeparatorValueStr();
    /// The MRU commands by which offered commands are ordered.
    static const std::vector<std::wstring>& commandOrdering();
    /// Takes the items over, releasing those held.
    void appendToMRUMenu(const std::vector<MRUData*>& items);
    virtual void populateMRUCommands(std::vector<Info*>& /*commands*/) {}
    virtual void triggerMRUCommand(const std::wstring& /*commandText*/, const std::wstring& /*valueText*/) {}

    // Remembered last setting.
    /// The effective answer: the flag, not stored with presets, and allowed by the set and the user.
    bool rememberLastSetting() const;
    void rememberLastSetting(bool value) { m_rememberLastSetting = value; }
    /// The effective answer: the flag, allowed by the user.
    bool persistLastSetting() const;
    /// Clearing the flag also forgets the remembered value.
    void persistLastSetting(bool value);
    /// False by default: a preset keeps only the values of the inputs that set it.
    bool storeWithPresets() const { return m_storeWithPresets; }
    void storeWithPresets(bool value) { m_storeWithPresets = value; }
    bool editedByUI() const { return m_editedByUI; }
    void editedByUI(bool value) { m_editedByUI = value; }
    void setCommandDefIdOverride(const std::wstring& id) { seldom().commandDefIdOverride = id; }
    /// Called on every input just before the command commits (true) or aborts its transaction.
    virtual void preCommandEndNotification(bool committed);
    /// Applies the remembered value; false when there is none.
    virtual bool restoreLastSetting() { return false; }

    // Presets.
    virtual void savePresetValues(CommandPresetValueList& /*values*/) const {}
    virtual void loadPresetValues(int /*schemaVersion*/, const CommandPresetValueList& /*values*/) {}
    virtual int currentPresetValuesSchemaVersion() const { return 0; }

    /// Hands a value-change event to the input event source.
    virtual void fireCommandInputValueChangedEvent(CommandInputValueChangeEvent* event);

    // Notifications for companions: made, all of them together, when one is first asked for, so
    // that an input nobody follows keeps none. Each is the same one for the input's life.
    const std::shared_ptr<Notification<bool>>& validNotification() const { return notifications().valid.get(); }
    const std::shared_ptr<Notification<bool>>& enabledNotification() const { return notifications().enabled.get(); }
    const std::shared_ptr<Notification<bool>>& readOnlyNotification() const { return notifications().readOnly.get(); }
    const std::shared_ptr<Notification<bool>>& requiresExecutionNotification() const
    {
        return notifications().requiresExecution.get();
    }
    const std::shared_ptr<Notification<bool>>& selectionDependantNotification() const
    {
        return notifications().selectionDependant.get();
    }
    const std::shared_ptr<Notification<bool>>& defaultActiveNotification() const
    {
        return notifications().defaultActive.get();
    }
    const std::shared_ptr<Notification<bool>>& dynamicColorNotification() const
    {
        return notifications().dynamicColor.get();
    }
    const std::shared_ptr<Notification<bool>>& suspendedNotification() const { return notifications().suspended.get(); }
    const std::shared_ptr<Notification<bool>>& promptWhenValidNotification() const
    {
        return notifications().promptWhenValid.get();
    }
    const std::shared_ptr<Notification<bool>>& wantsMRUNotification() const { return notifications().wantsMRU.get(); }
    const std::shared_ptr<Notification<std::wstring>>& promptNotification() const
    {
        return notifications().prompt.get();
    }
    const std::shared_ptr<Notification<std::wstring>>& commandInputNameNotification() const
    {
        return notifications().commandInputName.get();
    }
    const std::shared_ptr<Notification<std::wstring>>& resourceIdNotification() const
    {
        return notifications().resourceId.get();
    }
    const std::shared_ptr<Notification<bool>>& initializedNotification() const
    {
        return notifications().initialized.get();
    }
    const std::shared_ptr<Notification<bool>>& visibleNotification() const { return notifications().visible.get(); }
    const std::shared_ptr<Notification<bool>>& changedNotification() const { return notifications().changed.get(); }
    const std::shared_ptr<Notification<bool>>& focusNotification() const { return notifications().focus.get(); }
    const std::shared_ptr<Notification<Info*>>& infoNotification() const { return notifications().info.get(); }
    const std::shared_ptr<Notification<std::vector<std::wstring>>>& mruChangedNotification() const
    {
        return notifications().mruChanged.get();
    }
    const std::shared_ptr<Notification<CommandInputBase*>>& createdAdHocNotification() const
    {
        return notifications().createdAdHoc.get();
    }
    const std::shared_ptr<Notification<CommandInputBase*>>& destroyedAdHocNotification() const
    {
        return notifications().destroyedAdHoc.get();
    }
    /// Never fired by the library; companions may use it among themselves.
    const std::shared_ptr<Notification<void*>>& spareNotification() const { return notifications().spare.get(); }

protected:
    /// Joins the set, which announces the addition; the input and its set are kept from here until
    /// `postCreation` ends the making. The Info may be null.
    CommandInputBase(CommandInputSet* set, std::uint8_t id, Info* info);
    /// Fires the pre-delete event, then leaves the group and the set, unless a deferred `destroy`
    /// did that already.
    ~CommandInputBase() override;

    /// Makes the companions, then announces the creation to the set's listeners. An input that a
    /// listener destroys while it is made (from the set's announcement of the addition, a companion's
    /// created notice or the creation's announcement) says goodbye once the whole object exists,
    /// and is never handed back as live: the maker gets it marked `destroyed`, and its set frees it
    /// as the set goes. Every `make` goes this way. False when a listener destroyed the set too, or had
    /// destroyed it before the input was made: the input is freed then, and its `make` answers null
    /// without touching it.
    bool postCreation();

    // The value-change bracket. Events and hooks fire only while the input is initialized. Each
    // answers false when a listener destroyed the input; the caller then goes no further on it.
    bool beginChange();
    bool changed();
    bool endChange();

    // Prompt helpers for enabling, disabling, suspending and resuming.
    void setCommandPrompt();
    void restorePreviousPrompt() const;

    const std::vector<MRUData*>& additionalMRUItems() const { return seldom().additionalMRUItems; }

    /// The option key of the input's remembered and recently used values: the command definition's
    /// id (or the override), a hyphen and the Info's key.
    std::string rememberLastSettingKey() const;
    bool hasRememberedValue() const;
    void clearRememberedValue();
    /// Stores the value as the remembered one; inputs that remember values override it.
    virtual void updateLastSetting() {}

    // Hooks.
    virtual void onChanging() {}
    virtual void onChanged() {}
    virtual void onValidate() = 0;
    virtual void onPreDelete() {}
    /// Destroyed inside a call of its own, the input is freed when that call returns: what its
    /// destructor would release of its set (a group's items) goes now.
    virtual void onDestroyedInCall() {}
    /// Enables and shows the input unless held disabled or hidden.
    virtual void onBegin();
    virtual void onEnd() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onSuspend() {}
    virtual void onResume() {}
    virtual void onBeginValueChange() {}
    virtual void onEndValueChange() {}
    /// Fills the input's transcript line, a text command of the group "Commands".
    virtual void onCreateTranscriptEntry(std::wstring& entry) = 0;
    /// Whether the line of the change in hand only follows from something else that has a line
    /// of its own, so that it is recorded as a comment a replay skips: by default, the line of a
    /// read-only input.
    virtual bool onReactionLine() const { return readOnly(); }
    virtual void onShow() {}
    virtual void onHide() {}
    virtual void onValidityChanged() {}
    /// The name and the input's main flags.
    virtual std::wstring onToString() const;
    virtual void onAppendToMRUMenu() {}

private:
    friend class CommandInputSet;
    friend class CommandInputGroupBase;
    friend class TranscriptCommandInputTrigger;

    void terminate();
    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed, before its kind's destructor runs.
    void onFreeing() noexcept override;
    /// The goodbye of an input destroyed while it was made, as its making ends; false when it was
    /// freed with its set.
    bool made();
    void sayGoodbye();
    /// For the set that keeps an input destroyed while it was made.
    void freeStillborn();
    /// From the constructor until `postCreation` is over, whether or not a listener destroyed it.
    bool beingMade() const { return m_making.lives() || m_making.destroyed(); }
    /// The pre-delete event, then leaving the group and the set; once.
    void leave();
    void commandInputGroup(CommandInputGroupBase* group) { m_group = group; }
    void createTranscriptEntry(std::wstring& entry) { onCreateTranscriptEntry(entry); }
    bool reactionLine() const { return onReactionLine(); }
    /// The command of the set while it is not being deleted; null otherwise.
    InteractiveCommandBase* livePromptCommand() const;
    void releaseAdditionalMRUItems();

    // Every input has these: the one-byte fields are kept together, after the wider ones, so that
    // no padding falls between them.
    CommandInputSet* m_set;
    CommandInputGroupBase* m_group = nullptr;
    Info* m_info;

    /// The notifications of the input, every one in one block; `notifications` makes it.
    struct Notifications {
        NotificationField<bool> valid;
        NotificationField<bool> enabled;
        NotificationField<bool> readOnly;
        NotificationField<bool> requiresExecution;
        NotificationField<bool> selectionDependant;
        NotificationField<bool> defaultActive;
        NotificationField<bool> dynamicColor;
        NotificationField<bool> suspended;
        NotificationField<bool> promptWhenValid;
        NotificationField<bool> wantsMRU;
        NotificationField<std::wstring> prompt;
        NotificationField<std::wstring> commandInputName;
        NotificationField<std::wstring> resourceId;
        NotificationField<bool> initialized;
        NotificationField<bool> visible;
        NotificationField<bool> changed;
        NotificationField<bool> focus;
        NotificationField<Info*> info;
        NotificationField<std::vector<std::wstring>> mruChanged;
        NotificationField<CommandInputBase*> createdAdHoc;
        NotificationField<CommandInputBase*> destroyedAdHoc;
        NotificationField<void*> spare;
    };
    template <class T>
    using NotificationOf = NotificationField<T> Notifications::*;

    /// Made on the input's thread, as subscriptions are.
    Notifications& notifications() const;
    /// Tells the subscribers of one notification; nothing when nobody asked for any.
    template <class T>
    void tellSubscribers(NotificationOf<T> notification, T value) const
    {
        if (m_notifications)
            ((*m_notifications).*notification).notify(std::move(value));
    }
    // The input's observed fields: `setAndTell` stores and tells in every case, `changeAndTell`
    // only a new value, and answers whether it was new.
    template <class T>
    void setAndTell(T& field, T value, NotificationOf<T> notification)
    {
        field = std::move(value);
        tellSubscribers(notification, T(field));
    }
    template <class T>
    bool changeAndTell(T& field, const T& value, NotificationOf<T> notification)
    {
        if (field == value)
            return false;
        setAndTell(field, value, notification);
        return true;
    }

    mutable std::unique_ptr<Notifications> m_notifications;
    /// Keep the input and its set while it is made, till `postCreation`.
    MaybeCall m_making;
    MaybeCall m_makingSet;
    std::uint64_t m_changeDepth = 0;

    std::uint8_t m_id;
    bool m_valid = false;
    bool m_enabled = false;
    bool m_visible = false;
    bool m_readOnly = false;
    bool m_requiresExecution = true;
    bool m_selectionDependant = true;
    bool m_defaultActive = false;
    bool m_dynamicColor = true;
    bool m_suspended = false;
    bool m_promptWhenValid = false;
    bool m_wantsMRU = false;
    bool m_initialized = false;
    bool m_left = false;
    bool m_heldDisabled = false;
    bool m_heldHidden = false;
    bool m_valueUnset = false;
    bool m_editedByUI = false;
    bool m_enableTranscript = true;
    bool m_rememberLastSetting = true;
    bool m_persistLastSetting = false;
    bool m_storeWithPresets = false;
    bool m_skipForSequencing = false;
    bool m_managesHUDAndManipulator = false;
    bool m_inputInUse = false;
    bool m_inputValueNonDefault = false;
    bool m_inContextMenu = false;
    bool m_hasFocusWhenCommandDialogShown = false;
    /// What few inputs set: made the first time one of them is set, so that a plain input stays
    /// small. Until then every one of them has its default.
    struct Seldom {
        std::wstring prompt;
        std::wstring commandInputName;
        std::wstring resourceId;
        std::int32_t topPadding = 0;
        std::int32_t bottomPadding = 0;
        std::wstring widthString;
        std::wstring dynControlsId;
        std::wstring commandDefIdOverride;
        std::wstring previousPrompt;
        std::vector<MRUData*> additionalMRUItems;
    };
    /// The defaults, shared by every input that set none of them.
    static const Seldom& seldomDefaults();
    const Seldom& seldom() const { return m_seldom ? *m_seldom : seldomDefaults(); }
    Seldom& seldom();
    std::unique_ptr<Seldom> m_seldom;
};

} // namespace Kv
