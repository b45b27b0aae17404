/*
 * Sets up the two option groups that hold remembered input values. Each is a single object that
 * loads its options while it is constructed, on the first call of its get. They differ in name and
 * title, and share the helpers that choose the files and do the loading.
 */
#include "Inputs/Options/RememberedValueOptionGroups.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Options/OptionGroup.h"
#include "Foundation/Status.h"

namespace Kv {

namespace {

std::wstring optionFile(const boost::filesystem::path& folder, const std::wstring& baseName)
{
    // Normalising works on the path's text alone and does not look at the disk.
    return Kr::toWidePath((folder / Kr::toPath(baseName + L".xml")).lexically_normal());
}

/// Both groups live with the machine-specific options and read the older places the same way.
std::wstring machineSpecificPersistFile(std::vector<std::wstring>& alternatives)
{
    // Entries are appended, so anything the caller already put in the list stays ahead of these
    // two.
    alternatives.push_back(optionFile(Kr::PathInfo::optionsDirectory(true), Kr::serverOptionFileName()));
    alternatives.push_back(optionFile(Kr::PathInfo::optionsDirectoryOld(true), Kr::globalOptionFileName()));
    return optionFile(Kr::PathInfo::bootstrapOptionsDirectory(true), Kr::machineSpecificOptionFileName());
}

void loadMachineSpecific(Kr::OptionGroup& group)
{
    // Set before the load, so the group is already marked when its file is read. The status is not
    // passed on: construction goes on whatever the load reports.
    group.machineSpecific(true);
    Kr::Status status;
    group.load(status, false);
}

} // namespace

UIRemLastSetValueOptionGroup::UIRemLastSetValueOptionGroup()
    : Kr::OptionGroup("UIRemLastSetValueOptionGroup", L"Remember Last Setting", L"Remember Last Setting")
{
    // Done in this constructor and not in the base's, so that a virtual call made during the load
    // reaches the onPersistFile of this class.
    loadMachineSpecific(*this);
}

UIRemLastSetValueOptionGroup::~UIRemLastSetValueOptionGroup() = default;

UIRemLastSetValueOptionGroup* UIRemLastSetValueOptionGroup::get()
{
    static UIRemLastSetValueOptionGroup group;
    return &group;
}

std::wstring UIRemLastSetValueOptionGroup::onPersistFile(std::vector<std::wstring>& alternatives)
{
    return machineSpecificPersistFile(alternatives);
}

UIMRUValueOptionGroup::UIMRUValueOptionGroup()
    : Kr::OptionGroup("UIMRUValueOptionGroup", L"Most Recently Used Values", L"Most Recently Used Values")
{
    loadMachineSpecific(*this);
}

UIMRUValueOptionGroup::~UIMRUValueOptionGroup() = default;

UIMRUValueOptionGroup* UIMRUValueOptionGroup::get()
{
    static UIMRUValueOptionGroup group;
    return &group;
}

std::wstring UIMRUValueOptionGroup::onPersistFile(std::vector<std::wstring>& alternatives)
{
    return machineSpecificPersistFile(alternatives);
}

} // namespace Kv
