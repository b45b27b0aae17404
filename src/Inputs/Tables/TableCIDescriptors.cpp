#include "Inputs/Tables/TableCIDescriptors.h"

#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Info/ToolTipInfo.h"
#include "Common/Resources/Resources.h"

#include <array>
#include <mutex>

namespace Kv {

const std::wstring& tableTextInput()
{
    static const std::wstring text = localizedString("TableTextInput", "Click Add Button");
    return text;
}

namespace {

/// A text of the library's string table: its id and its English default.
struct TableText {
    const char* id = nullptr;
    const char* english = "";
};

struct DefaultDescriptor {
    const wchar_t* key;
    TableText name;
    /// No tooltip without an id.
    TableText tooltip;
    Kr::ImageSetResource* (*icon)() = nullptr;
    /// When set, the name and the tooltip show this text, looked up once at load, instead.
    const std::wstring& (*sharedText)() = nullptr;
};

// In the order of the kinds.
const DefaultDescriptor catalogue[] = {
    {L"infoTable", {"TableCIWrapper", "TableCIWrapper"}, {}},
    {L"TalvexTableGroup", {"TalvexTableGroup", ""}, {}},
    {L"AddTCIRow", {"AddTCI", "Add"}, {"AddTableButton", "Add new selection"}, Resources::AddButton},
    {L"RemoveTCIRow", {"RemoveTCI", "Remove"}, {"RemoveTableButton", "Remove Selection"}, Resources::RemoveButton},
    {L"AddTIRowCount", {"AddDCTIRowCount", "Add Row Count"}, {"AddRowCount", "Add Row Count"}},
    {L"AddTIRowCountLabel", {"AddDCTIRowCountLabel", "Add Rows"}, {"AddRowCountLabel", "Add Rows"}},
    {L"AddTCIMoveRowUp", {"AddTCIRowMoveUp", "Move Up"}, {"TCIMoveRowUp", "Move Up"}, Resources::MoveRowUpButton},
    {L"AddTCIMoveRowDown",
     {"AddTCIRowMoveDown", "Move Down"},
     {"TCIMoveRowDown", "Move Down"},
     Resources::MoveRowDownButton},
    {L"AddTCIMoveColumnLeft",
     {"AddTCIColumnMoveLeft", "Move Left"},
     {"TCIMoveColumnLeft", "Move Left"},
     Resources::MoveColumnLeftButton},
    {L"AddTCIMoveColumnRight",
     {"AddTCIColumnMoveRight", "Move Right"},
     {"TCIMoveColumnRight", "Move Right"},
     Resources::MoveColumnRightButton},
    {L"TCIVSeparatorBtnInfo",
     {"TCIVSeparatorBtnInfo", ""},
     {"TCIVSepResource", ""},
     Resources::VerticalSeparatorButton},
    {L"TableTextInput",
     {"TableTextInput", "Click Add Button"},
     {"TableTextInput", "Click Add Button"},
     nullptr,
     tableTextInput},
};

constexpr std::size_t kindCount = std::size(catalogue);
static_assert(kindCount == static_cast<std::size_t>(TableCIInputKind::eTextInput) + 1);

std::wstring lookUp(const TableText& text)
{
    return localizedString(text.id, text.english);
}

Info* build(const DefaultDescriptor& entry)
{
    const std::wstring name = entry.sharedText ? entry.sharedText() : lookUp(entry.name);
    Kr::ImageSetResource* icon = entry.icon ? entry.icon() : nullptr;
    if (!entry.tooltip.id)
        return new Info(entry.key, name, icon);
    const std::wstring tooltip = entry.sharedText ? entry.sharedText() : lookUp(entry.tooltip);
    return new Info(entry.key, name, icon, ToolTipInfo(tooltip, L"", nullptr, "", ToolTipFormatAuto));
}

} // namespace

Info* defaultTableCIInfo(TableCIInputKind kind)
{
    static std::array<std::once_flag, kindCount> built;
    static std::array<Info*, kindCount> infos{};
    const auto index = static_cast<std::size_t>(kind);
    std::call_once(built[index], [index] { infos[index] = build(catalogue[index]); });
    return infos[index];
}

} // namespace Kv
