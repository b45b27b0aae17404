#pragma once

#include "Common/Export.h"

#include <cstdint>
#include <string>

namespace Kv {

class Info;

/// The inputs that a table wrapper makes, each with a default descriptor of its own.
enum class TableCIInputKind : std::uint8_t {
    eTable,
    eGroup,
    eAdd,
    eRemove,
    eRowCount,
    eRowCountLabel,
    eMoveRowUp,
    eMoveRowDown,
    eMoveColumnLeft,
    eMoveColumnRight,
    eSeparator,
    eTextInput,
};

/// The text of a table's read-only line until a row is added: "Click Add Button", looked up once.
KV_API const std::wstring& tableTextInput();

/// The descriptor that stands in for a null one. Each is built on first use (once, even when
/// several threads ask), shared by every wrapper and kept until unload; its texts are looked up
/// when it is built, but for the read-only line, which shows `tableTextInput`.
KV_API Info* defaultTableCIInfo(TableCIInputKind kind);

/// The given descriptor, or the default when it is null.
inline Info* tableCIInfoOr(Info* given, TableCIInputKind kind)
{
    return given ? given : defaultTableCIInfo(kind);
}

} // namespace Kv
