// Every reader of nested text accepts the one stated depth and refuses one level more, saying why,
// so that no text can exhaust the stack of the code that walks what was read.

#include "Manipulators/PlacementRecordsTable.h"
#include "Support/HostFixture.h"
#include "Support/TestEnvironment.h"

#include "Common/Info/Info.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/CommandPresetsUtils.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/Data/XML.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Nesting.h"
#include "Foundation/Status.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"
#include "Units/Expression.h"

#include <functional>

using namespace KvTest;

namespace {

/// LEVELS arrays, one inside the other.
std::string nestedArrays(int levels)
{
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

/// The JSON object OBJECT with a first member whose arrays make the whole text nest LEVELS deep.
std::string nestedInObject(const std::string& object, int levels)
{
    return "{\"deep\":" + nestedArrays(levels - 1) + "," + object.substr(1);
}

/// What a reader answers for text nested so deep: empty when it read the text, else its reason.
struct Reader {
    const char* name;
    std::function<std::wstring(int levels)> read;
};

std::wstring readJSON(int levels)
{
    const Kr::JSONNode node(nestedArrays(levels));
    return node.isValid() ? std::wstring() : node.parseError();
}

std::wstring readXML(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    const auto path = testRoot() / "nested.xml";
    EXPECT_TRUE(Kr::FileUtil::writeTextFile(path.string(), text));
    Kr::Status status;
    const Kr::XMLDocument document(Kr::fromUtf8(path.string()), status, true);
    return document.root() ? std::wstring() : status.toString();
}

/// The expression OPEN repeated LEVELS times, then CORE, then CLOSE repeated LEVELS times.
std::wstring evaluateNested(int levels, const std::wstring& open, const std::wstring& close,
                            const std::wstring& core = L"1 mm")
{
    std::wstring text;
    for (int i = 0; i < levels; ++i)
        text += open;
    text += core;
    for (int i = 0; i < levels; ++i)
        text += close;
    Kr::Expressions::Value value;
    std::wstring error;
    return Kr::Expressions::Interface::evaluateText(text, Kr::Units::UnitContext(), nullptr, value, error) ? L""
                                                                                                           : error;
}

std::wstring readExpression(int levels)
{
    return evaluateNested(levels, L"(", L")");
}

// Signs, calls and exponents each open a level as a parenthesis does.
std::wstring readSignedExpression(int levels)
{
    return evaluateNested(levels, L"-", L"");
}

std::wstring readCallExpression(int levels)
{
    return evaluateNested(levels, L"abs(", L")");
}

std::wstring readPowerExpression(int levels)
{
    // A bare number, so that no exponent is taken for its unit's.
    return evaluateNested(levels, L"", L"^1", L"2");
}

std::wstring readCondition(int levels)
{
    Kr::AppLogMgr::get().clear();
    const Kr::TextCommandResult result = Kr::TextCommandMgr::get().executeCommand(
        L"Analytics.MemoryStorage /test " + Kr::Strings::quote(Kr::fromUtf8(nestedArrays(levels))));
    EXPECT_TRUE(result.succeeded());
    if (result.message() == L"true")
        return {};
    std::wstring logged;
    for (const Kr::AppLogMgr::Line& line : Kr::AppLogMgr::get().lines())
        logged += line.text + L"\n";
    return L"answered " + result.message() + L", logged " + logged;
}

std::wstring readInputDescription(int levels)
{
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    auto* info = new Kv::Info(L"Field", L"Field", static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    std::wstring error;
    const Kr::JSONNode description(nestedInObject(R"({"type": "bool", "value": true})", levels));
    if (!Kv::JSONToInputFactoryMgr::get().makeCommandInput(description, set, 0, info, &error)) {
        delete info;
        error = L"no input: " + error;
    }
    set->destroy();
    return error;
}

std::wstring readPlacementRecord(int levels)
{
    const RecordKind& kind = allRecordKinds().front();
    Kr::JSONNode written;
    kind.filled()->toJSON(written);
    const Kr::JSONNode read(nestedInObject(written.stringify(), levels));
    return kind.empty()->fromJSON(read) ? std::wstring() : L"refused: " + read.parseError();
}

std::wstring readPresetFile(int levels)
{
    // A set of its own each time: the sets of a process stay registered, also another test's.
    const boost::uuids::uuid setId = Kr::UuidGenerator::generateRandomUuid();
    const std::string id = Kr::HStringfromUuid(setId);
    const std::string file =
        std::string(R"({"CommandPresets":{"ver":0,"id":")") + id
        + R"(","defaultPresetId":"00000000-0000-0000-0000-000000000000","Presets":[{"ver":0,)"
          R"("id":"22222222-2222-4333-8444-555555555555","name":"Deep","modified":"100","Inputs":[]}]}})";
    const auto path = Kr::PathInfo::optionsDirectory(true) / ("CommandPresets-" + id + ".json");
    EXPECT_TRUE(Kr::FileUtil::writeTextFile(path, nestedInObject(file, levels)));
    std::shared_ptr<Kv::CommandPresets> set = Kv::CommandPresets::make(setId, 0, false, false);
    if (!set)
        return L"no set could be made";
    Kr::Status status;
    set->load(status, true);
    return set->sortedUserPresets().size() == 1 ? std::wstring() : L"no presets: " + status.toString();
}

} // namespace

TEST_F(HostTest, EveryReaderTakesTheStatedNestingAndRefusesDeeperSayingWhy)
{
    ASSERT_FALSE(allRecordKinds().empty());
    const Reader readers[] = {
        {"JSON", readJSON},
        {"XML", readXML},
        {"expression", readExpression},
        {"expression of signs", readSignedExpression},
        {"expression of calls", readCallExpression},
        {"expression of exponents", readPowerExpression},
        {"JSON-logic condition", readCondition},
        {"input description", readInputDescription},
        {"placement record", readPlacementRecord},
        {"preset file", readPresetFile},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        EXPECT_EQ(Kr::toUtf8(reader.read(Kr::kMaxNesting)), "");
        for (const int levels : {Kr::kMaxNesting + 1, 28000}) {
            const std::wstring refusal = reader.read(levels);
            EXPECT_NE(refusal.find(L"nested too deeply"), std::wstring::npos) << levels << ": " << Kr::toUtf8(refusal);
        }
    }
}

TEST_F(HostTest, AConditionAtTheNestingLimitIsTestedWithoutRepeatingItsLevels)
{
    // "a < b < c" tests b against both bounds; were b tested once per bound, each level would
    // double the work, and a condition at the limit would never end.
    std::string condition = "true";
    for (int level = 0; level < (Kr::kMaxNesting - 1) / 2; ++level)
        condition = R"({"<":[0,)" + condition + ",2]}";
    ASSERT_TRUE(Kr::JSONNode(condition).isValid());
    const Kr::TextCommandResult result = Kr::TextCommandMgr::get().executeCommand(
        L"Analytics.MemoryStorage /test " + Kr::Strings::quote(Kr::fromUtf8(condition)));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(Kr::toUtf8(result.message()), "true");
}
