#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Scene/NodePath.h"

#include <functional>
#include <string>

namespace Kr {
class JSONNode;
class JSONRef;
} // namespace Kr

namespace Kv {

class CommandInputBase;
class Manipulator;

/// The record with which an interactive command places a handle: where it sits, its heads-up
/// display, whether the command filled it, and the parent of a handle made from it. A value;
/// nothing keeps a pointer to a record after the query that carried it returns.
///
/// Each kind derives its own record. The JSON form writes the base keys ("HUDName",
/// "HUDItemName", "isCreateHud", "isPlacementDataFetched", "occurrencePath" for a non-empty path,
/// "isInferencingDisabled") and then the kind's. Reading takes each key only when present, so a
/// missing key keeps the field's value, and only the kind decides the result.
class KV_API ManipulatorPlacementData {
    KR_INTERFACE_ROOT(Kv::ManipulatorPlacementData)

public:
    ManipulatorPlacementData() = default;
    ManipulatorPlacementData(const ManipulatorPlacementData&) = default;
    ManipulatorPlacementData& operator=(const ManipulatorPlacementData&) = default;
    virtual ~ManipulatorPlacementData();

    void toJSON(Kr::JSONNode& out) const;
    /// The kind's answer; the base keys never make reading fail. False, changing nothing, for a
    /// document whose text was refused (`Kr::JSONNode::isValid`).
    bool fromJSON(const Kr::JSONNode& in);

    template <class T>
    T* query() const
    {
        return static_cast<T*>(queryInterface(T::interfaceId()));
    }

    Kr::Scene::NodePath nodePath;
    std::wstring HUDName;
    std::wstring HUDItemName;
    /// The input that passed the query on to the command; not written to JSON.
    CommandInputBase* commandInput = nullptr;
    /// A caller's slot, copied with the record; this library neither sets nor calls it.
    std::function<void()> callback;
    bool isCreateHud = false;
    /// Set by the command once it has filled the record.
    bool isPlacementDataFetched = false;
    /// The parent of a handle made from this record; not written to JSON.
    Manipulator* parentManipulator = nullptr;
    bool isInferencingDisabled = false;

protected:
    virtual void onToJSON(Kr::JSONNode& out) const = 0;
    virtual bool onFromJSON(const Kr::JSONNode& in) = 0;

private:
    void writeOccurrencePath(Kr::JSONNode& out) const;
    void readOccurrencePath(const Kr::JSONNode& in);
};

namespace PlacementJSON {

/// Reads a bool under `key` only when the key exists; a value of another kind reads as false.
KV_API void readFlag(const Kr::JSONRef& in, const char* key, bool& field);
/// Reads a number under `key` only when the key exists; a value of another kind reads as 0.
KV_API void readNumber(const Kr::JSONRef& in, const char* key, double& field);

} // namespace PlacementJSON

} // namespace Kv
