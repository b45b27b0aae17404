/*
 * Decides whether a workspace's walkthrough is due, shows it through a text command and records
 * the version shown. `onExecute` fetches the helper first; the other methods of the task use it
 * unchecked, so they may run only after that.
 */
#include "Common/Scene/TourGuide.h"

#include "Common/Scene/SessionLookups.h"

#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"
#include "Services/CommandLineMgr.h"
#include "Services/SoftwareVersion.h"

namespace Kv::Utility {

ITourGuideHelper::~ITourGuideHelper() = default;

std::string ITourGuideHelper::tourGuideVersion() const
{
    return Kr::SoftwareVersion::currentSoftwareVersion();
}

ShowTourGuideTask::ShowTourGuideTask(bool force)
    : m_force(force)
{
}

ShowTourGuideTask::~ShowTourGuideTask() = default;

bool ShowTourGuideTask::onExecute()
{
    // The optional may be empty, and the pointer inside a filled one may be null; the test below
    // covers both.
    if (auto helper = SessionLookups::activeTourGuideHelper())
        m_helper = std::move(*helper);
    if (!m_helper)
        return true;
    // A launch skipped here still records its version, so one skipped under tests is not due
    // later.
    if (!m_force && (!firstTimeVersionLaunched() || Kr::Test::TestMgr::testing())) {
        updateLastVersionLaunched();
        return true;
    }
    // Holds for a forced task too, and records nothing, so the walkthrough stays due for the next
    // launch.
    if (Kr::CommandLineMgr::optionInCommandLine(kNoLogoOption))
        return true;
    executeTourGuideCmd();
    updateLastVersionLaunched();
    return true;
}

bool ShowTourGuideTask::firstTimeVersionLaunched() const
{
    unsigned major = 0, minor = 0, build = 0;
    if (!Kr::SoftwareVersion::parseVersionString(m_helper->tourGuideVersion(), major, minor, build))
        return false;
    const std::wstring recorded = m_helper->lastVersionLaunched();
    if (recorded.empty())
        return true;
    // The build numbers are read but not compared: going from 3.1.7 to 3.1.9 makes nothing due.
    unsigned lastMajor = 0, lastMinor = 0, lastBuild = 0;
    if (!Kr::SoftwareVersion::parseVersionString(Kr::ToHString(recorded), lastMajor, lastMinor, lastBuild))
        return true;
    // Each number is compared on its own, so an older major version with a greater minor number
    // counts as due.
    return major > lastMajor || minor > lastMinor;
}

void ShowTourGuideTask::updateLastVersionLaunched()
{
    m_helper->setLastVersionLaunched(Kr::ToIString(m_helper->tourGuideVersion()));
}

void ShowTourGuideTask::executeTourGuideCmd()
{
    Kr::TextCommandMgr::get().executeCommandWithoutOutput(m_helper->tourGuideCommand(), true);
}

} // namespace Kv::Utility
