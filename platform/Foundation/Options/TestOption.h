#pragma once

#include <string>

namespace Kr {

/// A named setting handed to a unit test case when it is registered.
struct TestOption {
    std::wstring name;
    std::wstring value;
    friend bool operator==(const TestOption&, const TestOption&) = default;
};

} // namespace Kr
