// A JsonLogic condition over the analytics memory storage, as a test or a transcript line gives
// one: it answers, the same answer each time, without exhausting the stack or the memory.

#include "Targets/FuzzTarget.h"

#include "Foundation/AppLog.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"
#include "Services/AnalyticsMemoryStorage.h"

namespace KvFuzz {

namespace {

/// The storage with two reports in it, filled once.
Kr::Analytics::Test& filledStorage()
{
    static Kr::Analytics::Test& storage = []() -> Kr::Analytics::Test& {
        Kr::BootstrapOptionGroup::get()->enableAnalyticsMemoryStorage(true);
        Kr::Analytics::Test& test = Kr::Analytics::Test::get();
        Kr::Analytics::Report extrude;
        extrude.commandName = L"ExtrudeCommand";
        extrude.type = L"commit";
        extrude.eventValue = 3;
        extrude.attributes = {{L"distance", L"12.5"}, {L"units", L"mm"}};
        test.store(extrude);
        Kr::Analytics::ReportV2 hole(L"AddHoleCommand");
        test.store(hole);
        return test;
    }();
    return storage;
}

} // namespace

void jsonLogic(std::string_view input)
{
    Kr::Analytics::Test& storage = filledStorage();
    const std::wstring condition = Kr::fromUtf8(input);
    const bool first = storage.testMemoryStorage(condition);
    check(storage.testMemoryStorage(condition) == first, "a condition gives the same answer each time", input);
    // A refused condition leaves a warning in the application log, which keeps its lines: cleared,
    // each input gives back what it took, and the fuzzer's leak check has nothing to search.
    Kr::AppLogMgr::get().clear();
}

} // namespace KvFuzz
