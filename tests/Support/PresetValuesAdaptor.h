#pragma once
// Presets adaptors for tests that read and save preset files without a command: the shape each test's
// adaptor takes, made attached to its set, and one that saves the same values of several kinds into
// every preset.

#include "presets/CommandPreset.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsAdaptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KvTest {

/// A test's adaptor, made only by `attach`, which adds it to its set: the set holds it weakly, so
/// that it lives as long as the caller keeps what `attach` answers. It applies and captures nothing,
/// resets no value and knows no input, unless the test's adaptor says otherwise.
///
///     class CountingAdaptor final : public KvTest::AttachedAdaptor<CountingAdaptor> {
///         friend AttachedAdaptor;
///         using AttachedAdaptor::AttachedAdaptor;
///         bool onLoadPresetValues(const boost::uuids::uuid&, const std::vector<std::wstring>&) override;
///     };
template <class Adaptor>
class AttachedAdaptor : public Kv::CommandPresetsAdaptor {
public:
    /// An adaptor of PRESETS made with the rest of its constructor's arguments.
    template <class... Arguments>
    static std::shared_ptr<Adaptor> attach(Kv::CommandPresets* presets, Arguments&&... arguments)
    {
        std::shared_ptr<Adaptor> adaptor(new Adaptor(presets, std::forward<Arguments>(arguments)...));
        presets->addAdaptor(adaptor);
        return adaptor;
    }

protected:
    explicit AttachedAdaptor(Kv::CommandPresets* presets)
        : Kv::CommandPresetsAdaptor(presets)
    {
    }

    bool onLoadPresetValues(const boost::uuids::uuid&, const std::vector<std::wstring>&) override { return true; }
    bool onResetValue(const std::wstring&) override { return false; }
    bool onSavePresetVaues(const boost::uuids::uuid&) override { return true; }
    std::int32_t onCommandInputValuesSchemaVersion(const std::wstring&) const override { return -1; }
    bool onLoadedPresetValuesDirty() const override { return false; }
};

/// Captures one input holding values of several kinds.
class ValuesAdaptor final : public AttachedAdaptor<ValuesAdaptor> {
    friend AttachedAdaptor;
    using AttachedAdaptor::AttachedAdaptor;

    bool onSavePresetVaues(const boost::uuids::uuid& id) override
    {
        commandPresets()->preset(id)->addInputValues(
            {{0, L"Distance", {{L"value", 2.5}, {L"flip", true}, {L"count", std::int32_t(3)}}},
             {0, L"Name", {{L"value", std::wstring(L"Vent")}}}},
            false);
        return true;
    }
};

} // namespace KvTest
