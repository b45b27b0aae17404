/*
 * Checks how a cloud item's address is turned into the form written in transcripts and read back,
 * and which texts are refused. Both forms carry a numeric type and an identifier, so the tests
 * compare these two parts.
 */
#include "Services/CloudTranscriptObject.h"

#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

using Kr::CloudBrowser::Transcript::Object;

TEST(CloudTranscriptObjectTest, AnAddressBecomesTheTranscriptFormAndThatFormReadsBackAsLineageOrAddress)
{
    const auto item = Object::fromUri(L"cloud:2/urn:lineage:bracket");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), Object::eDocument);
    const std::wstring text = item->serialize(false);
    EXPECT_EQ(text, L"$(CLOUD)/2/urn:lineage:bracket");
    // The flag adds a class prefix; the text after it stays the same.
    EXPECT_EQ(item->serialize(true), L"CloudTranscriptObject::" + text);
    EXPECT_TRUE(Object::isPath(text));

    std::string out;
    int type = 0;
    // The last argument picks the output: false gives the bare identifier, true the full address
    // with its type.
    EXPECT_TRUE(Object::toObject("$(CLOUD)/2/urn:lineage:bracket", out, type, false).isOk());
    EXPECT_EQ(out, "urn:lineage:bracket");
    EXPECT_EQ(type, 2);
    EXPECT_TRUE(Object::toObject("$(CLOUD)/1/urn:lineage:folder", out, type, true).isOk());
    EXPECT_EQ(out, "cloud:1/urn:lineage:folder");
    EXPECT_EQ(type, 1);
}

TEST(CloudTranscriptObjectTest, TextsThatAreNoCloudItemAreRefusedAndLeaveTheOutputsAlone)
{
    // The type must be a positive number that fits: 0, -2, a word and a 20-digit number are all
    // refused.
    for (const char* text :
         {"", "$(CLOUD)/", "$(CLOUD)/2", "$(CLOUD)/2/", "$(CLOUD)//urn:x", "$(CLOUD)/two/urn:x", "$(CLOUD)/-2/urn:x",
          "$(CLOUD)/0/urn:x", "$(WIP)/2/urn:x", "cloud:2/urn:x", "$(CLOUD)/99999999999999999999/urn:x"}) {
        SCOPED_TRACE(text);
        // Neither start value occurs in the inputs, so a partial write would show.
        std::string out = "kept";
        int type = 7;
        EXPECT_FALSE(Object::toObject(text, out, type, false).isOk());
        EXPECT_EQ(out, "kept");
        EXPECT_EQ(type, 7);
    }
    // A damaged item behind the mark is still written in the cloud form, so that readers refuse it
    // instead of taking it for a file.
    for (const char* text : {"$(CLOUD)/", "$(CLOUD)/2/", "$(CLOUD)/two/urn:x", "$(CLOUD)/0/urn:x"})
        EXPECT_TRUE(Object::isPath(Kr::fromUtf8(text))) << text;
    // The mark counts at the very start and with its slash.
    for (const char* text : {"", "$(CLOUD)", "$(WIP)/2/urn:x", "cloud:2/urn:x", "x/$(CLOUD)/2/urn:x"})
        EXPECT_FALSE(Object::isPath(Kr::fromUtf8(text))) << text;
    for (const wchar_t* address : {L"cloud:", L"cloud:2", L"cloud:2/", L"cloud://2/urn:x", L"$(CLOUD)/2/urn:x"})
        EXPECT_FALSE(Object::isUri(address)) << Kr::toUtf8(address);
}
