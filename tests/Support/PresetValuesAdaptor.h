#pragma once
// A presets adaptor for tests that read and save preset files without a command: every preset it
// saves captures the same values of several kinds.

#include "presets/CommandPreset.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsAdaptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KvTest {

/// Captures one input holding values of several kinds.
class ValuesAdaptor final : public Kv::CommandPresetsAdaptor {
public:
    static std::shared_ptr<ValuesAdaptor> attach(Kv::CommandPresets* presets)
    {
        std::shared_ptr<ValuesAdaptor> adaptor(new ValuesAdaptor(presets));
        presets->addAdaptor(adaptor);
        return adaptor;
    }

private:
    explicit ValuesAdaptor(Kv::CommandPresets* presets)
        : Kv::CommandPresetsAdaptor(presets)
    {
    }

    bool onLoadPresetValues(const boost::uuids::uuid&, const std::vector<std::wstring>&) override { return true; }
    bool onResetValue(const std::wstring&) override { return false; }
    bool onSavePresetVaues(const boost::uuids::uuid& id) override
    {
        commandPresets()->preset(id)->addInputValues(
            {{0, L"Distance", {{L"value", 2.5}, {L"flip", true}, {L"count", std::int32_t(3)}}},
             {0, L"Name", {{L"value", std::wstring(L"Vent")}}}},
            false);
        return true;
    }
    std::int32_t onCommandInputValuesSchemaVersion(const std::wstring&) const override { return -1; }
    bool onLoadedPresetValuesDirty() const override { return false; }
};

} // namespace KvTest
