// A listener of a client's add-in closes the design as an abort takes an entity of it back: the
// sample extrusion's preview taken back for the next one, or the command cancelled. The host goes
// on without the document and ends as usual. Run through kvhost, in whichever build this program
// belongs to.

#include "Support/KvhostProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(DocumentClosedOnAnAbortTest, TheCommandEndsWithTheDocumentAndTheHostGoesOn)
{
    const std::string begin = "Commands.Start ExtrudeCommand\n"
                              "Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)\n"
                              "Commands.SetDouble Distance 0 (10 mm) ()\n";
    const struct {
        const char* road;
        std::string lines;
    } roads[] = {
        {"the next preview", begin + "Commands.SetDouble Distance 0 (12 mm) ()\nCommands.Start CommitCommand\n"},
        {"cancel", begin + "Commands.Start CancelCommand\n"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const KvTest::KvhostOutcome run =
            KvTest::kvhost({"--add-in", KV_DOCUMENT_CLOSING_ADDIN, "-"}, QByteArray::fromStdString(road.lines));
        EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code << "\n" << run.err;
        EXPECT_TRUE(contains(run.err, "closing the document on an abort")) << run.err;
        EXPECT_FALSE(contains(run.err, "Sanitizer") || contains(run.err, "runtime error")) << run.err;
    }
}
