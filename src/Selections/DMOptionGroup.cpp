/*
 * Sets up the options group that holds the resilient-selection switch and names the file it is
 * kept in. The single instance is built on the first get, and its constructor loads the stored
 * values.
 */
#include "Selections/DMOptionGroup.h"

#include "Common/Info/LocalizedString.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"

namespace Kr {

DMOptionGroup::DMOptionGroup(std::string_view id, std::wstring name, std::wstring tooltip)
    : OptionGroup(id, std::move(name), std::move(tooltip))
    , m_resilientSelection(
          "resilientSelectionOptionId", Kv::localizedString("resilientSelectionUserName", "Resilient Selections"),
          Kv::localizedString("resilientSelectionToolTip", "Whether selections use entity tracking"), true, this)
{
    m_resilientSelection.developer(true);
    // Set before the load, so that the group is already machine-specific when its values are read.
    machineSpecific(true);
    Status status;
    // Virtual calls made from here reach this class's onPersistFile, since its own constructor is
    // running. The status is not passed on, so construction completes whatever the load reports.
    load(status);
}

DMOptionGroup::~DMOptionGroup() = default;

DMOptionGroup* DMOptionGroup::get()
{
    static DMOptionGroup group("DMOptionGroup", Kv::localizedString("DMOptionsUserName", "DM Options"),
                               Kv::localizedString("DMOptionsToolTip", "Direct Modeling Options"));
    return &group;
}

std::wstring DMOptionGroup::onPersistFile(std::vector<std::wstring>&)
{
    return toWidePath(PathInfo::bootstrapOptionsDirectory(true) / toPath(machineSpecificOptionFileName() + L".xml"));
}

} // namespace Kr
