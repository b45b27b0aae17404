#pragma once

#include "Manipulators/ManipulatorPlacementData.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace KvTest {

/// One placement-record kind of the JSON table: the keys its writer writes, in order, a record
/// with non-default values and one at its defaults.
struct RecordKind {
    const char* name;
    std::vector<std::string> keys;
    std::function<std::unique_ptr<Kv::ManipulatorPlacementData>()> filled;
    std::function<std::unique_ptr<Kv::ManipulatorPlacementData>()> empty;
};

inline void PrintTo(const RecordKind& kind, std::ostream* out)
{
    *out << kind.name;
}

/// Every kind registered so far; a test file adds its kinds with a static registration.
inline std::vector<RecordKind>& allRecordKinds()
{
    static std::vector<RecordKind> kinds;
    return kinds;
}

struct RecordTableRegistration {
    explicit RecordTableRegistration(std::vector<RecordKind> kinds)
    {
        for (auto& kind : kinds)
            allRecordKinds().push_back(std::move(kind));
    }
};

} // namespace KvTest
