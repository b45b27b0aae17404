/*
 * Expands the text table include into an array whose rows stand in the same order as the Id
 * enumerators, so an Id is itself the row index. A look-up passes the row's id and English default
 * to the string table; load-time texts go through that look-up once, behind a once flag, and are
 * then served from an array with the same indexing.
 */
#include "Collaboration/CollaborationTexts.h"

#include "Common/Info/StringTableName.h"

#include "Foundation/AppLog.h"
#include "Foundation/Text/StringTable.h"

#include <boost/format.hpp>

#include <array>
#include <cstddef>
#include <mutex>

namespace Kv::CollaborationTexts {

namespace {

struct Entry {
    const char* id;
    const char* english;
    bool atLoad;
};

constexpr Entry entries[] = {
#define KV_COLLABORATION_TEXT(id, english, atLoad) {#id, english, atLoad},
#include "Collaboration/CollaborationTextTable.inc"
#undef KV_COLLABORATION_TEXT
};

constexpr std::size_t textCount = std::size(entries);

const Entry& entry(Id id)
{
    return entries[static_cast<std::size_t>(id)];
}

struct LoadTimeTexts {
    std::once_flag resolved;
    std::array<std::wstring, textCount> texts;
};

LoadTimeTexts& loadTimeTexts()
{
    // Built on first use, so a caller that runs before the registrations still finds a constructed
    // store.
    static LoadTimeTexts texts;
    return texts;
}

void resolveOnce()
{
    LoadTimeTexts& store = loadTimeTexts();
    std::call_once(store.resolved, [&store] {
        // Rows not marked for load keep an empty string.
        for (std::size_t index = 0; index < textCount; ++index)
            if (entries[index].atLoad)
                store.texts[index] = lookUp(static_cast<Id>(index));
    });
}

} // namespace

const char* stringId(Id id)
{
    return entry(id).id;
}

const char* englishDefault(Id id)
{
    return entry(id).english;
}

bool resolvedAtLoad(Id id)
{
    return entry(id).atLoad;
}

std::wstring lookUp(Id id)
{
    const Entry& text = entry(id);
    return Kr::StringTable::getLocalizedString(stringTableName(), text.id, text.english, false);
}

const std::wstring& atLoad(Id id)
{
    KR_BUG_ALERT_IF_NOT(resolvedAtLoad(id));
    resolveOnce();
    return loadTimeTexts().texts[static_cast<std::size_t>(id)];
}

std::wstring fill(const std::wstring& text, std::initializer_list<std::wstring> values)
{
    // By default boost::format throws when the number of values differs from the highest
    // placeholder.
    boost::wformat format(text);
    for (const std::wstring& value : values)
        format % value;
    return format.str();
}

void resolveLoadTimeTexts()
{
    resolveOnce();
}

} // namespace Kv::CollaborationTexts
