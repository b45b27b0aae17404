// How the console host shows the user messages it is given.

#include "MessageLines.h"

#include "Notifications/AlertMessage.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"

#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks console lines in two ways: by turning one message straight into its line, and by
// collecting what a MessageLines object passes to its callback while messages go through the
// shared message manager. Both tests build plain messages with make, which varies only the text
// and the severity. A message that is never posted is deleted by the test, while posted ones are
// closed through their own calls.
Kv::Message* make(const std::wstring& text, Kv::Message::Severity severity)
{
    return Kv::Message::make(text, L"Test", severity, L"Title", 0, Kv::Message::Sensitivity::Default, {}, nullptr);
}

} // namespace

TEST(MessageLinesTest, EachShownMessageIsOneLineOfItsKindAndTheTextItShows)
{
    // Each row goes through lineOf alone. In the last one the carriage return, line feed and
    // escape character are three in a row, yet give a single blank before [31mred.
    const struct {
        const wchar_t* text;
        Kv::Message::Severity severity;
        const wchar_t* line;
    } cases[] = {
        {L"The file a.json cannot be written: denied.", Kv::Message::Severity::Error,
         L"Error: The file a.json cannot be written: denied."},
        {L"<b>Plate</b> is reserved by <i>Ann &amp; Bo</i>.<br/>Try&nbsp;later &lt;soon&gt;&#33;",
         Kv::Message::Severity::Warning, L"Warning: Plate is reserved by Ann & Bo. Try later <soon>!"},
        {L"<p>One</p><p>Two</p>", Kv::Message::Severity::Information, L"Information: One Two"},
        // Text without tags is kept as written; breaks and control characters become one blank.
        {L"a < b && c > d\r\n\x1b[31mred", Kv::Message::Severity::None, L"Message: a < b && c > d [31mred"},
    };
    for (const auto& c : cases) {
        Kv::Message* message = make(c.text, c.severity);
        EXPECT_EQ(KvHost::MessageLines::lineOf(*message), c.line) << Kr::toUtf8(c.text);
        delete message;
    }
}

TEST(MessageLinesTest, AMessageIsShownOnceWhenPostedAndAlertsAndHiddenOnesAreNot)
{
    // The manager is shared, so the final check compares with this count instead of zero.
    const std::size_t live = Kv::MessageManager::get().count();
    std::vector<std::wstring> shown;
    {
        // The callback holds a reference to shown, which is therefore declared outside the block
        // and outlives lines.
        const KvHost::MessageLines lines([&shown](const std::wstring& line) { shown.push_back(line); });
        Kv::Message* twice = make(L"Saved elsewhere", Kv::Message::Severity::Information);
        Kv::MessageManager::get().addMessage(twice);
        Kv::MessageManager::get().addMessage(twice);

        Kv::Message* hidden = make(L"Not for the user", Kv::Message::Severity::Error);
        // Hidden before it is posted, since posting is what produces a line.
        hidden->visible(false);
        Kv::MessageManager::get().addMessage(hidden);
        Kv::AlertMessage* alert = Kv::AlertMessage::make(nullptr, Kv::Message::Sensitivity::Separate);
        Kv::MessageManager::get().addMessage(alert);

        // Closes what was posted; a message left in the manager would make its count differ from
        // live.
        twice->dismiss(L"");
        hidden->cancel();
        alert->cancel();
    }
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Information: Saved elsewhere"});
    EXPECT_EQ(Kv::MessageManager::get().count(), live);
}
