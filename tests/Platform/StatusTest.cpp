/*
 * Checks three things: how a status sums up the codes added to it, how text converts between wide
 * strings and UTF-8, and how hosted interfaces follow codes and statuses through copies. The
 * hosted interface tests use a marker that writes its own detaching and deletion into a log, so
 * the log shows when each marker's life ends. That log has to outlive the markers, as their
 * destructors write to it.
 */
#include "Foundation/Status.h"
#include "Foundation/InterfaceHost.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

TEST(StatusTest, WarningIsNeitherOkNorErrorAndErrorSetsTheExitCode)
{
    Kr::Status status;
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(status.exitCode(), 0);

    status.addNote(L"fyi");
    EXPECT_TRUE(status.isOk());

    status.addWarning(L"careful", "W1");
    EXPECT_FALSE(status.isOk());
    EXPECT_FALSE(status.isError());
    // A warning ends the ok state but leaves the exit code at 0; the error added below raises it
    // to 1.
    EXPECT_EQ(status.exitCode(), 0);

    auto error = Kr::StatusCode::makeError(L"broken", "E1");
    error.addChild(Kr::StatusCode::makeNote(L"because"));
    status.add(error);
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.exitCode(), 1);
    // The child counts only in the flattened list: note, warning and error make 3, and the note
    // under the error makes 4. In the text it stands below its parent, indented by two spaces.
    EXPECT_EQ(status.getTopLevelStatusCodes().size(), 3u);
    EXPECT_EQ(status.getFlattenedStatusCodes().size(), 4u);
    EXPECT_EQ(status.toString(), L"fyi\ncareful\nbroken\n  because");

    status.clear();
    EXPECT_TRUE(status.isOk());
}

TEST(StatusTest, UnicodeTextRoundTripsAndBrokenUtf8BecomesReplacement)
{
    const std::wstring text = L"Zahnrad \u00e4\u4e2d\U0001F600";
    EXPECT_EQ(Kr::fromUtf8(Kr::toUtf8(text)), text);
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the b
    // would become part of the escape.
    EXPECT_EQ(Kr::fromUtf8("a\xff"
                           "b"),
              L"a\uFFFDb");
    // An overlong encoding of a slash must not decode to one; each of its two bytes becomes a
    // replacement character.
    EXPECT_EQ(Kr::fromUtf8("\xc0\xaf"), L"\uFFFD\uFFFD");

    // Whatever the length of the ASCII before it, the first other character is converted as such.
    for (std::size_t ascii = 0; ascii <= 9; ++ascii) {
        const std::string before(ascii, 'a');
        EXPECT_EQ(Kr::toUtf8(std::wstring(ascii, L'a') + L"\u00e4bc"), before
                                                                           + "\xc3\xa4"
                                                                             "bc")
            << ascii;
        EXPECT_EQ(Kr::fromUtf8(before
                               + "\xc3\xa4"
                                 "bc"),
                  std::wstring(ascii, L'a') + L"\u00e4bc")
            << ascii;
        EXPECT_EQ(Kr::fromUtf8(before + "\xff"), std::wstring(ascii, L'a') + L"\uFFFD") << ascii;
        // A lone surrogate has no UTF-8 form, so it is written as U+FFFD, the bytes ef bf bd.
        EXPECT_EQ(Kr::toUtf8(std::wstring(ascii, L'a') + static_cast<wchar_t>(0xD800)), before + "\xef\xbf\xbd")
            << ascii;
        EXPECT_EQ(Kr::toUtf8(std::wstring(ascii, L'a')), before);
    }
}

namespace {

/// A hosted interface that says where it rides and whether it may travel with a copy.
class Marker : public Kr::IHostedInterface {
public:
    Marker(bool travels, std::vector<std::string>& log)
        : m_travels(travels)
        , m_log(log)
    {
    }
    ~Marker() override { m_log.push_back("deleted"); }

    static Kr::UniqueString* interfaceId() { return Kr::UniqueString::find("KvTest::Marker"); }
    void* queryInterface(const Kr::UniqueString* id) const override
    {
        return id == interfaceId() ? const_cast<Marker*>(this) : nullptr;
    }

protected:
    void onDetach(Kr::InterfaceHost*) override { m_log.push_back("detached"); }
    bool onCanCopy(const Kr::InterfaceHost*, const Kr::InterfaceHost*) const override { return m_travels; }
    IHostedInterface* onMakeCopy(const Kr::InterfaceHost*, const Kr::InterfaceHost*) const override
    {
        // The copy shares the log, so entries of originals and copies form one sequence.
        return new Marker(m_travels, m_log);
    }

private:
    bool m_travels;
    std::vector<std::string>& m_log;
};

} // namespace

TEST(StatusTest, HostedInterfacesRideOnCodesAndTravelWithCopiesOnlyWhenTheyAllowIt)
{
    std::vector<std::string> log;
    {
        auto code = Kr::StatusCode::makeError(L"broken");
        EXPECT_EQ(code.query<Marker>(), nullptr);
        auto* marker = new Marker(true, log);
        EXPECT_TRUE(code.interfaceHost()->add(marker));
        // Adding the same marker twice is refused.
        EXPECT_FALSE(code.interfaceHost()->add(marker));
        EXPECT_EQ(code.queryInterface(Marker::interfaceId()), marker);
        EXPECT_EQ(code.queryInterface(Kr::IHostedInterface::interfaceId()), nullptr);
        EXPECT_EQ(code.queryInterface(nullptr), nullptr);

        Kr::Status status;
        status.add(code);
        const auto& carried = status.getTopLevelStatusCodes().front();
        auto* copied = carried.interfaceHost()->query<Marker>();
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, marker) << "the copy rides on a copy of its own";
        EXPECT_EQ(carried, code) << "hosted interfaces do not count in equality";

        status.interfaceHost()->add(new Marker(false, log));
        const Kr::Status copy = status;
        EXPECT_EQ(copy.query<Marker>(), nullptr) << "a marker that stays is not copied";
        EXPECT_NE(copy.getTopLevelStatusCodes().front().interfaceHost()->query<Marker>(), nullptr);

        status.clear();
        EXPECT_EQ(status.interfaceHost()->size(), 0u);
        // Two markers go here, the status's own and the one on its code. Those on the local code
        // and on the status copy live until the block ends, which gives the same four entries
        // again.
        EXPECT_EQ(log, (std::vector<std::string>{"detached", "deleted", "detached", "deleted"}))
            << "clearing a status lets go of its own and its codes' interfaces";
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"detached", "deleted", "detached", "deleted"}));
}
