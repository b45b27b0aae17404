#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Foundation/Text/Transcript.h"

#include <string>

namespace Kr {
class LogicalSelection;
} // namespace Kr

namespace Kv {

/// Records one pick or unpick as "Commands.Pick POINT RECT": the world point of the pick and the
/// viewport it was made in. Writes its line when constructed; a selection without a hit in a view,
/// or a transcript that records selections by object names, gives no line. A pick and an unpick
/// write the same line, since replaying it toggles the selection.
class KV_API TranscriptSelectionTrigger : public Kr::TranscriptTrigger {
public:
    /// The selection is read only during the constructor.
    TranscriptSelectionTrigger(const Kr::StrongRef<Kr::LogicalSelection>& selection, bool selected);

    bool selected() const { return m_selected; }

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    const Kr::StrongRef<Kr::LogicalSelection>& m_selection;
    bool m_selected;
};

} // namespace Kv
