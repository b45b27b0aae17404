#pragma once
// What the measures make: small inputs and listeners, command definitions of the measures' own
// commands, the graphics side of a handle, a table's rows and a preset adaptor.

#include "CommandFramework/Commands/Command.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Common/Info/Info.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Inputs/CommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Tables/TableCIRowData.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Manipulators/Manipulator.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsAdaptor.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace KvHost {
class Host;
} // namespace KvHost

namespace Kv {
class LinearManipulator;
class RealValueCommandInput;
} // namespace Kv

namespace KvBench {

/// A description that its input deletes.
Kv::Info* makeInfo(const std::wstring& key);

/// An integer input that does nothing of its own.
class PlainInput final : public Kv::CommandInput<int> {
public:
    static PlainInput* make(Kv::CommandInputSet* set, const std::wstring& key);

private:
    PlainInput(Kv::CommandInputSet* set, Kv::Info* info)
        : Kv::CommandInput<int>(set, 0, info)
    {
    }
    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring& entry) override { entry.clear(); }
};

/// A site subscribed to the events of one input; counts what it hears.
class InputListener final : public Kv::CommandInputEventSite {
public:
    explicit InputListener(const Kv::CommandInputBase* input);
    ~InputListener() override;
    void onCommandInputEvent(Kv::CommandInputEvent*) override { ++heard; }
    long long heard = 0;
};

/// A definition whose commands come from a function.
class BenchDefinition final : public Kv::CommandDefinition {
public:
    using Factory = std::function<Kv::CommandBase*(Kv::CommandDefinition*, Kv::CommandContext*)>;

    BenchDefinition(const std::wstring& id, Factory factory);
    ~BenchDefinition() override;

    /// How often any such definition was asked whether it applies.
    static inline long long applicabilityAsked = 0;

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override;
    bool onIsApplicable(Kv::CommandContext*) override
    {
        ++applicabilityAsked;
        return true;
    }

private:
    Factory m_factory;
};

/// A command that does nothing when it executes, and so ends at once; counts its destructions.
class PlainCommand final : public Kv::Command {
public:
    PlainCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::Command(definition, context)
    {
    }
    ~PlainCommand() override { ++destroyed; }
    static inline long long destroyed = 0;

private:
    std::wstring onCommandTransactionName() const override { return L"Plain"; }
    void onExecute(Kr::Status&) override {}
};

/// A command that stays on the stack once it has begun, until something ends it.
class HeldCommand final : public Kv::CommandBase {
public:
    HeldCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
};

/// An interactive command with one selection input "Profile" and nothing to preview.
class PickCommand final : public Kv::InteractiveCommand {
public:
    PickCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
    {
        createCommandInputs();
    }
    Kv::SelectionCommandInput* profile = nullptr;

protected:
    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        profile = Kv::SelectionCommandInput::make(set, 1, makeInfo(L"Profile"));
        return set;
    }
    void onCommandInputEventSink(Kv::CommandInputEvent*) override {}
    bool onValidateInputs(CommandInputStatus& status, bool) override { return status == eInputsValid; }
    void onClearCommandRequests(bool) override {}
    void onExecuteCommandRequest(bool, Kr::Status&) override {}
};

/// The graphics side of a handle: it keeps the visibility the handle asks for, answers its
/// visibility query and sets its active state bit, so that a handle can be dragged.
class HandleGraphics final : public Kv::ScCompanion<Kv::Manipulator> {
public:
    explicit HandleGraphics(Kv::Manipulator* manipulator);
    /// Adds the companion's creator to the handles' companion factory, once per process.
    static void install();

private:
    bool m_shown = false;
};

/// The input "Distance" of the host's running "ExtrudeCommand", and its distance handle; null
/// when there is none.
Kv::RealValueCommandInput* extrudeDistance(KvHost::Host& host);
Kv::LinearManipulator* extrudeHandle(KvHost::Host& host);

/// The sample command once through, as a user works it: started, its plate picked, a length typed,
/// its handle dragged, and cancelled. False when a step did not take; needs `HandleGraphics`.
bool extrudeCycle(KvHost::Host& host);

/// A table row of one plain cell, appended below the rows already there.
class OneCellRow final : public Kv::TableCIRowData {
public:
    OneCellRow(Kv::TableCIWrapper* table, std::wstring key);

    std::vector<Kr::StrongRef<Kr::Selection>> getRowSelections() override { return {}; }
    void onCreateRowDataCommandInputs(int) override;
    void onRowCommandInputValueChanged(Kv::CommandInputEvent*) override {}
    void onActivateRow(RowActivationReason) override {}
    void onDeactivateRow() override {}
    void onCleanupBeforeRemoval() override {}
    bool onCanHandleCommandInputEvent(Kv::CommandInputEvent*) override { return false; }
    RowEventHandledStatus onHandleRowCommandInputEvent(Kv::CommandInputEvent*) override { return 0; }

private:
    std::wstring m_key;
};

/// A table of one-cell rows without buttons or group.
class OneCellTable final : public Kv::TableCIWrapper {
public:
    static std::shared_ptr<OneCellTable> make(Kv::CommandInputSet* set);
    void append(const std::wstring& key);

private:
    explicit OneCellTable(Kv::CommandInputSet* set);
    TableEventHandledStatus onHandleTableEvent(Kv::CommandInputEvent* event) override { return {event, 0}; }
    void onRowDataRemoved() override {}
};

/// Captures one input "Distance" holding a fixed number.
class NumberAdaptor final : public Kv::CommandPresetsAdaptor {
public:
    static std::shared_ptr<NumberAdaptor> attach(Kv::CommandPresets* presets, double number);

private:
    NumberAdaptor(Kv::CommandPresets* presets, double number)
        : Kv::CommandPresetsAdaptor(presets)
        , m_number(number)
    {
    }
    bool onLoadPresetValues(const boost::uuids::uuid&, const std::vector<std::wstring>&) override { return true; }
    bool onResetValue(const std::wstring&) override { return false; }
    bool onSavePresetVaues(const boost::uuids::uuid& id) override;
    std::int32_t onCommandInputValuesSchemaVersion(const std::wstring&) const override { return -1; }
    bool onLoadedPresetValuesDirty() const override { return false; }

    double m_number;
};

} // namespace KvBench
