#pragma once
// The user messages of the console host: each one the application would show, as one line.

#include "Notifications/MessageEvent.h"

#include <boost/uuid/uuid.hpp>

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace Kv {
class Message;
} // namespace Kv

namespace KvHost {

/// Shows the user messages as the application's message area would, without a window: while it
/// lives, every visible message posted to the message manager is handed to the writer once, as
/// one line (`lineOf`). The alerts of commands are not shown: they are a command's status, which
/// the host reports with the line that ran the command.
class MessageLines final : public Kv::MessageEventSite {
public:
    using Writer = std::function<void(const std::wstring& line)>;

    explicit MessageLines(Writer writer);
    ~MessageLines() override;
    MessageLines(const MessageLines&) = delete;
    MessageLines& operator=(const MessageLines&) = delete;

    /// "Warning: " and the text, with a small HTML fragment read as the text it shows; every
    /// line break and run of blanks or control characters becomes one blank.
    static std::wstring lineOf(const Kv::Message& message);
    /// The text that a small HTML fragment shows: tags dropped (a break or a block end reads as a
    /// blank), the usual entities read. A text without tags is kept as it is.
    static std::wstring plainText(std::wstring_view text);

private:
    void messageCreated(Kv::MessageEvent* event) override;
    void messageDismissed(Kv::MessageEvent* event) override;

    Writer m_writer;
    std::set<boost::uuids::uuid> m_shown;
};

} // namespace KvHost
