#include "Manipulators/Patterns/ManipulatorInputs.h"

#include "Common/Info/Info.h"
#include "Common/LocalizedString.h"
#include "Common/Resources/Resources.h"

namespace Kv {

Info describedPatternInfo(const wchar_t* key, const std::wstring& name, const std::wstring& description,
                          Kr::ImageSetResource* icon)
{
    return Info(key, name, icon, ToolTipInfo(name, description, nullptr, std::string(), ToolTipFormatAuto));
}

Info* ManipulatorInputs::s_circularPatternSuppressionInfo()
{
    static const std::wstring name = localizedString("CircularSuppressionOccurence", "Suppression");
    static const std::wstring description =
        localizedString("infoCircularSuppressOccurenceDesc", "Displays a suppression checkbox over each pattern "
                                                             "instance. Uncheck instances to remove them from the "
                                                             "pattern.");
    static Info info = describedPatternInfo(L"infoCircularSuppressOccurence", name, description);
    return &info;
}

Info* ManipulatorInputs::s_pathPatternSuppressionInfo()
{
    static const std::wstring name = localizedString("PathSuppressionOccurence", "Suppression");
    static const std::wstring description =
        localizedString("infoPathSuppressOccurenceDesc", "Displays a suppression checkbox over each pattern "
                                                         "instance. Uncheck instances to remove them from the "
                                                         "pattern.");
    static Info info = describedPatternInfo(L"infoPathSuppressOccurence", name, description);
    return &info;
}

Info* ManipulatorInputs::s_rectangularPatternSuppressionInfo()
{
    static const std::wstring name = localizedString("RectangularSuppressionOccurence", "Suppression");
    static const std::wstring description =
        localizedString("infoRectangularSuppressOccurenceDesc", "Displays a suppression checkbox over each pattern "
                                                                "instance. Uncheck instances to remove them from "
                                                                "the pattern.");
    static Info info = describedPatternInfo(L"infoRectangularSuppressOccurence", name, description);
    return &info;
}

Info* ManipulatorInputs::s_patternExtentInfo()
{
    static const std::wstring name = localizedString("ExtentType", "Extent");
    static const std::wstring description =
        localizedString("infoExtentTypeDesc", "Distributes pattern instances evenly along the full extent of the "
                                              "distance value that you specify.");
    static Info info = describedPatternInfo(L"infoExtentType", name, description, Resources::pattern_distance_extent());
    return &info;
}

Info* ManipulatorInputs::s_patternSpacingInfo()
{
    static const std::wstring name = localizedString("SpacingType", "Spacing");
    static const std::wstring description =
        localizedString("infoSpacingTypeDesc", "Distributes pattern instances so that they are spaced at the "
                                               "distance value that you specify.");
    static Info info =
        describedPatternInfo(L"infoSpacingType", name, description, Resources::pattern_distance_spacing());
    return &info;
}

const std::wstring& ManipulatorInputs::s_patternDistributionStr()
{
    static const std::wstring text = localizedString("DistanceType", "Distribution");
    return text;
}

} // namespace Kv
