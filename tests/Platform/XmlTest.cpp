/*
 * Checks the XML wrapper on documents built in memory, parsed from text and loaded from files. A
 * node is made by the document first and placed second, as root or as a child; until it is placed
 * it stays out of the output. Loading and saving report through a Status, and a failed load leaves
 * a null root that can still be queried.
 */
#include "Foundation/Data/XML.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// The folder name holds a space and a non-ASCII character, so each path built here also tries the
// conversion between wide text and UTF-8. No test here makes the folder first.
std::wstring testFile(const wchar_t* name)
{
    return Kr::fromUtf8(KvTest::testRoot().string()) + L"/xml ✓/" + name;
}
} // namespace

TEST(XmlTest, ADocumentBuiltInMemorySavesAndReadsBackInOrder)
{
    Kr::XMLDocument document(true);
    auto root = document.createNode(L"Documents");
    ASSERT_TRUE(document.setRoot(root));
    for (int i = 0; i < 3; ++i) {
        auto entry = document.createNode(L"Document");
        // The ampersand, angle bracket and quotes must be escaped in an attribute and come back
        // unchanged, as must the non-ASCII letters.
        entry[L"Path"] = L"C:\\Ünï\\part" + std::to_wstring(i) + L".f3d & <\"q\">";
        entry[L"Pinned"] = i == 1;
        entry[L"Weight"] = 0.1 * i;
        EXPECT_TRUE(document.root().pushBack(entry));
    }
    Kr::Status status;
    const auto path = testFile(L"MRÜ.xml");
    ASSERT_TRUE(document.save(path, status, true, true));
    EXPECT_TRUE(status.isOk());

    Kr::XMLDocument read(path, status, true);
    ASSERT_TRUE(status.isOk()) << Kr::toUtf8(status.toString());
    EXPECT_EQ(read.root().name(), Kr::XMLString(L"Documents"));
    const auto children = read.root().childNodes();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[2][L"Path"].asStr(), L"C:\\Ünï\\part2.f3d & <\"q\">");
    EXPECT_TRUE(children[1][L"Pinned"].asBool());
    // The fallback is true on purpose: a stored false must win over it. The fallback "none"
    // further down applies because that attribute is absent.
    EXPECT_FALSE(children[0][L"Pinned"].asBool(true));
    // 0.1 * 1 is exactly 0.1, so the text must carry enough digits to restore the same double.
    EXPECT_EQ(children[1][L"Weight"].asDouble(), 0.1);
    EXPECT_FALSE(children[0].attributeExists(L"DisplayName"));
    EXPECT_EQ(children[0][L"DisplayName"].asStr(L"none"), L"none");
    const std::vector<Kr::XMLString> order{L"Path", L"Pinned", L"Weight"};
    // Attributes keep the order in which they were set.
    EXPECT_EQ(children[0].attributeNames(), order);
    // Unplaced nodes never reach the file.
    document.createNode(L"Stray");
    EXPECT_EQ(document.toString().find("Stray"), std::string::npos);
}

TEST(XmlTest, AnElementReadFromTextIsTheRootWhateverItsName)
{
    // The wrapper keeps the nodes it made and has not placed apart from the tree; a file's element
    // of any name, that one's included, is the file's.
    Kr::XMLDocument read(true);
    // The kr prefix is not declared in the text, and the name must come through with the prefix as
    // written.
    ASSERT_TRUE(read.parse(R"(<kr:staging Count="2"><Item/></kr:staging>)"));
    ASSERT_FALSE(read.root().isNull());
    EXPECT_EQ(read.root().name(), Kr::XMLString(L"kr:staging"));
    EXPECT_EQ(read.root()[L"Count"].asStr(), L"2");
    read.createNode(L"Stray");
    // Only Item counts: a node made but not placed does not show up among the root's children.
    EXPECT_EQ(read.root().childNodes().size(), 1u);

    Kr::XMLDocument again(true);
    // The written text must itself parse, with the same root name and no trace of the unplaced
    // node.
    ASSERT_TRUE(again.parse(read.toString())) << read.toString();
    EXPECT_EQ(again.root().name(), Kr::XMLString(L"kr:staging"));
    EXPECT_EQ(again.toString().find("Stray"), std::string::npos);
}

TEST(XmlTest, MissingUnreadableAndMalformedFilesReportErrors)
{
    Kr::Status missing;
    Kr::XMLDocument none(testFile(L"absent.xml"), missing, true);
    EXPECT_TRUE(missing.isError());
    EXPECT_TRUE(none.root().isNull());
    // Asking a null node for children gives an empty list, so callers may walk a failed document
    // without testing the root.
    EXPECT_TRUE(none.root().childNodes().empty());

    // The b element is never closed, so the text is not well-formed.
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(testFile(L"broken.xml"), std::string("<a><b></a>")));
    Kr::Status malformed;
    Kr::XMLDocument broken(testFile(L"broken.xml"), malformed, true);
    EXPECT_TRUE(malformed.isError());
    // The part before the error is dropped too: no half-read tree remains.
    EXPECT_TRUE(broken.root().isNull());

    // A folder where the file should be cannot be read nor replaced.
    Kr::Status unreadable;
    Kr::XMLDocument folder(Kr::fromUtf8(KvTest::testRoot().string()), unreadable, true);
    EXPECT_TRUE(unreadable.isError());
    Kr::Status saveStatus;
    EXPECT_FALSE(broken.save(Kr::fromUtf8(KvTest::testRoot().string()), saveStatus));
    EXPECT_TRUE(saveStatus.isError());
}
