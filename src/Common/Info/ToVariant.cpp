/*
 * Turns descriptors, tooltips, limits, unit settings and selections into Qt maps and lists held in
 * a QVariant. Each public function builds its container locally and then assigns it, so whatever
 * the variant held before is replaced, not merged. fromInfo is the hub: fromInfoVector calls it
 * per item, and it nests tooltips and tips through the variantOf helpers. The key strings are the
 * contract with whoever reads the maps, so renaming one breaks that reader.
 */
#include "Common/Info/ToVariant.h"

#include "Common/Info/Info.h"
#include "Foundation/Data/Base64.h"
#include "Foundation/Resources/Resource.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/SelectionSet.h"
#include "Units/UnitDisplaySettings.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Kv::ToVariant {

namespace {

QString text(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

QString utf8(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Adapts the out-parameter form to a value, which lets fromInfo nest the map directly in an insert
// call.
QVariant variantOf(const ToolTipInfo& tooltip)
{
    QVariant variant;
    fromToolTipInfo(tooltip, variant);
    return variant;
}

QVariant variantOf(const TipsAndTricksInfo& tipsAndTricks)
{
    QVariant variant;
    fromTipsAndTricksInfo(tipsAndTricks, variant);
    return variant;
}

/// The stored image data as it stands; without any, the clip's file as a PNG data address, read
/// anew each time.
std::string toolClipImageData(const ToolTipInfo& tooltip)
{
    const std::string& stored = tooltip.toolClipImageData();
    // Stored data wins over the file; with neither, the empty stored string is the answer.
    if (!stored.empty() || !tooltip.toolClip())
        return stored;
    const std::string encoded = Kr::Base64::encodeFileBase64(tooltip.toolClip()->localPath(false));
    // An empty encoding stays empty, since the prefix alone would look like image data to a reader
    // that tests for an empty string.
    return encoded.empty() ? encoded : "data:image/png;base64," + encoded;
}

} // namespace

void fromInfo(const Info& info, QVariant& variant)
{
    QVariantMap map;
    map.insert(QStringLiteral("key"), text(info.key()));
    map.insert(QStringLiteral("name"), text(info.name()));
    map.insert(QStringLiteral("hotkey"), utf8(info.hotkey()));
    // The info is const, so this picks the const tooltip() overload, which just reads; the other
    // one would give the descriptor a block for rarely used values. The same holds for
    // tipsAndTricks().
    map.insert(QStringLiteral("tooltip"), variantOf(info.tooltip()));
    map.insert(QStringLiteral("tipsAndTricks"), variantOf(info.tipsAndTricks()));
    map.insert(QStringLiteral("isExtended"), info.isExtended());
    // The unsigned id goes out as a signed 64-bit value: from 2^63 up it reads as negative, so the
    // largest id becomes -1, and a cast back to unsigned restores it.
    map.insert(QStringLiteral("id"), static_cast<qint64>(info.id()));
    map.insert(QStringLiteral("editableText"), text(info.editableText().first));
    map.insert(QStringLiteral("resourceId"), text(info.resourceID()));
    map.insert(QStringLiteral("ciStatusIconResourceId"), text(info.ciStatusIconResourceId()));
    map.insert(QStringLiteral("ciStatusIconColor"), text(info.ciStatusIconColor()));
    map.insert(QStringLiteral("ciStatusTooltip"), variantOf(info.ciStatusTooltip()));
    // Without an icon the key is still present, holding a null string.
    map.insert(QStringLiteral("icon"), info.icon() ? text(info.icon()->uri()) : QString());
    variant = map;
}

void fromInfoVector(const std::vector<Info*>& infos, QVariant& variant)
{
    QVariantList list;
    for (const Info* info : infos) {
        // Null entries leave no gap: {a, null, b} gives a list of two with b at index 1, so list
        // positions need not match positions in the vector.
        if (!info)
            continue;
        QVariant entry;
        fromInfo(*info, entry);
        list.append(entry);
    }
    variant = list;
}

void fromToolTipInfo(const ToolTipInfo& tooltip, QVariant& variant)
{
    QVariantMap map;
    // An empty tooltip gives an empty map, not an invalid variant, so a reader finds none of these
    // keys, not even isExtended.
    if (!tooltip.isEmpty()) {
        map.insert(QStringLiteral("text"), text(tooltip.text()));
        map.insert(QStringLiteral("textIsHorizontal"), tooltip.textIsHorizontal());
        map.insert(QStringLiteral("prefix"), text(tooltip.prefix()));
        map.insert(QStringLiteral("base"), text(tooltip.base()));
        map.insert(QStringLiteral("suffix"), text(tooltip.suffix()));
        map.insert(QStringLiteral("description"), text(tooltip.description()));
        map.insert(QStringLiteral("isExtended"), tooltip.isExtended());
        map.insert(QStringLiteral("hasLightBackground"), tooltip.hasLightBackground());
        map.insert(QStringLiteral("toolClipImageData"), utf8(toolClipImageData(tooltip)));
    }
    variant = map;
}

void fromTipsAndTricksInfo(const TipsAndTricksInfo& tipsAndTricks, QVariant& variant)
{
    QVariantMap map;
    // As with tooltips, empty input gives a map without keys, so isValid is then absent rather
    // than false.
    if (!tipsAndTricks.isEmpty()) {
        map.insert(QStringLiteral("isValid"), tipsAndTricks.isValid());
        map.insert(QStringLiteral("title"), text(tipsAndTricks.title()));
        map.insert(QStringLiteral("tips"), text(tipsAndTricks.tips()));
        map.insert(QStringLiteral("description"), text(tipsAndTricks.description()));
        map.insert(QStringLiteral("moreInfo"), text(tipsAndTricks.moreInfo()));
    }
    variant = map;
}

void fromHasLimitDouble(bool exists, bool inclusive, double value, QVariant& variant)
{
    QVariantMap map;
    // All three keys are written even without a limit, so a reader must test exists before using
    // value.
    map.insert(QStringLiteral("exists"), exists);
    map.insert(QStringLiteral("inclusive"), inclusive);
    map.insert(QStringLiteral("value"), value);
    variant = map;
}

void fromUnitDisplaySettings(const Kr::Units::UnitDisplaySettings& s, QVariant& variant)
{
    // Integers go out as 32-bit ints: 16-bit values widen with their own signedness.
    auto integer = [](auto value) { return QVariant(static_cast<int>(value)); };
    QVariantMap map;
    map.insert(QStringLiteral("generalPrecision"), integer(s.generalPrecision()));
    map.insert(QStringLiteral("maximumDigits"), integer(s.maximumDigits()));
    map.insert(QStringLiteral("invertDirection"), s.invertDirection());
    map.insert(QStringLiteral("interactiveRender"), s.interactiveRender());
    map.insert(QStringLiteral("scientificPrecision"), integer(s.scientificPrecision()));
    map.insert(QStringLiteral("lengthDisplay"), integer(s.lengthDisplay()));
    map.insert(QStringLiteral("degreeDisplay"), integer(s.degreeDisplay()));
    map.insert(QStringLiteral("scientificNotation"), s.scientificNotation());
    map.insert(QStringLiteral("compressUnits"), s.compressUnits());
    map.insert(QStringLiteral("angularPrecision"), integer(s.angularPrecision()));
    map.insert(QStringLiteral("isDecimalPointFullStop"), s.isDecimalPointFullStop());
    // Goes out as a number, not as text.
    map.insert(QStringLiteral("decimalPoint"), integer(s.decimalPoint()));
    map.insert(QStringLiteral("shouldDisplayAbbreviation"), s.shouldDisplayAbbreviation());
    map.insert(QStringLiteral("shouldDisplaySymbol"), s.shouldDisplaySymbol());
    map.insert(QStringLiteral("specifiedByNode"), s.specifiedByNode());
    map.insert(QStringLiteral("hideTrailingZeroes"), s.hideTrailingZeroes());
    map.insert(QStringLiteral("minimumPrecision"), integer(s.minimumPrecision()));
    map.insert(QStringLiteral("useScientificNotationAboveThreshold"), s.useScientificNotationAboveThreshold());
    map.insert(QStringLiteral("useScientificNotationBelowThreshold"), s.useScientificNotationBelowThreshold());
    map.insert(QStringLiteral("materialUnitDisplay"), integer(s.materialUnitDisplay()));
    variant = map;
}

void fromSelectionSet(const Kr::SelectionSet& set, QVariant& variant)
{
    QVariantList list;
    // Entries that are not logical selections are left out, null ones included because
    // dynamic_cast of null gives null; the list can thus be shorter than the set.
    for (const auto& selection : set.selections())
        if (const auto* logical = dynamic_cast<const Kr::LogicalSelection*>(selection.get()))
            list.append(text(Kr::OnkMgr::get().objectPathToString(logical->logicalPath())));
    variant = list;
}

} // namespace Kv::ToVariant
