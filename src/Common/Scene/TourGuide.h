#pragma once

#include "Common/Export.h"

#include "Foundation/Tasks/Task.h"

#include <memory>
#include <string>

namespace Kv::Utility {

/// A workspace's walkthrough: the version it belongs to, the text command that shows it, and
/// where the version last shown is kept (the workspace's business). Handed out by the workspace's
/// environment definition.
class KV_API ITourGuideHelper {
public:
    virtual ~ITourGuideHelper();
    /// The running software's version by default.
    virtual std::string tourGuideVersion() const;
    virtual void setLastVersionLaunched(const std::wstring& version) = 0;
    /// Empty when none was recorded.
    virtual std::wstring lastVersionLaunched() const = 0;
    virtual std::wstring tourGuideCommand() const = 0;

    ITourGuideHelper(const ITourGuideHelper&) {}
    ITourGuideHelper& operator=(const ITourGuideHelper&) { return *this; }

protected:
    ITourGuideHelper() = default;
};

/// Shows the active workspace's walkthrough once per major or minor step of its version, unless
/// forced. Runs once, finishing whatever happens; not while the host's tests run (unless forced)
/// nor with "nologo" on the command line.
class KV_API ShowTourGuideTask : public Kr::Task {
    KR_INTERFACE(Kv::Utility::ShowTourGuideTask, Kr::Task)

public:
    static constexpr const wchar_t* kNoLogoOption = L"nologo";

    explicit ShowTourGuideTask(bool force = false);
    ~ShowTourGuideTask() override;

    bool onExecute() override;

protected:
    /// Whether the helper's version is newer in its major or its minor number than the recorded
    /// one; always when no version, or one that does not read as a version, is recorded; never
    /// when the helper's own version does not read as one.
    bool firstTimeVersionLaunched() const;
    void updateLastVersionLaunched();
    void executeTourGuideCmd();

private:
    bool m_force;
    std::unique_ptr<ITourGuideHelper> m_helper;
};

} // namespace Kv::Utility
