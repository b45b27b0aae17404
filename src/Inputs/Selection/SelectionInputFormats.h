#pragma once

// How a selection input is written down: its transcript lines, which a recorded session replays on
// another document, its value as JSON, and the counts of its diagnostic text. Selections are named
// by their quoted object path followed by their hit point; a selection that is not a logical one,
// or whose path is empty, is left out.

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Foundation/Text/Transcript.h"
#include "Model/Selections/Selection.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kr {
class JSONNode;
}

namespace Kv {

class SelectionAdmission;
class SelectionCommandInput;

/// The quoted object path, a blank and the picked point of the logical selection.
KV_API std::wstring getONKString(const Kr::StrongRef<Kr::LogicalSelection>& selection);

namespace SelectionInputFormats {

/// How a value change is transcribed.
enum class SelectionLine {
    /// "Commands.SetSelections": every selection of the value.
    Full,
    /// "Commands.PassObjectToSelectionInput": only what changed against the session set before it.
    Pass,
};

/// Makes ENTRY the selection line of INPUT's value. In the pass form BEFORE is the session set as
/// it was before the change: when it held more, the line names the selections that left, else the
/// newest one. Fires a transcript-entry delegate event per selection, whose listener may supply
/// the selection's text.
void writeSelectionLine(const SelectionCommandInput& input, std::wstring& entry, SelectionLine form,
                        const Kr::SelectionList& before);
/// Makes ENTRY the line of a highlight of SELECTION, or of its end; untouched for an invalid
/// selection or without object-path selection in transcripts.
void writePreselectionLine(const SelectionCommandInput& input, std::wstring& entry,
                           const Kr::StrongRef<Kr::Selection>& selection, bool preselection);
/// Sets NODE's member named by the input's key to an array of the value's selections. Marks an
/// invalid selection valid on the way.
void storeValue(const SelectionCommandInput& input, Kr::JSONNode& node);
/// "+ selections (minimum M, maximum N, current C)", a limit not set reading "none".
std::wstring describeCounts(const SelectionAdmission& admission, std::size_t current);

} // namespace SelectionInputFormats

/// Writes the preselection line of a highlight (`PreSelection`) or of its end (`PreUnSelection`).
/// Made on the stack by the input; the input is not owned and may be null.
class KV_API SelectionCommandInputPreSelectionTranscriptTrigger : public Kr::TranscriptTrigger {
public:
    enum Kind : std::int32_t { PreSelection = 0, PreUnSelection = 1 };

    SelectionCommandInputPreSelectionTranscriptTrigger(SelectionCommandInput* input,
                                                       Kr::StrongRef<Kr::Selection> selection, Kind kind)
        : Kr::TranscriptTrigger(true)
        , m_input(input)
        , m_selection(std::move(selection))
        , m_kind(kind)
    {
    }

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    SelectionCommandInput* m_input;
    Kr::StrongRef<Kr::Selection> m_selection;
    Kind m_kind;
};

} // namespace Kv
