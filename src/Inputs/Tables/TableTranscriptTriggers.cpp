#include "Inputs/Tables/TableTranscriptTriggers.h"

#include <utility>

namespace Kv {

TableCIWrapperMultiSelectionTrigger::TableCIWrapperMultiSelectionTrigger(std::wstring tableKey,
                                                                         std::vector<int> indices, bool isRows)
    : Kr::TranscriptTrigger(true)
    , m_tableKey(std::move(tableKey))
    , m_indices(std::move(indices))
    , m_isRows(isRows)
{
}

TableCIWrapperMultiSelectionTrigger::~TableCIWrapperMultiSelectionTrigger() = default;

void TableCIWrapperMultiSelectionTrigger::write(const std::wstring& tableKey, const std::vector<int>& indices,
                                                bool isRows)
{
    TableCIWrapperMultiSelectionTrigger trigger(tableKey, indices, isRows);
    trigger.writeTranscriptEntry();
}

void TableCIWrapperMultiSelectionTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    std::wstring joined;
    for (std::size_t i = 0; i < m_indices.size(); ++i) {
        if (i > 0)
            joined += L',';
        joined += std::to_wstring(m_indices[i]);
    }
    entry =
        (m_isRows ? L"Commands.SelectTableCommandInputMultiRows " : L"Commands.SelectTableCommandInputMultiColumns ")
        + m_tableKey + L' ' + joined;
}

TableCIWrapperTranscriptTrigger::TableCIWrapperTranscriptTrigger(std::wstring tableKey, std::wstring rowInputKey,
                                                                 int dataRow, int reason)
    : Kr::TranscriptTrigger(true)
    , m_tableKey(std::move(tableKey))
    , m_rowInputKey(std::move(rowInputKey))
    , m_dataRow(dataRow)
    , m_reason(reason)
{
    writeTranscriptEntry();
}

TableCIWrapperTranscriptTrigger::~TableCIWrapperTranscriptTrigger() = default;

void TableCIWrapperTranscriptTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    entry = L"Commands.ActivateTableCommandInputRow " + m_tableKey + L' ' + m_rowInputKey + L' '
          + std::to_wstring(m_dataRow) + L' ' + std::to_wstring(m_reason);
}

} // namespace Kv
