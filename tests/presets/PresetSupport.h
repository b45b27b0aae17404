#pragma once
// Shared pieces of the preset tests: a set registered under a fresh uuid, an adaptor that stands
// for a command's inputs, and the test program restarted as another instance of the application.

#include "Support/InstanceBodies.h"
#include "Support/PresetValuesAdaptor.h"
#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PresetTest {

/// Captures one input "Distance" holding the number it is given.
class NumberAdaptor final : public KvTest::AttachedAdaptor<NumberAdaptor> {
public:
    double number;
    /// The schema version of the values its input stores; -1 when it has none to tell.
    std::int32_t valuesVersion = -1;
    /// How many times a preset was applied through it.
    int loads = 0;
    /// How many times it was told anything else: a preset loaded, a value to reset, the session's
    /// data to clear.
    int told = 0;

private:
    friend AttachedAdaptor;

    NumberAdaptor(Kv::CommandPresets* presets, double value)
        : AttachedAdaptor(presets)
        , number(value)
    {
    }
    bool onLoadPresetValues(const boost::uuids::uuid&, const std::vector<std::wstring>&) override
    {
        ++loads;
        return true;
    }
    bool onResetValue(const std::wstring&) override
    {
        ++told;
        return false;
    }
    void onHandlePostPresetLoaded(const boost::uuids::uuid&) override { ++told; }
    void onClearCurrentPresetSessionData() override { ++told; }
    bool onSavePresetVaues(const boost::uuids::uuid& id) override
    {
        commandPresets()->preset(id)->addInputValues({{0, L"Distance", {{L"value", number}}}}, false);
        return true;
    }
    std::int32_t onCommandInputValuesSchemaVersion(const std::wstring&) const override { return valuesVersion; }
};

/// Captures nothing, notes the key of every input it is asked what version its values are of, as
/// the inputs' adaptor reads it to find its input, and runs `act` once as it is asked.
class AskedAdaptor final : public KvTest::AttachedAdaptor<AskedAdaptor> {
public:
    mutable std::function<void()> act;
    /// The keys asked of, in order.
    mutable std::vector<std::wstring> keys;

private:
    friend AttachedAdaptor;
    using AttachedAdaptor::AttachedAdaptor;

    std::int32_t onCommandInputValuesSchemaVersion(const std::wstring& key) const override
    {
        keys.push_back(key);
        if (act)
            std::exchange(act, {})();
        return -1;
    }
};

/// A listener of one set's events, subscribed for as long as it stands.
class SetListener : public Kv::CommandPresetsEventSite {
public:
    explicit SetListener(Kv::CommandPresets* set)
        : m_set(set)
    {
        m_set->subscribe(this);
    }
    ~SetListener() override { m_set->unsubscribe(this); }
    SetListener(const SetListener&) = delete;
    SetListener& operator=(const SetListener&) = delete;

protected:
    Kv::CommandPresets* set() const { return m_set; }

private:
    Kv::CommandPresets* m_set;
};

/// Makes and registers the set of that uuid, reading its file.
inline Kv::CommandPresets* registerSet(const boost::uuids::uuid& id)
{
    std::shared_ptr<Kv::CommandPresets> made = Kv::CommandPresets::make(id, 0, false, false);
    Kv::CommandPresets* set = made.get();
    Kv::CommandPresetsOptions::get().addPresets(std::move(made));
    return set;
}

inline std::wstring fileOf(Kv::CommandPresets* set)
{
    std::vector<std::wstring> alternatives;
    return set->persistFile(alternatives);
}

/// The set of a fixed uuid that several instances share, registered for one test: as the test
/// ends it leaves the registry and its file the test folder, so that the test runs again in the
/// same process as it ran first. Declared before whatever holds on to the set.
class SharedSet {
public:
    explicit SharedSet(const boost::uuids::uuid& id)
        : m_set(registerSet(id))
    {
    }
    ~SharedSet()
    {
        if (!m_set)
            return;
        const std::wstring file = fileOf(m_set);
        Kv::CommandPresetsOptions::get().removePresets(m_set);
        Kr::FileUtil::remove(boost::filesystem::path(file));
    }
    SharedSet(const SharedSet&) = delete;
    SharedSet& operator=(const SharedSet&) = delete;

    Kv::CommandPresets* get() const { return m_set; }

private:
    Kv::CommandPresets* m_set;
};

inline std::string fileText(const std::wstring& path)
{
    std::string text;
    Kr::FileUtil::readTextFile(path, text);
    return text;
}

inline void writeFile(const std::wstring& path, const std::string& text)
{
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, text));
}

/// The names of the records in the file's "Presets".
inline std::vector<std::wstring> recordNames(const std::wstring& path)
{
    std::vector<std::wstring> names;
    const Kr::JSONNode document(fileText(path));
    for (const Kr::JSONRef record : document["CommandPresets"]["Presets"])
        names.push_back(record["name"].asIString());
    return names;
}

inline constexpr const char* roleVariable = "KVTEST_PRESET_ROLE";

/// The role this program was started in by `spawn`, or empty in the first instance.
inline std::string role()
{
    const char* value = std::getenv(roleVariable);
    return value ? value : "";
}

/// Starts this test program again as another instance sharing this one's folders, playing the
/// body `name` (see `KV_INSTANCE_BODY`) in `role`. Answers the child's id.
inline pid_t spawn(const std::string& name, const std::string& childRole)
{
    return KvTest::startInstance(name.c_str(), {{roleVariable, childRole}});
}

/// Waits for the child; true when it ran its tests and they passed.
inline bool succeeded(pid_t child)
{
    return KvTest::instancePassed(child);
}

} // namespace PresetTest
