#pragma once
// Deferred preset work for the application's commands and dialogs; this library makes neither.

#include "Common/Export.h"

#include "Foundation/Tasks/Task.h"

#include <boost/uuid/uuid.hpp>

#include <string>
#include <vector>

namespace Kv {

/// Loads the default preset of a set; finishes in one run, also when the set is gone.
class KV_API LoadDefaultCommandPresetTask : public Kr::Task {
    KR_INTERFACE(Kv::LoadDefaultCommandPresetTask, Kr::Task)

public:
    explicit LoadDefaultCommandPresetTask(const boost::uuids::uuid& presetsId)
        : m_presetsId(presetsId)
    {
    }
    LoadDefaultCommandPresetTask(const LoadDefaultCommandPresetTask&) = default;
    LoadDefaultCommandPresetTask(LoadDefaultCommandPresetTask&&) = default;

    bool onExecute() override;

private:
    boost::uuids::uuid m_presetsId;
};

/// Re-applies a set's loaded preset to every input but those of the keys, which keep their
/// values; finishes in one run, also when the set is gone, or goes as its adaptors let go of the
/// session's data, which applies nothing.
class KV_API ResetCurrentCommandPresetTask : public Kr::Task {
    KR_INTERFACE(Kv::ResetCurrentCommandPresetTask, Kr::Task)

public:
    ResetCurrentCommandPresetTask(const boost::uuids::uuid& presetsId, bool flag, std::vector<std::wstring> keys)
        : m_presetsId(presetsId)
        , m_flag(flag)
        , m_keys(std::move(keys))
    {
    }
    ResetCurrentCommandPresetTask(const ResetCurrentCommandPresetTask&) = default;
    ResetCurrentCommandPresetTask(ResetCurrentCommandPresetTask&&) = default;

    bool onExecute() override;

private:
    boost::uuids::uuid m_presetsId;
    /// Carried for the application; the reset does not use it.
    bool m_flag;
    std::vector<std::wstring> m_keys;
};

} // namespace Kv
