#pragma once
// How the host words what client code threw.

#include <string>

namespace KvHost {

/// What the exception being handled says, for the user: its `what`, or that it is no
/// `std::exception`. Called inside a catch.
std::wstring thrownText();

} // namespace KvHost
