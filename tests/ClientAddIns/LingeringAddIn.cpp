// A client's add-in that leaves things behind, as a careless client writes one: the command
// "LingeringCommand" stays on the stack until something ends it, and neither the preset set that the
// add-in registers while it initialises nor the one its command registers when it first runs is
// ever taken back. The host loads it from its library and must end the command and release the
// sets before it closes the library.

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "Common/Info/Info.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"

#include "Foundation/AddIns/AddIn.h"

#include <boost/uuid/string_generator.hpp>

#include <memory>

namespace {

class LingeringCommand final : public Kv::CommandBase {
public:
    LingeringCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
        // Shared here too, once the command first runs.
        static const boost::uuids::uuid id = boost::uuids::string_generator()("7C2D9E41-5A3B-4F60-8E17-B94A0C3D2E58");
        if (!Kv::CommandPresets::get(id))
            Kv::CommandPresetsOptions::get().addPresets(
                std::shared_ptr<Kv::CommandPresets>(Kv::CommandPresets::make(id, 0, false, false)));
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
};

Kv::Info* ownedInfo(const std::wstring& id)
{
    auto* info = new Kv::Info(id, id, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

class LingeringDefinition final : public Kv::CommandDefinition {
public:
    LingeringDefinition()
        : Kv::CommandDefinition(ownedInfo(L"LingeringCommand"), true)
    {
    }

private:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
    {
        return new LingeringCommand(this, context);
    }
};

class LingeringAddIn final : public Kr::IUIAddIn {
public:
    std::wstring toString() const override { return L"Lingering"; }
    void initialize() override
    {
        if (!m_definition)
            m_definition = std::make_unique<LingeringDefinition>();
        // Shared here, so that what releases the set is code of this library.
        static const boost::uuids::uuid id = boost::uuids::string_generator()("3F6B1C2E-8D4A-4B7E-9C15-2A7E6D0B4F81");
        if (!Kv::CommandPresets::get(id))
            Kv::CommandPresetsOptions::get().addPresets(
                std::shared_ptr<Kv::CommandPresets>(Kv::CommandPresets::make(id, 0, false, false)));
    }
    void terminate() override { m_definition.reset(); }

private:
    std::unique_ptr<LingeringDefinition> m_definition;
};

LingeringAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    return &s_addIn;
}
