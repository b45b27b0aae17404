/*
 * Defines the command that adds a hole to the first plate of the active design. The definition
 * makes a new command for each request, passing on itself and the context. Executing finds the
 * plate and reads both arguments first, and opens the transaction only once all of them have
 * passed, so a refusal reports its error through the status before anything has changed. The
 * definition is held by the object that the public class owns and goes away with it.
 */
#include "SampleCommands.h"

#include "CommandFramework/Commands/Command.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "Common/Info/Info.h"
#include "Sessions/AssetSession.h"

#include "Foundation/UniqueString.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"

#include <cmath>
#include <string>

namespace KvHost {

namespace {

// Names and entity types live as long as the process: each is looked up once.

Kr::UniqueString* nameArgument()
{
    static Kr::UniqueString* const name = Kr::UniqueString::find("Name", true);
    return name;
}

Kr::UniqueString* diameterArgument()
{
    static Kr::UniqueString* const name = Kr::UniqueString::find("Diameter", true);
    return name;
}

const Kr::EntityMetaType* holeMetaType()
{
    // The answer of the first call is kept, whatever it was: a type registered later is not looked
    // up again.
    static const Kr::EntityMetaType* const type = Kr::EntityMetaType::find(SampleCommands::holeType());
    return type;
}

Kr::Entity* firstPlate(Kr::Asset* asset)
{
    static const Kr::EntityMetaType* const plate = Kr::EntityMetaType::find(SampleCommands::plateType());
    return asset->firstEntity(plate);
}

class AddHoleCommand final : public Kv::Command {
public:
    AddHoleCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::Command(definition, context)
    {
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Add hole"; }

    void onExecute(Kr::Status& status) override
    {
        Kv::AssetSession* session = assetSession();
        Kr::Asset* asset = session ? session->asset() : nullptr;
        Kr::Entity* plate = asset ? firstPlate(asset) : nullptr;
        // Covers a missing session, a missing asset and a missing plate at once, since each null
        // carries on to the next.
        if (!plate) {
            status.addError(L"There is no plate to add a hole to");
            return;
        }
        std::wstring name;
        double diameter = 0;
        const Kv::CommandContext* context = commandContext();
        if (!context->argument(nameArgument(), Kv::CommandContext::eString, &name) || name.empty()) {
            status.addError(L"A hole needs a name");
            return;
        }
        // Negated rather than written as `diameter <= 0`, which NaN would slip past: NaN > 0 is
        // false, so it is refused here. Infinity is above 0 and is left to the next check.
        if (!context->argument(diameterArgument(), Kv::CommandContext::eDouble, &diameter) || !(diameter > 0)) {
            status.addError(L"A hole needs a diameter above 0");
            return;
        }
        // A double argument reads "inf" as well.
        if (!std::isfinite(diameter)) {
            status.addError(L"A hole needs a finite diameter");
            return;
        }

        // The creation and both values share one transaction, so that a single undo takes back the
        // whole hole.
        beginTransaction(false);
        Kr::StrongRef<Kr::Entity> hole = asset->createEntity(holeMetaType(), plate);
        hole->setValue("name", name);
        hole->setValue("diameter", diameter);
        commitTransaction(false, false);
    }
};

class AddHoleDefinition final : public Kv::CommandDefinition {
public:
    AddHoleDefinition()
        : Kv::CommandDefinition(describe(), true)
    {
    }
    ~AddHoleDefinition() override = default;

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override { return new AddHoleCommand(this, context); }

private:
    static Kv::Info* describe()
    {
        auto* info = new Kv::Info(L"AddHoleCommand", L"Hole", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        return info;
    }
};

} // namespace

struct SampleCommands::Items {
    AddHoleDefinition addHole;
};

SampleCommands::SampleCommands()
    : m_items(std::make_unique<Items>())
{
}

// Defaulted here because the unique_ptr needs the complete `Items` to delete it, and the header
// only declares that type.
SampleCommands::~SampleCommands() = default;

} // namespace KvHost
