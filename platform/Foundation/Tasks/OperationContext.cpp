#include "Foundation/Tasks/OperationContext.h"

#include <algorithm>

namespace Kr {

namespace {

struct Frame {
    /// Made in its place on the stack: a frame is pushed and popped by every command step.
    Frame(const OperationContextSetter* frameSetter, int frameType, const Object* frameObject,
          const char* frameStringId, const wchar_t* frameDefaultText, OperationContextSetter::Localise frameLocalise,
          std::wstring frameSuffix, OperationContext::Entry madeEntry)
        : setter(frameSetter)
        , type(frameType)
        , object(frameObject)
        , stringId(frameStringId)
        , defaultText(frameDefaultText)
        , localise(frameLocalise)
        , suffix(std::move(frameSuffix))
        , entry(std::move(madeEntry))
    {
    }

    const OperationContextSetter* setter;
    int type;
    const Object* object;
    /// Until the entry is made: the text's id, its English default and the maker of the localised
    /// text, which the entry's text follows with `suffix`; no maker when the entry is made already.
    const char* stringId = nullptr;
    const wchar_t* defaultText = nullptr;
    OperationContextSetter::Localise localise = nullptr;
    std::wstring suffix;
    OperationContext::Entry entry;

    const OperationContext::Entry& made()
    {
        if (localise) {
            entry = {type, stringId, localise(stringId, defaultText) + suffix, object};
            localise = nullptr;
            suffix.clear();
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
    return std::any_of(stack.begin(), stack.end(),
                       [&](const Frame& frame) { return frame.type == type && (!object || frame.object == object); });
}

const OperationContext::Entry* OperationContext::current()
{
    auto& stack = frames();
    return stack.empty() ? nullptr : &stack.back().made();
}

std::vector<OperationContext::Entry> OperationContext::stack()
{
    std::vector<Entry> entries;
    for (auto& frame : frames())
        entries.push_back(frame.made());
    return entries;
}

std::wstring OperationContext::describe()
{
    std::wstring text;
    auto& stack = frames();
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
    frames().emplace_back(this, type, object, nullptr, nullptr, nullptr, std::wstring(),
                          OperationContext::Entry{type, std::move(stringId), std::move(text), object});
}

OperationContextSetter::OperationContextSetter(int type, const char* stringId, const wchar_t* defaultText,
                                               Localise localise, std::wstring suffix, const Object* object)
{
    frames().emplace_back(this, type, object, stringId, defaultText, localise, std::move(suffix),
                          OperationContext::Entry());
}

OperationContextSetter::~OperationContextSetter()
{
    auto& stack = frames();
    const auto own =
        std::find_if(stack.rbegin(), stack.rend(), [this](const Frame& frame) { return frame.setter == this; });
    if (own != stack.rend())
        stack.erase(std::next(own).base());
}

} // namespace Kr
