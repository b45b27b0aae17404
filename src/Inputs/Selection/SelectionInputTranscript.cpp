// The selection input's transcript lines, its JSON value, its diagnostic text and the JSON
// description "select".

#include "Foundation/Data/JSON.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Foundation/UniqueString.h"
#include "Geometry/TypesText.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Model/Paths/OccurrencePathConvertor.h"
#include "Selections/CompositeSelectionFilter.h"

namespace Kv {

namespace {

// An empty path stays empty instead of becoming a pair of quotes, which is what lets
// appendSelection leave such a selection out.
std::wstring quotedPath(const Kr::LogicalSelection& selection)
{
    const std::wstring path = Kr::OnkMgr::get().objectPathToString(selection.logicalPath());
    return path.empty() ? std::wstring() : Kr::Strings::quote(path);
}

/// Appends " PATH POINT" when the path text is not empty.
void appendSelection(std::wstring& entry, const std::wstring& path, const OvGePoint3d& point)
{
    if (path.empty())
        return;
    entry.append(L" ").append(path).append(L" ").append(Kr::Types::Point3dToString(point));
}

// A limit that is set to 0 reads "0", so it can be told from one that is not set.
std::wstring countText(bool set, std::uint32_t count)
{
    return set ? std::to_wstring(count) : std::wstring(L"none");
}

} // namespace

// A null selection gives an empty string. An object without a path text still gives the space and
// its picked point, unlike in the transcript lines.
std::wstring getONKString(const Kr::StrongRef<Kr::LogicalSelection>& selection)
{
    if (!selection)
        return {};
    return quotedPath(*selection) + L" " + Kr::Types::Point3dToString(selection->hitPoint(Kr::HitInfoKind::Picked));
}

// Writes one of two forms: the set form lists the whole value, the pass form only what the last
// change took out or brought in. ENTRY is left untouched when selecting by path is off, during
// preselection, and for ignored changes unless the implicit flag asks for them.
void SelectionCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    if (!Kr::TranscriptMgr::get().selectThroughOnk() || m_preselectionInProgress
        || (m_ignoreSelectionAddRemove && !m_transcriptImplicitSelectionChange))
        return;

    Kr::SelectionList listed = value().selections();
    if (m_transcriptImplicitSelectionChange) {
        entry = L"Commands.SetSelections " + key();
    } else {
        entry = L"Commands.PassObjectToSelectionInput " + key();
        // A snapshot larger than the value means that selections left, and those are listed:
        // snapshot A, B, C against value A, C gives B. Otherwise the newest selection of the value
        // is taken as the one that arrived. If both are empty, the line is just the command and
        // the key.
        if (m_sessionSnapshot.size() > value().size()) {
            listed.clear();
            for (const auto& selection : m_sessionSnapshot)
                if (!value().contains(selection))
                    listed.push_back(selection);
        } else if (!value().empty()) {
            listed = {value().selections().back()};
        }
        // The session mirror leaves the snapshot in place for this form while the transcript
        // records, so it is used up here.
        m_sessionSnapshot.clear();
    }

    for (const auto& selection : listed) {
        Kr::StrongRef<Kr::LogicalSelection> logical(dynamic_cast<Kr::LogicalSelection*>(selection.get()));
        if (!logical)
            continue;
        std::wstring path = quotedPath(*logical);
        // A listener may supply its own text in place of the quoted path. It is used as given,
        // without quoting, and an empty one drops the selection from the line.
        SelectionInputTranscriptEntryDelegateEvent delegate(this, logical);
        CommandInputEventSource::get().fireCommandInputEvent(&delegate);
        if (delegate.handled())
            path = delegate.transcriptEntry();
        appendSelection(entry, path, logical->hitPoint(Kr::HitInfoKind::Picked));
    }
}

void SelectionCommandInput::createPreSelectionTranscriptEntry(std::wstring& entry,
                                                              Kr::StrongRef<Kr::Selection> selection, bool preselection)
{
    if (!Kr::TranscriptMgr::get().selectThroughOnk() || !selection || !selection->isValid())
        return;
    entry = (preselection ? L"Commands.PreSelection " : L"Commands.PreUnSelection ") + key();
    // A valid selection that is not logical still leaves the command and the key in ENTRY, with no
    // path or point.
    const auto* logical = dynamic_cast<const Kr::LogicalSelection*>(selection.get());
    if (!logical)
        return;
    // The nominal point is preferred here when the selection has one, whereas
    // onCreateTranscriptEntry always writes the picked point.
    const Kr::HitInfoKind kind =
        logical->hasHitInfo(Kr::HitInfoKind::Nominal) ? Kr::HitInfoKind::Nominal : Kr::HitInfoKind::Picked;
    appendSelection(entry, quotedPath(*logical), logical->hitPoint(kind));
}

void SelectionCommandInputPreSelectionTranscriptTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    // Without an input the entry stays as it was; any kind other than PreSelection is written as
    // "Commands.PreUnSelection".
    if (m_input)
        m_input->createPreSelectionTranscriptEntry(entry, m_selection, m_kind == PreSelection);
}

// Stores the logical selections as an array under the input's key; with none to write, the array
// is still there, empty. A selection marked valid on the way keeps that mark after the call.
void SelectionCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    Kr::JSONNode selections;
    selections.makeEmptyArray();
    for (const auto& selection : value().selections()) {
        if (!dynamic_cast<Kr::LogicalSelection*>(selection.get()))
            continue;
        // A preview may have invalidated geometry that must still be written.
        if (!selection->isValid())
            selection->markValid(true);
        // An entry joins the array only if its conversion succeeds, so the array can be shorter
        // than the value.
        Kr::JSONNode entry;
        entry.makeEmptyObject();
        if (Kr::Comp::OccurrencePathConvertor::SelectionToJSON(selection, entry))
            selections.push_back(entry);
    }
    // A node that is already an object keeps its other members.
    if (!node.isObject())
        node.makeEmptyObject();
    node[Kr::ToHString(key())] = selections;
}

// An input with a minimum of 1, no maximum and two selections adds "minimum 1, maximum none,
// current 2" to the base text.
std::wstring SelectionCommandInput::onToString() const
{
    return CommandInputBase::onToString() + L" + selections (minimum " + countText(m_hasMinimum, m_minimum)
         + L", maximum " + countText(m_hasMaximum, m_maximum) + L", current " + std::to_wstring(value().size()) + L")";
}

} // namespace Kv
