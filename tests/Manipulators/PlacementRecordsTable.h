#pragma once

#include "Manipulators/ManipulatorPlacementData.h"

#include <functional>
#include <initializer_list>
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

/// The keys every record writes first, and those every linear handle's record writes next.
inline const std::vector<std::string> baseRecordKeys = {"HUDName", "HUDItemName", "isCreateHud",
                                                        "isPlacementDataFetched", "isInferencingDisabled"};
inline const std::vector<std::string> linearRecordKeys = {
    "initialPosition", "currentPosition",     "direction",       "texturePixelOffset",
    "wantsBillboard",  "isAutoFlipDirection", "supportsReanchor"};

/// The base keys followed by each part's keys, in order.
inline std::vector<std::string> recordKeys(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all = baseRecordKeys;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

/// A kind whose filled record is a default `Record` that `fill` changes; each table file states
/// its own base values in its `fill`.
template <class Record>
RecordKind recordKind(const char* name, std::vector<std::string> keys, std::function<void(Record&)> fill)
{
    return {name, std::move(keys),
            [fill] {
                auto record = std::make_unique<Record>();
                fill(*record);
                return std::unique_ptr<Kv::ManipulatorPlacementData>(std::move(record));
            },
            [] { return std::unique_ptr<Kv::ManipulatorPlacementData>(std::make_unique<Record>()); }};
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
