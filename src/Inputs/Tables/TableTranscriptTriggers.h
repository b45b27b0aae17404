#pragma once

#include "Common/Export.h"
#include "Foundation/Text/Transcript.h"

#include <string>
#include <vector>

namespace Kv {

/// Writes the line that replays a row or column selection of a table:
/// "Commands.SelectTableCommandInputMultiRows key 0,11,3" (or "...MultiColumns ...").
class KV_API TableCIWrapperMultiSelectionTrigger : public Kr::TranscriptTrigger {
public:
    TableCIWrapperMultiSelectionTrigger(std::wstring tableKey, std::vector<int> indices, bool isRows);
    ~TableCIWrapperMultiSelectionTrigger() override;

    /// Makes a trigger, writes its line and drops it.
    static void write(const std::wstring& tableKey, const std::vector<int>& indices, bool isRows);

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    std::wstring m_tableKey;
    std::vector<int> m_indices;
    bool m_isRows;
};

/// Writes, as it is made, the line that replays the activation of a table row:
/// "Commands.ActivateTableCommandInputRow tableKey rowInputKey dataRow reason".
class KV_API TableCIWrapperTranscriptTrigger : public Kr::TranscriptTrigger {
public:
    TableCIWrapperTranscriptTrigger(std::wstring tableKey, std::wstring rowInputKey, int dataRow, int reason);
    ~TableCIWrapperTranscriptTrigger() override;

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    std::wstring m_tableKey;
    std::wstring m_rowInputKey;
    int m_dataRow;
    int m_reason;
};

} // namespace Kv
