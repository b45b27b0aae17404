#pragma once

// What the table input registers while the library loads, undone in reverse when it unloads.

#include "Common/Export.h"
#include "Foundation/Object.h"

#include <string>

namespace Kv {

/// The start-up list's member for the table input: the text of its add row, then its identity.
struct KV_API TableInputRegistrations {
    TableInputRegistrations();
    TableInputRegistrations(const TableInputRegistrations&) = delete;
    TableInputRegistrations& operator=(const TableInputRegistrations&) = delete;

    /// Shown in a table's read-only text line until a row is added.
    std::wstring tableTextInput;
    Kr::InterfaceRegister tableInputInterface;
};

} // namespace Kv
