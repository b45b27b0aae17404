/*
 * Interns text through one process-wide table guarded by a mutex, so equal texts give the same
 * object and its address can stand for the text.
 */
#include "Foundation/UniqueString.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace Kr {

struct UniqueStringTable {
    std::mutex mutex;
    std::unordered_map<std::string_view, std::unique_ptr<UniqueString>> strings;

    static UniqueStringTable& get()
    {
        // Never destroyed: unique strings are handed out by address to code that runs during unload.
        static auto* table = new UniqueStringTable;
        return *table;
    }

    UniqueString* find(std::string_view name, bool create)
    {
        std::lock_guard lock(mutex);
        if (auto it = strings.find(name); it != strings.end())
            return it->second.get();
        if (!create)
            return nullptr;
        auto owned = std::unique_ptr<UniqueString>(new UniqueString(std::string(name)));
        auto* raw = owned.get();
        // The key views the name inside the heap object, not the caller's text, so it stays valid
        // after the caller's buffer goes and when the map rehashes.
        strings.emplace(std::string_view(raw->name()), std::move(owned));
        return raw;
    }
};

UniqueString* UniqueString::find(std::string_view name, bool create)
{
    return UniqueStringTable::get().find(name, create);
}

} // namespace Kr
