#include "Foundation/Tasks/OperationContext.h"

#include <algorithm>

namespace Kr {

namespace {

struct Frame {
    const OperationContextSetter* setter;
    OperationContext::Entry entry;
};

std::vector<Frame>& frames()
{
    thread_local std::vector<Frame> stack;
    return stack;
}

} // namespace

bool OperationContext::isOperationActive(int type, const Object* object)
{
    const auto& stack = frames();
    return std::any_of(stack.begin(), stack.end(), [&](const Frame& frame) {
        return frame.entry.type == type && (!object || frame.entry.object == object);
    });
}

const OperationContext::Entry* OperationContext::current()
{
    const auto& stack = frames();
    return stack.empty() ? nullptr : &stack.back().entry;
}

std::vector<OperationContext::Entry> OperationContext::stack()
{
    std::vector<Entry> entries;
    for (const auto& frame : frames())
        entries.push_back(frame.entry);
    return entries;
}

std::wstring OperationContext::describe()
{
    std::wstring text;
    const auto& stack = frames();
    for (auto frame = stack.rbegin(); frame != stack.rend(); ++frame) {
        if (!text.empty())
            text += L'\n';
        text += std::to_wstring(frame->entry.type) + L": " + frame->entry.text;
    }
    return text;
}

OperationContextSetter::OperationContextSetter(int type, std::wstring text, const Object* object)
    : OperationContextSetter(type, std::string(), std::move(text), object)
{
}

OperationContextSetter::OperationContextSetter(int type, std::string stringId, std::wstring text, const Object* object)
{
    frames().push_back({this, {type, std::move(stringId), std::move(text), object}});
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
