/*
 * Turns a selection input's value, its highlights and its limits into text or JSON. The transcript
 * writers overwrite the entry with a command and the input's key, then add a path and a point for
 * each selection through appendSelection, which drops those without a path. The helpers share one
 * rule: an empty path text means that the selection is left out.
 */
#include "Inputs/Selection/SelectionInputFormats.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Geometry/TypesText.h"
#include "Inputs/Selection/SelectionAdmission.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Model/Paths/OccurrencePathConvertor.h"

namespace Kv {

namespace {

std::wstring quotedPath(const Kr::LogicalSelection& selection)
{
    const std::wstring path = Kr::OnkMgr::get().objectPathToString(selection.logicalPath());
    // An empty path stays unquoted, because the quotes alone would make it look like a path to
    // appendSelection.
    return path.empty() ? std::wstring() : Kr::Strings::quote(path);
}

/// Appends " PATH POINT" when the path text is not empty.
void appendSelection(std::wstring& entry, const std::wstring& path, const OvGePoint3d& point)
{
    if (path.empty())
        return;
    entry.append(L" ").append(path).append(L" ").append(Kr::Types::Point3dToString(point));
}

std::wstring limitText(const SelectionAdmission::Limit& limit)
{
    // The count means something only when the limit is required: a required 2 reads "2", while a
    // limit not required reads "none" whatever its count.
    return limit.required ? std::to_wstring(limit.count) : std::wstring(L"none");
}

/// The selections a pass-form line names.
Kr::SelectionList passedSelections(const Kr::SelectionSet& value, const Kr::SelectionList& before)
{
    // Only the sizes decide the direction. With A, B, C before and A, B now, the line names C;
    // with A before and A, B now, it names B. At equal sizes the newest of the value is named too.
    if (before.size() > value.size()) {
        Kr::SelectionList removed;
        for (const auto& selection : before)
            if (!value.contains(selection))
                removed.push_back(selection);
        return removed;
    }
    if (!value.empty())
        return {value.selections().back()};
    // Nothing was held before and nothing is held now, so the line ends after the key.
    return {};
}

} // namespace

std::wstring getONKString(const Kr::StrongRef<Kr::LogicalSelection>& selection)
{
    if (!selection)
        return {};
    // Unlike in the transcript lines, the blank and the point are written even when the path is
    // empty.
    return quotedPath(*selection) + L" " + Kr::Types::Point3dToString(selection->hitPoint(Kr::HitInfoKind::Picked));
}

namespace SelectionInputFormats {

void writeSelectionLine(const SelectionCommandInput& input, std::wstring& entry, SelectionLine form,
                        const Kr::SelectionList& before)
{
    const bool full = form == SelectionLine::Full;
    // An empty value still gives a line in the full form, the command and the key alone.
    entry = (full ? L"Commands.SetSelections " : L"Commands.PassObjectToSelectionInput ") + input.key();
    const Kr::SelectionList listed = full ? input.value().selections() : passedSelections(input.value(), before);

    for (const auto& selection : listed) {
        Kr::StrongRef<Kr::LogicalSelection> logical(dynamic_cast<Kr::LogicalSelection*>(selection.get()));
        if (!logical)
            continue;
        // The object path is the default text, worked out before the listeners are asked, and
        // stands unless one of them sets the handled flag.
        std::wstring path = quotedPath(*logical);
        SelectionInputTranscriptEntryDelegateEvent delegate(&input, logical);
        CommandInputEventSource::get().fireCommandInputEvent(&delegate);
        // The listener's text goes in as it is, without quoting here; the picked point still
        // follows it.
        if (delegate.handled())
            path = delegate.transcriptEntry();
        appendSelection(entry, path, logical->hitPoint(Kr::HitInfoKind::Picked));
    }
}

void writePreselectionLine(const SelectionCommandInput& input, std::wstring& entry,
                           const Kr::StrongRef<Kr::Selection>& selection, bool preselection)
{
    if (!Kr::TranscriptMgr::get().selectThroughOnk() || !selection || !selection->isValid())
        return;
    entry = (preselection ? L"Commands.PreSelection " : L"Commands.PreUnSelection ") + input.key();
    const auto* logical = dynamic_cast<const Kr::LogicalSelection*>(selection.get());
    // By now ENTRY holds the command and the key, so a selection that is not a logical one leaves
    // a line without path or point.
    if (!logical)
        return;
    // A highlight prefers the nominal point and falls back to the picked one, whereas the value
    // lines take the picked point throughout.
    const Kr::HitInfoKind kind =
        logical->hasHitInfo(Kr::HitInfoKind::Nominal) ? Kr::HitInfoKind::Nominal : Kr::HitInfoKind::Picked;
    appendSelection(entry, quotedPath(*logical), logical->hitPoint(kind));
}

void storeValue(const SelectionCommandInput& input, Kr::JSONNode& node)
{
    Kr::JSONNode selections;
    // Made an array up front, so that an empty value is stored as an empty array.
    selections.makeEmptyArray();
    for (const auto& selection : input.value().selections()) {
        if (!dynamic_cast<Kr::LogicalSelection*>(selection.get()))
            continue;
        // A preview may have invalidated geometry that must still be written.
        if (!selection->isValid())
            selection->markValid(true);
        Kr::JSONNode entry;
        entry.makeEmptyObject();
        // A selection that cannot be converted is skipped, so the array may be shorter than the
        // value.
        if (Kr::Comp::OccurrencePathConvertor::SelectionToJSON(selection, entry))
            selections.push_back(entry);
    }
    // A node that is already an object keeps its other members; anything else it held is replaced.
    if (!node.isObject())
        node.makeEmptyObject();
    node[Kr::ToHString(input.key())] = selections;
}

std::wstring describeCounts(const SelectionAdmission& admission, std::size_t current)
{
    // With a required minimum of 1, no maximum and nothing selected this reads "+ selections
    // (minimum 1, maximum none, current 0)".
    return L"+ selections (minimum " + limitText(admission.minimum()) + L", maximum " + limitText(admission.maximum())
         + L", current " + std::to_wstring(current) + L")";
}

} // namespace SelectionInputFormats

void SelectionCommandInputPreSelectionTranscriptTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    // Without an input there is no key to write, so ENTRY stays as it came.
    if (m_input)
        m_input->createPreSelectionTranscriptEntry(entry, m_selection, m_kind == PreSelection);
}

} // namespace Kv
