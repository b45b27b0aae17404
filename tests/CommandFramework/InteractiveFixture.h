/*
 * Lets a test run a real interactive command and see what the framework asks of it.
 * defineInteractive registers a definition whose factory makes the command on each run and stores
 * its address in a slot the test reads. The command builds its inputs in its constructor;
 * validation, previews and requests then read the distance. Public flags, set by the test
 * beforehand, steer those hooks, while counters and lists record the calls.
 */
#pragma once
// An interactive command with one number input, a request that adds a sketch to the design and a
// point preview, for the tests of interactive and sequential commands.

#include "CommandFixture.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "CommandFramework/Interactive/SequentialCommand.h"
#include "CommandFramework/Previews/PointPreview.h"
#include "Inputs/CommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Model/Transactions/Transaction.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace InteractiveFixture {

using namespace CommandFixture;

/// A number that must be positive.
class Distance final : public Kv::CommandInput<double> {
public:
    static Distance* make(Kv::CommandInputSet* set)
    {
        auto* info = new Kv::Info(L"Distance", L"Distance", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        auto* input = new Distance(set, info);
        // Called once the constructor has returned, when virtual calls reach the overrides of
        // Distance.
        input->postCreation();
        return input;
    }

private:
    Distance(Kv::CommandInputSet* set, Kv::Info* info)
        : Kv::CommandInput<double>(set, 0, info)
    {
    }
    // Zero and negative numbers are invalid: 0.5 passes, 0 does not.
    void onValidate() override { valid(value() > 0); }
    void onCreateTranscriptEntry(std::wstring&) override {}
};

/// Previews and commits one sketch per request; writes down what the framework asked of it.
class Extrude : public Kv::InteractiveCommand, public Kv::ICreatesCommandPreviewGraphics {
public:
    /// Adds further inputs to the set the command makes, after the distance.
    using MoreInputs = std::function<void(Kv::CommandInputSet*)>;

    Extrude(Kv::CommandDefinition* definition, const Kv::CommandContext* context, MoreInputs moreInputs = {})
        : Kv::InteractiveCommand(definition, context)
        , m_moreInputs(std::move(moreInputs))
    {
        // Runs in the body, when m_moreInputs is set and distance has had its null initializer, so
        // the pointer stored by onCreateCommandInputs is not overwritten. Overrides in a class
        // derived from Extrude are not reached from here.
        createCommandInputs();
    }

    /// Null once a test that takes the inputs away says so.
    Distance* distance = nullptr;
    bool failRequest = false;
    bool waitsForSelection = false;
    bool keepPreviews = false;
    // Counts previews and commits alike, including those that failRequest makes fail.
    int requests = 0;
    int sinks = 0;
    int skippedAutoPreviews = 0;
    std::vector<PreviewStatus> statuses;
    std::vector<bool> clearedAsFailed;
    // Handed over once, by the next createCommandPreviewGraphics that passes its guard, then
    // emptied.
    std::vector<Kr::StrongRef<Kv::CommandPreview>> extraPreviews;

    using Kv::InteractiveCommand::addCommandPreviewAdorner;
    using Kv::InteractiveCommand::allowAutoPreview;
    using Kv::InteractiveCommand::applyStep;
    using Kv::InteractiveCommand::detachCommandPreviewAdorner;
    using Kv::InteractiveCommand::validPreviewStarted;

    void createCommandPreviewGraphics(std::vector<Kr::StrongRef<Kv::CommandPreview>>& previews) override
    {
        if (!validPreviewStarted() || !distance)
            return;
        // The point lies on the x axis at the distance: 2.5 gives (2.5, 0, 0).
        Kr::StrongRef<Kv::PointPreview> point = Kv::PointPreview::make({distance->value(), 0, 0}, "tip", {1, 0, 0});
        point->resetOnEveryPreview(!keepPreviews);
        previews.push_back(point);
        for (const auto& extra : extraPreviews)
            previews.push_back(extra);
        extraPreviews.clear();
    }

protected:
    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        distance = Distance::make(set);
        if (m_moreInputs)
            m_moreInputs(set);
        return set;
    }
    void onCommandInputEventSink(Kv::CommandInputEvent*) override { ++sinks; }
    // Writes the status only when something is wrong, and waitsForSelection wins over a bad
    // distance. With a distance of 5 the status stays as the caller set it, and the result is
    // whether that is eInputsValid.
    bool onValidateInputs(CommandInputStatus& status, bool) override
    {
        if (waitsForSelection)
            status = eSelectionDependentInputsUnusable;
        else if (!distance || distance->value() <= 0)
            status = static_cast<CommandInputStatus>(1);
        return status == eInputsValid;
    }
    void onClearCommandRequests(bool failed) override { clearedAsFailed.push_back(failed); }
    void onExecuteCommandRequest(bool preview, Kr::Status& status) override
    {
        ++requests;
        if (failRequest) {
            // The failure is reported through the status alone; no request is executed.
            status.addError(L"The profile is open.");
            return;
        }
        Kr::Asset* target = asset();
        auto request = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([target](bool, Kr::Status&) {
            return target->createEntity(Kr::EntityMetaType::find("Sketch")) != nullptr;
        }));
        // The list holds plain pointers, so the strong reference above must live until
        // executeRequests returns.
        std::vector<Kr::Request*> list{request.get()};
        executeRequests(list, preview, Kv::eRestartTransaction, status);
    }
    void onAutoPreviewSkipped() override { ++skippedAutoPreviews; }
    void onPostPreview(bool, PreviewStatus status) override { statuses.push_back(status); }

private:
    MoreInputs m_moreInputs;
};

/// A command fixture that defines interactive commands and counts the design's entities.
class InteractiveTest : public CommandTest {
protected:
    /// An interactive command under ID; the returned slot names the latest one made.
    template <class Command = Extrude>
    Command* const* defineInteractive(const std::wstring& id)
    {
        auto slot = std::make_unique<Command*>(nullptr);
        Command** where = slot.get();
        // Command varies with each call, so the slot is kept as void with a deleter that knows its
        // type. It frees only the cell holding the pointer, never the command. Being on the heap,
        // the cell keeps its address as m_slots grows.
        m_slots.push_back(std::shared_ptr<void>(slot.release(), [](void* p) { delete static_cast<Command**>(p); }));
        m_interactiveDefinitions.push_back(std::make_unique<ProbeDefinition>(
            id, [where](Kv::CommandDefinition* definition, Kv::CommandContext* context) -> Kv::CommandBase* {
                auto* command = new Command(definition, context);
                *where = command;
                return command;
            }));
        // Null until the first run. Nothing here clears it when the command goes, so follow it
        // only while that command lives.
        return where;
    }

    std::size_t entities() const { return document->activeAsset()->entities().size(); }
    Kr::TransactionMgr* transactions() const { return document->transactionMgr(); }

    ~InteractiveTest() override
    {
        // The order matters: documents close and leftover tasks run while the definitions still
        // exist, and only then are the definitions destroyed.
        Kr::DocumentMgr::get().closeAll();
        runTasks();
        m_interactiveDefinitions.clear();
    }

private:
    // Declared before the definitions, so destroyed after them: their factories hold pointers into
    // these slots.
    std::vector<std::shared_ptr<void>> m_slots;
    std::vector<std::unique_ptr<ProbeDefinition>> m_interactiveDefinitions;
};

} // namespace InteractiveFixture
