#include "Common/RecentDocuments/RecentDocuments.h"

#include "Foundation/Data/XML.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Status.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

/// Each test runs in a process of its own, so the manager is built afresh by the test's first
/// `manager()`, after the test has laid out the files it wants it to find; the files go when the
/// test ends, for the next test of a whole run.
class RecentDocumentsTest : public testing::Test {
protected:
    void TearDown() override
    {
        std::filesystem::remove(Kr::toPath(mruFile()).string());
        std::filesystem::remove_all(KvTest::testRoot() / "Designs");
    }

    static Kv::RecentDocumentMgr& manager() { return Kv::RecentDocumentMgr::get(); }

    static std::wstring mruFile()
    {
        return Kr::toWidePath(Kr::PathInfo::userDataDirectoryLocal(false, true) / "MRU.xml");
    }

    /// A file that exists, named in stored form (backslashes).
    static std::wstring existingFile(const std::wstring& name)
    {
        const auto folder = Kr::toPath(Kr::fromUtf8((KvTest::testRoot() / "Designs").string()));
        const auto path = folder / Kr::toPath(name);
        EXPECT_TRUE(Kr::FileUtil::writeTextFile(path, "design"));
        return Kv::RecentDocumentMgr::normalisedPath(Kr::toWidePath(path));
    }

    static std::vector<std::wstring> guids(const std::vector<Kv::RecentDocument*>& entries)
    {
        std::vector<std::wstring> out;
        for (const auto* entry : entries)
            out.push_back(entry->guidString());
        return out;
    }

    static void writeMru(std::string_view text) { ASSERT_TRUE(Kr::FileUtil::writeTextFile(mruFile(), text)); }
};

} // namespace

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, AddingAKnownIdMakesItTheMostRecentAndKeepsItsPathAndName)
{
    const auto a = existingFile(L"a.f3d");
    const auto b = existingFile(L"b.f3d");
    manager().add(L"A", a, L"First", false);
    manager().add(L"B", b, L"Second", false);
    manager().add(L"A", existingFile(L"elsewhere.f3d"), L"Renamed", false);
    EXPECT_EQ(guids(manager().recentDocuments()), (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_EQ(manager().recentDocuments().back()->path(), a);
    EXPECT_EQ(manager().recentDocuments().back()->displayName(), L"First");

    manager().add(L"A", a, L"First", false);
    EXPECT_EQ(guids(manager().recentDocuments()), (std::vector<std::wstring>{L"B", L"A"}));

    manager().add(L"", a, L"No id", false);
    Kr::Test::TestMgr::setTesting(true);
    manager().add(L"C", a, L"While testing", false);
    Kr::Test::TestMgr::setTesting(false);
    EXPECT_EQ(manager().recentDocuments().size(), 2u);
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, ACloudNameLosesOnlyAFinalVersionSuffix)
{
    struct Case {
        std::wstring name;
        bool cloud;
        std::wstring stored;
    };
    const Case cases[] = {
        {L"Bracket v2", true, L"Bracket"},      {L"Bracket v2 v3", true, L"Bracket v2"},
        {L"Gear valve", true, L"Gear valve"},   {L"Gear valve v2", true, L"Gear valve"},
        {L"Gear v", true, L"Gear v"},           {L"Bracket v2", false, L"Bracket v2"},
        {L"Zahnräder v12", true, L"Zahnräder"},
    };
    const auto path = existingFile(L"cloud.f3d");
    int id = 0;
    for (const auto& c : cases) {
        manager().add(std::to_wstring(++id), path, c.name, c.cloud);
        EXPECT_EQ(manager().recentDocuments().back()->displayName(), c.stored) << Kr::toUtf8(c.name);
    }
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, ACountKeepsThePinnedAmongTheOlderAndTheMostRecent)
{
    for (int i = 1; i <= 10; ++i)
        manager().add(std::to_wstring(i), existingFile(std::to_wstring(i) + L".f3d"), L"Design", false);
    manager().recentDocuments()[1]->pin();
    manager().recentDocuments()[3]->pin();

    std::vector<Kv::RecentDocument*> five;
    manager().recentDocuments(five, 5);
    EXPECT_EQ(guids(five), (std::vector<std::wstring>{L"2", L"4", L"8", L"9", L"10"}));

    // A partial list is appended; the whole list replaces what was there.
    manager().recentDocuments(five, 3);
    EXPECT_EQ(five.size(), 8u);
    std::vector<Kv::RecentDocument*> all{nullptr};
    manager().recentDocuments(all, 0);
    EXPECT_EQ(all.size(), 10u);
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, EntriesWhoseFileHasGoneArePurgedButStayValidForTheirHolders)
{
    const auto kept = existingFile(L"kept.f3d");
    const auto gone = existingFile(L"gone.f3d");
    manager().add(L"kept", kept, L"Kept", false);
    manager().add(L"gone", gone, L"Gone", false);
    auto* goneEntry = manager().recentDocument();
    ASSERT_TRUE(Kr::FileUtil::remove(Kr::toPath(Kv::RecentDocumentMgr::nativePath(gone))));

    EXPECT_EQ(manager().recentDocument()->guidString(), L"kept");
    EXPECT_EQ(goneEntry->displayName(), L"Gone");
    EXPECT_EQ(manager().recentDocuments().size(), 1u);
    goneEntry->destroy(true);
    manager().clearRecent();
    EXPECT_EQ(manager().recentDocument(), nullptr);
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, PathsAreStoredWithBackslashesAndFoundWithAnySeparators)
{
    const auto stored = existingFile(L"Zahnrad Ü 日本.f3d");
    const auto native = Kv::RecentDocumentMgr::nativePath(stored);
    manager().add(L"G", native, L"Zahnrad", false);
    auto* entry = manager().recentDocument(native);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path(), stored);
    EXPECT_EQ(entry->path().find(L'/'), std::wstring::npos);
    EXPECT_EQ(manager().recentDocument(stored), entry);

    EXPECT_EQ(entry->document(), nullptr);
    auto* open = Kr::DocumentMgr::get().createDocument(L"Zahnrad");
    open->filePath(native);
    EXPECT_EQ(entry->document(), open);
    Kr::DocumentMgr::get().closeAll();
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, TheSavedListReadsBackWithPinsOrderAndNonAsciiText)
{
    const auto first = existingFile(L"Größe.f3d");
    const auto second = existingFile(L"歯車.f3d");
    manager().add(L"11111111-aaaa", first, L"Größe", false);
    manager().add(L"22222222-bbbb", second, L"歯車 \"quoted\" & <tagged>", false);
    manager().recentDocuments().front()->pin();
    manager().saveOnCLose();

    Kr::Status status;
    Kr::XMLDocument saved(mruFile(), status, true);
    ASSERT_TRUE(status.isOk());
    EXPECT_EQ(saved.root().name().utf8(), "Documents");
    const auto nodes = saved.root().childNodes();
    ASSERT_EQ(nodes.size(), 2u);
    const auto names = nodes[0].attributeNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].utf8(), "Path");
    EXPECT_EQ(names[1].utf8(), "Pinned");
    EXPECT_EQ(names[2].utf8(), "DisplayName");
    EXPECT_EQ(names[3].utf8(), "DocumentGUID");
    EXPECT_EQ(nodes[0]["Path"].asStr(), first);
    EXPECT_TRUE(nodes[0]["Pinned"].asBool());
    EXPECT_EQ(nodes[1]["DisplayName"].asStr(), L"歯車 \"quoted\" & <tagged>");
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, TheFileIsReadAtFirstUseWithForwardSlashesTurnedAround)
{
    const auto stored = existingFile(L"Ölpumpe.f3d");
    const auto native = Kr::toUtf8(Kv::RecentDocumentMgr::nativePath(stored));
    writeMru("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Documents>"
             "<Document Path=\""
             + native
             + "\" Pinned=\"true\" DisplayName=\"Ölpumpe\" DocumentGUID=\"P\"/>"
               "<Anything Path=\""
             + native
             + "\"/>"
               "<Document Path=\"/nowhere/missing.f3d\" DocumentGUID=\"M\"/></Documents>");
    const auto& entries = manager().recentDocuments();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->path(), stored);
    EXPECT_TRUE(entries[0]->pinned());
    EXPECT_EQ(entries[0]->displayName(), L"Ölpumpe");
    EXPECT_EQ(entries[1]->guidString(), L"");
    EXPECT_FALSE(entries[1]->pinned());
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, ADamagedFileGivesAnEmptyListThatCanBeSavedAgain)
{
    for (std::string_view damaged : {std::string_view("<Documents><Document Path=\"x\""),
                                     std::string_view("\xff\xfe garbage \x01"), std::string_view("")}) {
        writeMru(damaged);
        Kr::Status status;
        Kr::XMLDocument probe(mruFile(), status, true);
        EXPECT_FALSE(status.isOk());
    }
    writeMru("<Documents><Document Path=\"unterminated");
    EXPECT_TRUE(manager().recentDocuments().empty());
    manager().add(L"N", existingFile(L"new.f3d"), L"New", false);
    manager().saveOnCLose();
    Kr::Status status;
    Kr::XMLDocument saved(mruFile(), status, true);
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(saved.root().childCount(), 1u);
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, SwitchingToTheSameUserDataFolderWritesNothing)
{
    manager().add(L"A", existingFile(L"a.f3d"), L"A", false);
    manager().switchRecentDocuments();
    EXPECT_FALSE(Kr::FileUtil::exists(Kr::toPath(mruFile())));
    EXPECT_EQ(manager().recentDocuments().size(), 1u);
}

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, SwitchingToAnotherUsersFolderWritesTheOldListAndReadsTheNewOne)
{
    const auto guidsIn = [](const std::wstring& file) {
        Kr::Status status;
        Kr::XMLDocument document(file, status, true);
        std::vector<std::wstring> out;
        for (const auto& node : document.root().childNodes())
            out.push_back(node["DocumentGUID"].asStr());
        return out;
    };
    const std::wstring firstFile = mruFile();
    manager().add(L"A", existingFile(L"a.f3d"), L"A", false);
    Kr::PathInfo::moveUserFolders(Kr::toPath(Kr::fromUtf8((KvTest::testRoot() / "SecondUser").string())),
                                  Kr::PathInfo::cloudCacheDirectory(false));
    const std::wstring secondFile = mruFile();
    ASSERT_NE(secondFile, firstFile);
    writeMru(R"(<Documents><Document Path="C:\Designs.f3d" Pinned="true" DisplayName="B" DocumentGUID="B"/>)"
             R"(</Documents>)");

    manager().switchRecentDocuments();
    EXPECT_EQ(guids(manager().recentDocuments()), std::vector<std::wstring>{L"B"});
    EXPECT_TRUE(manager().recentDocuments()[0]->pinned());
    EXPECT_EQ(guidsIn(firstFile), std::vector<std::wstring>{L"A"});
    manager().saveOnCLose();
    EXPECT_EQ(guidsIn(secondFile), std::vector<std::wstring>{L"B"});
    EXPECT_EQ(guidsIn(firstFile), std::vector<std::wstring>{L"A"});
}

namespace {

class FakeCloudStore : public Kr::CloudService::CloudFileStore {
public:
    bool isCloudPath(const std::wstring& path) const override { return path.find(L"cloud") != std::wstring::npos; }
};

} // namespace

KV_TEST_F_IN_AN_INSTANCE(RecentDocumentsTest, AnUploadedCloudFileJoinsTheListWithoutItsVersion)
{
    Kv::RecentDocsCloudFSEventSite::get();
    const auto native = Kv::RecentDocumentMgr::nativePath(existingFile(L"cloud-gear.f3d"));
    Kr::CloudFileStoreEvent upload(native, L"Gear v3", L"GUID-1");

    Kr::CloudFileStoreEventSource::get().fireFileUploaded(&upload);
    EXPECT_TRUE(manager().recentDocuments().empty());

    FakeCloudStore store;
    Kr::CloudService::CloudFileStore::install(&store);
    Kr::CloudFileStoreEventSource::get().fireFileUploaded(&upload);
    Kr::CloudFileStoreEvent local(Kv::RecentDocumentMgr::nativePath(existingFile(L"local.f3d")), L"Local", L"GUID-2");
    Kr::CloudFileStoreEventSource::get().fireFileUploaded(&local);
    Kr::CloudService::CloudFileStore::install(nullptr);

    ASSERT_EQ(manager().recentDocuments().size(), 1u);
    EXPECT_EQ(manager().recentDocuments()[0]->displayName(), L"Gear");
    EXPECT_EQ(manager().recentDocuments()[0]->guidString(), L"GUID-1");
}
