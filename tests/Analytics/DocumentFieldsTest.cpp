/*
 * Checks which identifying fields are extracted from a document and which attributes the live
 * update reports carry. The fixture builds a design whose lineage URL and root component id are
 * the keys under which the process-wide id cache is filled, and it clears that cache and the cloud
 * browser after each test. The component id takes the longest path: lineage and root id lead to a
 * model id, that to a Base64 text, and its decoded form is cut at the last tilde. The live update
 * tests need no document; they set the update state, call the tracking functions and read the
 * recorded events.
 */
#include "Analytics/DocumentFields.h"
#include "Analytics/AnalyticsMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/Uuid.h"
#include "Model/Documents/Document.h"
#include "Services/Analytics.h"
#include "Services/CloudBrowser.h"
#include "Services/Components.h"
#include "Services/ZelkorIdCache.h"

#include "Support/DecimalCommaLocale.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

/// A design document with a root component, its lineage and its project.
class DocumentFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = Kr::DocumentMgr::get().createDocument(L"Bracket");
        asset = document->createAsset(L"Bracket", "TalvexAssetType");
        // The adapter has to be in place before the next statement, which gets the root component
        // from it.
        asset->adapter(std::make_unique<Kr::Comp::ComponentAssetAdapter>(asset));
        root = static_cast<Kr::Comp::ComponentAssetAdapter*>(asset->adapter())->rootComponent().get();
        // This id and the lineage URL below must match the keys used in componentIdIs, otherwise
        // the cache lookup finds nothing.
        Kr::Comp::ComponentBase::persistentIdentifier(root, L"root-7");
        document->lineageUrl(L"urn:lineage:bracket");
    }
    void TearDown() override
    {
        Kr::DocumentMgr::get().closeDocument(document);
        Kr::ZelkorAPI::ZelkorIdCache::get().clear();
        Kr::CloudBrowser::Browser::get().clear();
    }

    /// The id cache answers the root's component id as the Base64 of DECODED.
    static void componentIdIs(const std::string& decoded)
    {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string encoded;
        // Three bytes become four characters, and a short last group is padded with equals signs.
        // For "abc~" the first group gives YWJj and the single tilde gives fg==.
        for (std::size_t index = 0; index < decoded.size(); index += 3) {
            // The cast to unsigned char keeps a byte above 127 from being sign-extended and
            // spoiling the neighbouring bits.
            unsigned chunk = static_cast<unsigned char>(decoded[index]) << 16;
            if (index + 1 < decoded.size())
                chunk |= static_cast<unsigned char>(decoded[index + 1]) << 8;
            if (index + 2 < decoded.size())
                chunk |= static_cast<unsigned char>(decoded[index + 2]);
            encoded += alphabet[(chunk >> 18) & 63];
            encoded += alphabet[(chunk >> 12) & 63];
            encoded += index + 1 < decoded.size() ? alphabet[(chunk >> 6) & 63] : '=';
            encoded += index + 2 < decoded.size() ? alphabet[chunk & 63] : '=';
        }
        auto& cache = Kr::ZelkorAPI::ZelkorIdCache::get();
        // The lookup has two steps: lineage and root id give model-1, and model-1 gives the
        // encoded component id. Both entries are needed.
        cache.addModelId(L"urn:lineage:bracket", L"root-7", L"model-1");
        cache.addComponentId(L"model-1", std::wstring(encoded.begin(), encoded.end()));
    }

    Kr::Document* document = nullptr;
    Kr::Asset* asset = nullptr;
    Kr::Entity* root = nullptr;
};

TEST_F(DocumentFieldsTest, ANullDocumentGivesNineEmptyFields)
{
    const auto fields = Kr::Analytics::ExtractFromDocument(nullptr);
    for (const std::wstring* field :
         {&fields.parentFolderUrn, &fields.hubId, &fields.projectId, &fields.cwHubId, &fields.componentId,
          &fields.docId, &fields.lineageUrl, &fields.url, &fields.structureType})
        EXPECT_TRUE(field->empty());
}

TEST_F(DocumentFieldsTest, TheProjectsGroupGivesTheHubAndItsWorkspaceId)
{
    document->projectId(L"proj-1");
    auto hub = std::make_shared<Kr::CloudBrowser::Hub>("hub-2", 1, "us", "cw-3");
    // The group is filed under the project id, so the project is the only link from the document
    // to hub-2 and cw-3.
    Kr::CloudBrowser::Browser::get().addGroup("proj-1", std::make_shared<Kr::CloudBrowser::Group>("hub-2", hub));
    auto fields = Kr::Analytics::ExtractFromDocument(document);
    EXPECT_EQ(fields.projectId, L"proj-1");
    EXPECT_EQ(fields.hubId, L"hub-2");
    EXPECT_EQ(fields.cwHubId, L"cw-3");
    EXPECT_EQ(fields.docId, Kr::fromUuid(document->identifier())) << "the system's own text form";
    EXPECT_EQ(fields.structureType, L"Part");

    // For a project without a known group the project id is still reported, while both hub fields
    // must be empty and not keep the values of the first extraction.
    document->projectId(L"proj-unknown");
    fields = Kr::Analytics::ExtractFromDocument(document);
    EXPECT_EQ(fields.projectId, L"proj-unknown");
    EXPECT_TRUE(fields.hubId.empty());
    EXPECT_TRUE(fields.cwHubId.empty());
}

TEST_F(DocumentFieldsTest, TheComponentIdIsTheTextAfterTheLastTilde)
{
    struct Case {
        const char* decoded;
        const wchar_t* componentId;
        bool logged;
    };
    // With several tildes the last one counts, so "abc~def~123" gives 123. "abc~" gives an empty
    // id without a log line, because the tilde is there; "abc" has none, gives an empty id too and
    // is logged.
    for (const Case& test : {Case{"abc~def~123", L"123", false}, Case{"abc~", L"", false}, Case{"abc", L"", true}}) {
        SCOPED_TRACE(test.decoded);
        // The log is emptied for each case, so the number of lines below belongs to this
        // extraction alone.
        Kr::AppLogMgr::get().clear();
        componentIdIs(test.decoded);
        EXPECT_EQ(Kr::Analytics::ExtractFromDocument(document).componentId, test.componentId);
        const auto lines = Kr::AppLogMgr::get().lines();
        ASSERT_EQ(lines.size(), test.logged ? 1u : 0u);
        if (test.logged) {
            EXPECT_EQ(lines[0].text, L"Zelkor componentId has unexpected format (missing tilde separator): abc");
        }
    }
}

TEST_F(DocumentFieldsTest, ADesignThatCannotBeInitialisedHasNoComponentId)
{
    // A well-formed id is in the cache, so an empty result can only come from the deferred
    // initialisation.
    componentIdIs("abc~def~123");
    asset->deferInitialization(true);
    const auto logTexts = [] {
        std::vector<std::wstring> texts;
        for (const auto& line : Kr::AppLogMgr::get().lines())
            texts.push_back(line.text);
        return texts;
    };
    // The log may already hold lines from the setup, so it is compared with its earlier content
    // instead of being expected empty.
    const auto logged = logTexts();
    EXPECT_TRUE(Kr::Analytics::ExtractFromDocument(document).componentId.empty());
    EXPECT_EQ(logTexts(), logged) << "nothing is logged";
}

KV_TEST_IN_AN_INSTANCE(LiveUpdateAnalyticsTest, ReportsStartTrackingAndCarryTheUpdatesState)
{
    Kr::LiveUpdateMgr& updates = Kr::LiveUpdateMgr::get();
    updates.newVersion("2.4");
    updates.state(Kr::LiveUpdateMgr::Postponed);
    // The enumerators are written as their numbers: this call is expected to report action 3,
    // trigger 2 and, for the postponed state, previous action 2.
    Kv::LiveUpdateAnalytics::track(Kr::LiveUpdateMgr::ActionType::InstallOnRestart,
                                   Kr::LiveUpdateMgr::TriggerFrom::Menu);
    updates.state(Kr::LiveUpdateMgr::Idle);
    updates.updateAvailable("2026-01-02T03:04:05Z", Kr::LiveUpdateMgr::TimeTier::Week);
    Kv::LiveUpdateAnalytics::track(Kr::LiveUpdateMgr::ActionType::InstallOnRestart,
                                   Kr::LiveUpdateMgr::TriggerFrom::Startup);
    // Two decimals are written, with rounding or padding as needed: 0.0 becomes 0.00, 75.5 becomes
    // 75.50 and 3.14159 becomes 3.14.
    for (const double wait : {0.0, 75.5, 3.14159})
        Kv::LiveUpdateAnalytics::trackNextStartup(wait);

    // The test never starts tracking itself, so this shows that the reports did.
    EXPECT_TRUE(Kv::AnalyticsMgr::get().started());
    const auto events = Kr::Analytics::trackedEvents();
    ASSERT_EQ(events.size(), 5u);
    const auto& postponed = events[0].report;
    EXPECT_EQ(postponed.commandName, L"LiveUpdateAction");
    EXPECT_EQ(postponed.hubId, L"DUMMY");
    EXPECT_EQ(postponed.getAttribute(L"Action"), L"3");
    EXPECT_EQ(postponed.getAttribute(L"TriggerFrom"), L"2");
    EXPECT_EQ(postponed.getAttribute(L"NewVersion"), L"2.4");
    EXPECT_EQ(postponed.getAttribute(L"PreviousAction"), L"2");
    // No update has been announced at the time of the first report, so the time tier is left out;
    // the second report comes after the announcement and has it.
    EXPECT_FALSE(postponed.hasAttribute(L"TimeTier"));
    EXPECT_EQ(events[1].report.getAttribute(L"PreviousAction"), L"1");
    EXPECT_EQ(events[1].report.getAttribute(L"TimeTier"), L"2");
    EXPECT_EQ(events[1].report.getAttribute(L"AvailableTime"), L"2026-01-02T03:04:05Z");
    EXPECT_EQ(events[2].report.getAttribute(L"WaitTimeOnStartup"), L"0.00");
    EXPECT_EQ(events[3].report.getAttribute(L"WaitTimeOnStartup"), L"75.50");
    EXPECT_EQ(events[4].report.getAttribute(L"WaitTimeOnStartup"), L"3.14");
}

KV_TEST_IN_AN_INSTANCE(LiveUpdateAnalyticsTest, TheWaitIsWrittenWithADotWhateverTheSystemsNumberFormat)
{
    // The application object sets the C locale from the user's environment.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_TRUE(KvTest::useDecimalCommaLocale()) << "no locale with a decimal comma could be had";
    // Makes sure the comma is really in force, because with a decimal point the final check would
    // pass for any way of formatting.
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
    Kv::LiveUpdateAnalytics::trackNextStartup(3.14159);
    // The name had to be copied into a string, since the buffer setlocale returns may be
    // overwritten by later calls such as the switch to the comma locale.
    std::setlocale(LC_NUMERIC, previous.c_str());

    const auto events = Kr::Analytics::trackedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].report.getAttribute(L"WaitTimeOnStartup"), L"3.14");
}

} // namespace
