// A client's add-in that listens to the presets of the host's sample extrusion and ends the running
// command on the notice that the variable KV_PRESET_LISTENER names: "Added", "SavedBefore",
// "LoadedDirty" (told while the save takes the inputs' values), "SavedAfter" or "Removed", as a
// client that closes its dialog once a preset is kept would. It says on standard error when it did.

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "presets/CommandPresets.h"

#include "Foundation/AddIns/AddIn.h"

#include <boost/uuid/string_generator.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string named()
{
    const char* notice = std::getenv("KV_PRESET_LISTENER");
    return notice ? notice : "";
}

class EndsTheCommand final : public Kv::CommandPresetsEventSite {
public:
    void act(const char* notice)
    {
        if (m_acted || named() != notice)
            return;
        Kv::SessionMgr* sessions = Kv::SessionMgr::get(-1, false);
        Kv::AssetSession* session = sessions ? sessions->activeAssetSession() : nullptr;
        Kv::CommandMgr* manager = session ? session->commandManager() : nullptr;
        Kv::CommandBase* command = manager ? manager->activeCommand() : nullptr;
        if (!command || !command->commandDefinition() || command->commandDefinition()->id() != L"ExtrudeCommand")
            return;
        m_acted = true;
        std::fprintf(stderr, "preset listener: ended ExtrudeCommand on %s\n", notice);
        command->destroy(Kv::CommandBase::eCancelled);
    }

private:
    static bool before(const Kv::CommandPresetsEvent* event) { return event->timing() == Kr::Event::Before; }

    void onCommandPresetsDataEntryAdded(Kv::CommandPresetsEvent*) override { act("Added"); }
    void onCommandPresetsDataEntrySaved(Kv::CommandPresetsEvent* event) override
    {
        act(before(event) ? "SavedBefore" : "SavedAfter");
    }
    void onCommandPresetsDataEntryRemoved(Kv::CommandPresetsEvent* event) override
    {
        if (before(event))
            act("Removed");
    }
    void onCommandPresetsDataLoadedEntryDirtyChange(Kv::CommandPresetsLoadedEntryDirtyEvent*) override
    {
        act("LoadedDirty");
    }

    bool m_acted = false;
};

/// The sample's preset set, as the host registers it.
Kv::CommandPresets* extrusionPresets()
{
    static const boost::uuids::uuid id = boost::uuids::string_generator()("6E0C2B8A-41D3-4F57-9A0E-3C5D7B21E9F4");
    return Kv::CommandPresets::get(id);
}

class PresetListenerAddIn final : public Kr::IUIAddIn {
public:
    std::wstring toString() const override { return L"PresetListener"; }
    void initialize() override
    {
        if (Kv::CommandPresets* presets = extrusionPresets())
            presets->subscribe(&m_listener);
    }
    void terminate() override
    {
        if (Kv::CommandPresets* presets = extrusionPresets())
            presets->unsubscribe(&m_listener);
    }

private:
    EndsTheCommand m_listener;
};

PresetListenerAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    return &s_addIn;
}
