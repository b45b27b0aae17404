#include "ExtrudeCommand.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "CommandFramework/Previews/PointPreview.h"
#include "Common/Info/Info.h"
#include "Common/Lifetime.h"
#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Sessions/ActiveAssetUtils.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/SupportsCommandPresets.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Request.h"

#include <boost/uuid/string_generator.hpp>

namespace KvHost {

namespace {

Kv::Info* ownedInfo(const std::wstring& key, const std::wstring& name)
{
    auto* info = new Kv::Info(key, name, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

/// Gives HELD, an input the command has just made, what SETUP sets on it, and clears HELD when a
/// listener destroyed the input as it was made or from what a setter tells (a companion hears a
/// number's limits): the command hears the goodbyes of its inputs only once it has made them all.
/// The input is kept until SETUP returns, and a setter of an input that went does nothing.
template <class Input, class Setup>
void setUp(Input*& held, Setup&& setup)
{
    if (held && !held->destroyed()) {
        const Kv::Lifetime::Call call(*held);
        setup(*held);
        if (call.lives())
            return;
    }
    held = nullptr;
}

/// SET, once the command has made its inputs into it, or null when a listener destroyed the whole
/// set on the way: the inputs made into it went with it unheard, and HELD, the command's pointers
/// to them, are cleared.
template <class... Input>
Kv::CommandInputSet* madeSet(Kv::CommandInputSet* set, Input*&... held)
{
    if (set && !set->destroyed())
        return set;
    ((held = nullptr), ...);
    return nullptr;
}

class ExtrudeCommand final : public Kv::InteractiveCommand,
                             public Kv::ICreatesCommandPreviewGraphics,
                             public Kv::SupportsCommandPresets,
                             public Kv::IProvidesCommandExpressionsTranslator {
    // The presets find the command's other faces through its one query.
    KR_INTERFACE_MIXINS(KvHost::ExtrudeCommand, Kv::InteractiveCommand, Kv::SupportsCommandPresets,
                        Kv::IProvidesCommandExpressionsTranslator)

public:
    ExtrudeCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
        , Kv::SupportsCommandPresets(ExtrudeSample::presetsId())
        , m_translator(Kv::CommandExpressionTranslator::make({}))
    {
        createCommandInputs();
    }

private:
    // The distance names no other parameter: its expressions are kept as typed.
    std::shared_ptr<Kv::CommandExpressionTranslator> onExpressionTranslator() override { return m_translator; }

    std::wstring onCommandTransactionName() const override { return L"Extrude"; }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        // A listener may destroy an input as it is made or from what a setter tells, or the whole
        // set: the command then holds nothing of what went, and goes on without it.
        Kv::CommandInputSet* inputs = Kv::CommandInputSet::make(this);
        m_profile = Kv::SelectionCommandInput::make(inputs, 0, ownedInfo(L"Profile", L"Profile"));
        setUp(m_profile, [](Kv::SelectionCommandInput& profile) { profile.requiredQuantity(true, 1); });
        m_distance = Kv::RealValueCommandInput::make(inputs, 1, ownedInfo(L"Distance", L"Distance"),
                                                     Kv::ActiveAssetUtils::makeLengthUnit(), true);
        setUp(m_distance, [](Kv::RealValueCommandInput& distance) {
            distance.minimumValue(true, 0.0, false);
            distance.storeWithPresets(true);
        });
        return madeSet(inputs, m_profile, m_distance);
    }

    // While the profile is missing the framework hides and disables the distance, as every input
    // that is not marked otherwise depends on the selection; it is the command that gives it back,
    // handle or not. The handle stands on the picked point and moves up from it.
    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (auto* query = dynamic_cast<Kv::CommandInputManipulatorPlacementQueryEvent*>(event)) {
            auto* placement = dynamic_cast<Kv::LinearManipulatorPlacementData*>(query->getManipulatorPlacementData());
            if (placement && pick()) {
                placement->initialPosition = pick()->hitPoint();
                placement->direction = {0, 0, 1};
                // Only a record marked as filled is taken by the handle.
                placement->isPlacementDataFetched = true;
            }
        } else if (event->commandInput() == m_profile && pick() && m_distance) {
            // A listener of the enabling may destroy the distance: the goodbye then cleared it.
            m_distance->enable();
            if (m_distance && !m_distance->visible())
                m_distance->show();
        }
    }

    // A listener may destroy an input of the command from inside what the input tells: the command
    // forgets it as it goes and carries on without it.
    void onPreDeleteCommandInput(Kv::CommandInputEvent* event) override
    {
        if (event->commandInput() == m_profile)
            m_profile = nullptr;
        if (event->commandInput() == m_distance)
            m_distance = nullptr;
    }

    bool onValidateInputs(CommandInputStatus& status, bool) override
    {
        if (!profile())
            status = eSelectionDependentInputsUnusable;
        return status == eInputsValid && m_distance && m_distance->valid() && m_distance->value() > 0;
    }

    void onClearCommandRequests(bool) override {}

    // Every preview and the commit run the same request; option 1 undoes the previous preview first.
    void onExecuteCommandRequest(bool preview, Kr::Status& status) override
    {
        Kr::Entity* face = profile();
        const double distance = m_distance->value();
        auto request = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([face, distance](bool, Kr::Status&) {
            Kr::StrongRef<Kr::Entity> extrusion =
                face->asset()->createEntity(Kr::EntityMetaType::find(ExtrudeSample::extrusionType()), face);
            extrusion->setValue("distance", distance);
            return true;
        }));
        std::vector<Kr::Request*> requests{request.get()};
        executeRequests(requests, preview, Kv::eRestartTransaction, status);
    }

    // The tip of the extrusion, above the picked point.
    void createCommandPreviewGraphics(std::vector<Kr::StrongRef<Kv::CommandPreview>>& previews) override
    {
        const Kr::LogicalSelection* picked = pick();
        if (!validPreviewStarted() || !picked || !m_distance)
            return;
        const OvGePoint3d at = picked->hitPoint();
        previews.push_back(
            Kv::PointPreview::make({at.x, at.y, at.z + m_distance->value()}, "extrusion-tip", {0, 0, 1}));
    }

    /// The one pick of the profile, or null, also once the profile has gone.
    const Kr::LogicalSelection* pick() const
    {
        if (!m_profile)
            return nullptr;
        const Kr::SelectionSet& picks = m_profile->value();
        return picks.size() == 1 ? dynamic_cast<const Kr::LogicalSelection*>(picks.selections().front().get())
                                 : nullptr;
    }

    /// The picked entity, or null.
    Kr::Entity* profile() const
    {
        const Kr::LogicalSelection* picked = pick();
        return picked ? dynamic_cast<Kr::Entity*>(picked->logicalPath().leaf()) : nullptr;
    }

    std::shared_ptr<Kv::CommandExpressionTranslator> m_translator;
    // Owned by the command's set; null once destroyed.
    Kv::SelectionCommandInput* m_profile = nullptr;
    Kv::RealValueCommandInput* m_distance = nullptr;
};

class ExtrudeDefinition final : public Kv::CommandDefinition {
public:
    ExtrudeDefinition()
        : Kv::CommandDefinition(ownedInfo(L"ExtrudeCommand", L"Extrude"), true)
    {
    }
    ~ExtrudeDefinition() override = default;

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override { return new ExtrudeCommand(this, context); }
};

} // namespace

struct ExtrudeSample::Items {
    ExtrudeDefinition extrude;
};

const boost::uuids::uuid& ExtrudeSample::presetsId()
{
    static const boost::uuids::uuid id = boost::uuids::string_generator()("6E0C2B8A-41D3-4F57-9A0E-3C5D7B21E9F4");
    return id;
}

ExtrudeSample::ExtrudeSample()
    : m_items(std::make_unique<Items>())
{
    // The application makes each preset set once; the registry keeps it for the process.
    if (!Kv::CommandPresets::get(presetsId()))
        Kv::CommandPresetsOptions::get().addPresets(Kv::CommandPresets::make(presetsId(), 0, false, false));
}

ExtrudeSample::~ExtrudeSample() = default;

} // namespace KvHost
