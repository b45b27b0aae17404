/*
 * Keeps a stack of operation frames for each thread: a setter pushes one when it is constructed
 * and removes it when it is destroyed. A frame can be pushed with just the means to make its text,
 * which made turns into an entry when current, stack or describe first asks for it.
 * isOperationActive compares only type and object, so it causes no localising. As the stack
 * belongs to one thread, no lock is needed and a thread sees only its own operations.
 */
#include "Foundation/Tasks/OperationContext.h"

#include <algorithm>
#include <cwchar>

namespace Kr {

namespace {

struct Frame {
    /// Made in its place on the stack: a frame is pushed and popped by every command step.
    Frame(const OperationContextSetter* frameSetter, int frameType, const Object* frameObject,
          const char* frameStringId, const wchar_t* frameDefaultText, OperationContextSetter::Localise frameLocalise,
          std::wstring frameSuffix, OperationContext::Entry madeEntry)
        : Frame(frameSetter, frameType, frameObject, frameStringId, frameDefaultText, frameLocalise,
                std::wstring_view())
    {
        // The constructor called above got an empty view, so the short buffer is unused and the
        // whole suffix lives in the string, whatever its length.
        suffix = std::move(frameSuffix);
        entry = std::move(madeEntry);
    }

    /// Copies the suffix in place when it fits, and into `suffix` otherwise.
    Frame(const OperationContextSetter* frameSetter, int frameType, const Object* frameObject,
          const char* frameStringId, const wchar_t* frameDefaultText, OperationContextSetter::Localise frameLocalise,
          std::wstring_view frameSuffix)
        : setter(frameSetter)
        , type(frameType)
        , object(frameObject)
        , stringId(frameStringId)
        , defaultText(frameDefaultText)
        , localise(frameLocalise)
    {
        // A suffix of 31 characters still fits and one of 32 goes to the string. The buffer has no
        // terminator when full, so its length is kept beside it.
        if (frameSuffix.size() <= kShortSuffix) {
            std::wmemcpy(shortSuffix, frameSuffix.data(), frameSuffix.size());
            shortLength = frameSuffix.size();
        } else {
            suffix.assign(frameSuffix);
        }
    }

    // Identifies the frame's owner, so that the setter's destructor can find the frame it pushed.
    const OperationContextSetter* setter;
    int type;
    const Object* object;
    /// Until the entry is made: the text's id, its English default and the maker of the localised
    /// text, which the entry's text follows with `suffix`; no maker when the entry is made already.
    const char* stringId = nullptr;
    // Kept as a pointer, like the id, so both texts must stay alive until the entry is made, as
    // string literals do.
    const wchar_t* defaultText = nullptr;
    OperationContextSetter::Localise localise = nullptr;
    std::wstring suffix;
    /// A short suffix, held here rather than in `suffix`.
    static constexpr std::size_t kShortSuffix = 31;
    wchar_t shortSuffix[kShortSuffix] = {};
    std::size_t shortLength = 0;
    OperationContext::Entry entry;

    // Makes the entry on the first call and answers the stored one afterwards. The localiser must
    // not push a setter on this thread, since growing the stack could move the frame it is being
    // called from.
    const OperationContext::Entry& made()
    {
        if (localise) {
            std::wstring text = localise(stringId, defaultText);
            // At most one of the two holds the suffix, so appending both adds it once.
            text.append(shortSuffix, shortLength).append(suffix);
            entry = {type, stringId, std::move(text), object};
            // Cleared only after the entry is stored: if the localiser throws, the frame is still
            // unmade and the next call tries again.
            localise = nullptr;
            suffix.clear();
            shortLength = 0;
        }
        return entry;
    }
};

/// The calling thread's frames, reached by one plain thread-local pointer after the first call.
thread_local std::vector<Frame>* t_frames = nullptr;

std::vector<Frame>& frames()
{
    if (!t_frames) {
        thread_local std::vector<Frame> stack;
        t_frames = &stack;
    }
    return *t_frames;
}

} // namespace

bool OperationContext::isOperationActive(int type, const Object* object)
{
    const auto& stack = frames();
    // A null object matches a frame of the right type whatever its object is.
    return std::any_of(stack.begin(), stack.end(),
                       [&](const Frame& frame) { return frame.type == type && (!object || frame.object == object); });
}

const OperationContext::Entry* OperationContext::current()
{
    auto& stack = frames();
    // The answer points into the stack itself, so it holds only until this thread next pushes or
    // removes a frame.
    return stack.empty() ? nullptr : &stack.back().made();
}

std::vector<OperationContext::Entry> OperationContext::stack()
{
    std::vector<Entry> entries;
    // Entries come out outermost first, the opposite of describe. The reference is not const
    // because made may fill the frame in.
    for (auto& frame : frames())
        entries.push_back(frame.made());
    return entries;
}

std::wstring OperationContext::describe()
{
    std::wstring text;
    auto& stack = frames();
    // Starts with the innermost operation: type 1 "Edit" with type 3 "Save" inside it gives "3:
    // Save" and below it "1: Edit".
    for (auto frame = stack.rbegin(); frame != stack.rend(); ++frame) {
        if (!text.empty())
            text += L'\n';
        text += std::to_wstring(frame->type) + L": " + frame->made().text;
    }
    return text;
}

OperationContextSetter::OperationContextSetter(int type, std::wstring text, const Object* object)
    : OperationContextSetter(type, std::string(), std::move(text), object)
{
}

OperationContextSetter::OperationContextSetter(int type, std::string stringId, std::wstring text, const Object* object)
{
    // The null localiser marks the entry as complete, so made returns it as it is.
    frames().emplace_back(this, type, object, nullptr, nullptr, nullptr, std::wstring(),
                          OperationContext::Entry{type, std::move(stringId), std::move(text), object});
}

OperationContextSetter::OperationContextSetter(int type, const char* stringId, const wchar_t* defaultText,
                                               Localise localise, std::wstring suffix, const Object* object)
{
    frames().emplace_back(this, type, object, stringId, defaultText, localise, std::move(suffix),
                          OperationContext::Entry());
}

OperationContextSetter::OperationContextSetter(int type, const char* stringId, const wchar_t* defaultText,
                                               Localise localise, std::wstring_view suffix, const Object* object)
{
    // The frame copies the characters the view refers to, so the caller's buffer may go once the
    // constructor returns.
    frames().emplace_back(this, type, object, stringId, defaultText, localise, suffix);
}

// Must run on the thread that constructed the setter, since only that thread's stack is searched.
OperationContextSetter::~OperationContextSetter()
{
    auto& stack = frames();
    // Searching from the top finds the frame at once when setters end in reverse order, and
    // matching by setter still picks the right one when they do not.
    const auto own =
        std::find_if(stack.rbegin(), stack.rend(), [this](const Frame& frame) { return frame.setter == this; });
    // A reverse iterator's base lies one element past it, hence the extra step: with frames A, B,
    // C and the match at B, the next one is A, whose base is B.
    if (own != stack.rend())
        stack.erase(std::next(own).base());
}

} // namespace Kr
