/*
 * Keeps the arguments that travel in a command context while the command waits for an answer.
 * wrap() copies the context, adds the held command's id, the mark and the package to the copy, and
 * returns it. unwrap() starts from another copy and takes the id and the package out again.
 * Neither changes the context it is given.
 */
#include "Collaboration/MessageContext.h"

#include "CommandFramework/Commands/CommandContext.h"

#include "Foundation/UniqueString.h"

namespace Kv {

namespace {

const Kr::UniqueString* packageArgument()
{
    static const Kr::UniqueString* const name = Kr::UniqueString::find("MsgBox:Message", true);
    return name;
}

const Kr::UniqueString* originalCommandIdArgument()
{
    static const Kr::UniqueString* const name = Kr::UniqueString::find("OriginalCmdId", true);
    return name;
}

const Kr::UniqueString* skipBlockingCheckArgument()
{
    static const Kr::UniqueString* const name = Kr::UniqueString::find("SkipBlockingCheck", true);
    return name;
}

/// The value of the mark that a blocking check leaves in the context.
constexpr int blockingCheckInProgress = 1;

} // namespace

void MessageContext::store(CommandContext& context, MessagePackage* package)
{
    context.addVoidPointerArgument(packageArgument(), package);
}

MessagePackage* MessageContext::get(const CommandContext& context)
{
    // The argument is an untyped pointer, so the cast relies on store() being the writer under
    // this name.
    return static_cast<MessagePackage*>(context.argumentAsPointer(packageArgument()));
}

void MessageContext::clearContext(CommandContext& context)
{
    context.removeArgument(packageArgument());
}

CommandContext BlockingCheck::wrap(const CommandContext& context, const std::wstring& originalCommandId,
                                   MessagePackage* package)
{
    CommandContext wrapped(context);
    wrapped.addArgument(originalCommandIdArgument(), originalCommandId, nullptr);
    wrapped.addArgument(skipBlockingCheckArgument(), blockingCheckInProgress);
    MessageContext::store(wrapped, package);
    wrapped.executeImmediately(true);
    return wrapped;
}

CommandContext BlockingCheck::unwrap(const CommandContext& context)
{
    CommandContext unwrapped(context);
    unwrapped.removeArgument(originalCommandIdArgument());
    MessageContext::clearContext(unwrapped);
    unwrapped.executeImmediately(false);
    return unwrapped;
}

bool BlockingCheck::inProgress(const CommandContext& context)
{
    // Tests for presence alone, so the stored value plays no part. It holds for a wrapped context
    // and, as unwrap() leaves the mark in, for an unwrapped one too.
    return context.hasArgument(skipBlockingCheckArgument());
}

std::wstring BlockingCheck::originalCommandId(const CommandContext& context)
{
    return context.argumentAsString(originalCommandIdArgument());
}

} // namespace Kv
