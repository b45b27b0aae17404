#include "Foundation/Text/StringTable.h"

#include "Foundation/AppLog.h"
#include "Foundation/TextConversion.h"

#include <map>
#include <mutex>
#include <utility>

namespace Kr {

namespace {

struct Texts {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::wstring> entries;
};

Texts& texts()
{
    static Texts instance;
    return instance;
}

} // namespace

std::wstring StringTable::getLocalizedString(const std::string& table, const std::string& id,
                                             const std::string& englishDefault, bool reportMissing)
{
    {
        auto& t = texts();
        std::lock_guard lock(t.mutex);
        if (const auto it = t.entries.find({table, id}); it != t.entries.end())
            return it->second;
    }
    if (reportMissing)
        AppLogMgr::get().appLog(AppLogMgr::Information, L"No localised text " + fromUtf8(table + ":" + id));
    return fromUtf8(englishDefault);
}

void StringTable::setLocalizedString(const std::string& table, const std::string& id, std::wstring text)
{
    auto& t = texts();
    std::lock_guard lock(t.mutex);
    t.entries[{table, id}] = std::move(text);
}

void StringTable::clear()
{
    auto& t = texts();
    std::lock_guard lock(t.mutex);
    t.entries.clear();
}

} // namespace Kr
