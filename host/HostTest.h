#pragma once
// The console host as a GoogleTest fixture, for tests that drive commands as the application does:
// the project's own tests and a client's. Header only; the test program links GoogleTest itself.

#include "Host.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/CommandPresetsUtils.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/Text/TextCommandResult.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KvHost {

/// What the registered preset sets hold and the order of the presets, taken when made and put back
/// by `putBack`: the presets added since go, those removed or changed come back as they were, their
/// created, modified and applied times included, and the default and the loaded preset are what
/// they were. Sets registered since are left as they are.
class KeptPresets {
public:
    KeptPresets()
        : m_sorting(Kv::CommandPresets::sorting())
    {
        for (const auto& set : Kv::CommandPresetsOptions::get().commandPresets()) {
            Set& kept = m_sets.emplace_back(Set{set->id(), set->defaultPresetId(), set->loadedPresetId(), {}});
            for (const Kv::CommandPreset* preset : set->presets({}))
                kept.presets.push_back(Preset{preset->id(), preset->displayName(), preset->readOnly(),
                                              preset->persistent(), preset->allInputValues(), preset->created(),
                                              preset->modified(), preset->applied()});
        }
    }

    void putBack() const
    {
        // One write of each file, once every preset is back with its times.
        const auto transaction = Kv::CommandPresetsUtils::CommandPresetsTransactionWrapper::get(true);
        for (const Set& kept : m_sets)
            if (Kv::CommandPresets* set = Kv::CommandPresets::get(kept.id))
                putBack(kept, *set);
        if (Kv::CommandPresets::sorting() != m_sorting)
            Kv::CommandPresets::sorting(m_sorting);
    }

private:
    struct Preset {
        boost::uuids::uuid id;
        std::wstring name;
        bool readOnly;
        bool persistent;
        std::vector<Kv::CommandPresetInputValues> values;
        std::uint64_t created;
        std::uint64_t modified;
        std::uint64_t applied;
    };
    struct Set {
        boost::uuids::uuid id;
        boost::uuids::uuid defaultPreset;
        boost::uuids::uuid loadedPreset;
        std::vector<Preset> presets;
    };

    static bool sameValues(const std::vector<Kv::CommandPresetInputValues>& a,
                           const std::vector<Kv::CommandPresetInputValues>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
            return x.schemaVersion == y.schemaVersion && x.inputKey == y.inputKey && x.values == y.values;
        });
    }

    static void putBack(const Set& kept, Kv::CommandPresets& set)
    {
        const auto wasKept = [&kept](const boost::uuids::uuid& id) {
            return std::any_of(kept.presets.begin(), kept.presets.end(),
                               [&id](const Preset& preset) { return preset.id == id; });
        };
        for (const Kv::CommandPreset* preset : set.presets({}))
            if (!wasKept(preset->id()))
                set.removePreset(preset->id(), false);
        for (const Preset& preset : kept.presets) {
            Kv::CommandPreset* now = set.preset(preset.id);
            if (!now && set.addPreset(preset.id, preset.name, preset.readOnly, preset.persistent, false, false, false))
                now = set.preset(preset.id);
            if (!now)
                continue;
            if (now->displayName() != preset.name)
                now->displayName(preset.name);
            if (!sameValues(now->allInputValues(), preset.values))
                now->setInputValues(preset.values, false);
        }
        if (set.defaultPresetId() != kept.defaultPreset)
            set.defaultPresetId(kept.defaultPreset);
        if (set.loadedPresetId() != kept.loadedPreset && set.preset(kept.loadedPreset))
            set.loadPreset(kept.loadedPreset, false, {});
        // Last, as the name, the values and a preset added back are stamped now.
        for (const Preset& preset : kept.presets)
            if (Kv::CommandPreset* now = set.preset(preset.id))
                if (now->created() != preset.created || now->modified() != preset.modified
                    || now->applied() != preset.applied)
                    now->timestamps(preset.created, preset.modified, preset.applied);
    }

    Kv::ECommandPresetsSorting m_sorting;
    std::vector<Set> m_sets;
};

/// A host with its add-ins added and the sample design open and current. The add-ins come first,
/// in the order given: objects that the test keeps alive until the fixture has gone, or the shared
/// libraries of clients, loaded as `kvhost --add-in` loads them. An add-in that cannot be added or
/// loaded fails the test with its name or path and why. The host, its documents and its add-ins go
/// with the fixture, the commands still running first and the messages left open with them, so
/// that the next test of the process finds none; an add-in whose `terminate` throws fails the test.
///
/// The presets are the process's and their files outlive it: what the test left in the preset sets
/// registered once the add-ins are loaded, and the order of the presets, is put back when the
/// fixture goes, before the add-ins take their sets back, so that neither the next test of the
/// process nor the next process finds it; a test that leaves its presets for another process calls
/// `keepPresets`.
class HostTest : public ::testing::Test {
protected:
    explicit HostTest(const std::vector<std::filesystem::path>& libraries = {})
        : HostTest(std::vector<Kr::IAddIn*>{}, libraries)
    {
    }
    HostTest(const std::vector<Kr::IAddIn*>& addIns, const std::vector<std::filesystem::path>& libraries)
        : m_host(std::make_unique<Host>())
    {
        for (Kr::IAddIn* addIn : addIns)
            if (const std::wstring why = m_host->addAddIn(addIn); !why.empty())
                ADD_FAILURE() << "Cannot add the add-in " << Kr::toUtf8(addIn->toString()) << ": " << Kr::toUtf8(why);
        for (const auto& library : libraries) {
            const std::wstring why = m_host->loadAddIn(library);
            if (!why.empty())
                ADD_FAILURE() << "Cannot load the add-in " << library.string() << ": " << Kr::toUtf8(why);
        }
        m_design = m_host->openSampleDesign();
        m_presets.emplace();
    }
    ~HostTest() override
    {
        if (m_presets)
            m_presets->putBack();
        for (const std::wstring& failure : m_host->close())
            ADD_FAILURE() << Kr::toUtf8(failure);
    }

    Host& host() { return *m_host; }
    Kr::Document* design() const { return m_design; }

    /// Runs a text-command line and expects it to succeed; answers what it answered.
    Kr::TextCommandResult run(const std::wstring& line)
    {
        Kr::TextCommandResult result = m_host->run(line);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(line) << ": " << Kr::toUtf8(result.message());
        return result;
    }

    /// The command on top of the active session's stack: after a commit or a cancel the host's
    /// idle "SelectCommand", which stays beneath every command; null without a session.
    Kv::CommandBase* activeCommand() const
    {
        Kv::CommandMgr* manager = m_host->commandManager();
        return manager ? manager->activeCommand() : nullptr;
    }

    /// The design as `kvhost` prints it: one entity a line, then the undo entries.
    std::string described() const { return Kr::toUtf8(Host::describe(m_design)); }

    /// Leaves the presets as the test leaves them, in memory and in their files.
    void keepPresets() { m_presets.reset(); }

private:
    std::unique_ptr<Host> m_host;
    Kr::Document* m_design = nullptr;
    std::optional<KeptPresets> m_presets;
};

} // namespace KvHost
