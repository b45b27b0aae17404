#pragma once

#include "Foundation/Export.h"
#include "Foundation/UniqueString.h"

#include <map>
#include <mutex>
#include <utility>

namespace Kr {

/// What text commands act on when a line names no object: the current workspace window, and per
/// window the current objects under a key ("document", "asset", "segment").
class KR_PLATFORM_API TextCommandsContext {
public:
    static TextCommandsContext& get();

    void setCurrentWorkspace(int index);

    /// Replaces the object under the key for the window.
    void setCurrentObject(UniqueString* key, void* object, int workspaceIndex);
    /// Clears the entry only while it still names that object.
    void clearCurrentObject(UniqueString* key, void* object, int workspaceIndex);
    /// The object under the key for the window (the current one for a negative index), or null.
    void* currentObject(UniqueString* key, int workspaceIndex = -1) const;

    template <class T>
    T* current(const char* key, int workspaceIndex = -1) const
    {
        return static_cast<T*>(currentObject(UniqueString::find(key), workspaceIndex));
    }

private:
    TextCommandsContext() = default;

    mutable std::mutex m_mutex;
    int m_workspace = 0;
    std::map<std::pair<int, UniqueString*>, void*> m_objects;
};

} // namespace Kr
