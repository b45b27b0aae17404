#include "Foundation/Text/StringTable.h"

#include "Foundation/TextConversion.h"

#include <map>
#include <mutex>
#include <utility>

namespace Kr {

namespace {

struct Translations {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::wstring> texts;
};

Translations& translations()
{
    static Translations instance;
    return instance;
}

} // namespace

std::wstring StringTable::getLocalizedString(const std::string& table, const std::string& id,
                                             const std::string& englishDefault, bool)
{
    auto& all = translations();
    std::lock_guard lock(all.mutex);
    const auto it = all.texts.find({table, id});
    return it != all.texts.end() ? it->second : fromUtf8(englishDefault);
}

void StringTable::loadTranslation(const std::string& table, const std::string& id, std::wstring text)
{
    auto& all = translations();
    std::lock_guard lock(all.mutex);
    all.texts[{table, id}] = std::move(text);
}

void StringTable::clearTranslations()
{
    auto& all = translations();
    std::lock_guard lock(all.mutex);
    all.texts.clear();
}

} // namespace Kr
