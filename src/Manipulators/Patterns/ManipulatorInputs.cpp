/*
 * Makes each description as a function-local static on the first call and hands out its address,
 * so all callers share one object. Every description goes through one helper, and the three
 * suppression ones through a second that supplies their common English wording. The texts are
 * looked up during that first call and stay as they were then.
 */
#include "Manipulators/Patterns/ManipulatorInputs.h"

#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Resources/Resources.h"

#include <cstddef>

namespace Kv {

Info describedPatternInfo(const wchar_t* key, const std::wstring& name, const std::wstring& description,
                          Kr::ImageSetResource* icon)
{
    return Info(key, name, icon, ToolTipInfo(name, description, nullptr, std::string(), ToolTipFormatAuto));
}

namespace {

/// The suppression check boxes differ only in their key and text ids: each pattern kind can be
/// translated on its own.
template <std::size_t NameIdLength, std::size_t DescriptionIdLength>
Info suppressionInfo(const wchar_t* key, const char (&nameId)[NameIdLength],
                     const char (&descriptionId)[DescriptionIdLength])
{
    // The ids arrive as references to arrays, so their lengths are still part of the type when
    // they reach `localizedString`; a plain `const char*` would not bind here. No icon is passed,
    // so the default null applies.
    return describedPatternInfo(key, localizedString(nameId, "Suppression"),
                                localizedString(descriptionId, "Displays a suppression checkbox over each pattern "
                                                               "instance. Uncheck instances to remove them from the "
                                                               "pattern."));
}

} // namespace

Info* ManipulatorInputs::s_circularPatternSuppressionInfo()
{
    // The language runs this initialisation once, even when two threads make the first call
    // together.
    static Info info = suppressionInfo(L"infoCircularSuppressOccurence", "CircularSuppressionOccurence",
                                       "infoCircularSuppressOccurenceDesc");
    return &info;
}

Info* ManipulatorInputs::s_pathPatternSuppressionInfo()
{
    static Info info =
        suppressionInfo(L"infoPathSuppressOccurence", "PathSuppressionOccurence", "infoPathSuppressOccurenceDesc");
    return &info;
}

Info* ManipulatorInputs::s_rectangularPatternSuppressionInfo()
{
    static Info info = suppressionInfo(L"infoRectangularSuppressOccurence", "RectangularSuppressionOccurence",
                                       "infoRectangularSuppressOccurenceDesc");
    return &info;
}

Info* ManipulatorInputs::s_patternExtentInfo()
{
    static Info info = describedPatternInfo(
        L"infoExtentType", localizedString("ExtentType", "Extent"),
        localizedString("infoExtentTypeDesc", "Distributes pattern instances evenly along the full extent of the "
                                              "distance value that you specify."),
        Resources::pattern_distance_extent());
    return &info;
}

Info* ManipulatorInputs::s_patternSpacingInfo()
{
    // Going by the two tooltips, four instances with a value of 30 stand 10 apart under the extent
    // choice, but 30 apart, 90 in all, under this one.
    static Info info = describedPatternInfo(
        L"infoSpacingType", localizedString("SpacingType", "Spacing"),
        localizedString("infoSpacingTypeDesc", "Distributes pattern instances so that they are spaced at the "
                                               "distance value that you specify."),
        Resources::pattern_distance_spacing());
    return &info;
}

const std::wstring& ManipulatorInputs::s_patternDistributionStr()
{
    // Returned by reference, which stays valid between calls because the text is static.
    static const std::wstring text = localizedString("DistanceType", "Distribution");
    return text;
}

} // namespace Kv
