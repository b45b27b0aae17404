/*
 * Turns a preset operation of the user into one line of text and then carries it out on the
 * wrapped set. Every public method hands `recorded` its operation, id, arguments and a lambda;
 * that helper alone tests for a null set, builds the trigger, writes the line and runs the lambda.
 * The trigger holds its own copies of the arguments and puts the line together when it is asked
 * for the text.
 */
#include "presets/CommandPresetsTranscriptingWrapper.h"

#include "Foundation/Data/Uuid.h"
#include "Foundation/Text/Transcript.h"

#include <array>
#include <vector>

namespace Kv {

namespace {

// The order is tied to the table in `operationName`, which is indexed by the enumerator's value:
// Save is 3 and picks the fourth entry. A new operation needs its name at the same position there.
enum class Operation { Add, Remove, Load, Save, Rename, Sorting, Default, ResetValue };

const std::wstring& operationName(Operation operation)
{
    static const std::array<std::wstring, 8> names{L"Add",    L"Remove",  L"Load",    L"Save",
                                                   L"Rename", L"Sorting", L"Default", L"ResetValue"};
    return names[static_cast<std::size_t>(operation)];
}

/// The text between the quotes of a replayed line: a quote is written "#QUO" and a line break
/// "#NLN", so that no name can end the argument or start another line; a backslash is doubled, as
/// the line's reader takes one for the start of an escape.
std::wstring quotedArgument(const std::wstring& text)
{
    // The text a"b\c comes out as "a#QUOb\\c". A CR LF pair gives a single #NLN, as the carriage
    // return is dropped, and an empty text still gives a pair of quotes, so that the argument
    // keeps its place.
    std::wstring quoted = L"\"";
    for (const wchar_t c : text) {
        if (c == L'"')
            quoted += L"#QUO";
        else if (c == L'\n')
            quoted += L"#NLN";
        else if (c == L'\\')
            quoted += L"\\\\";
        else if (c != L'\r')
            quoted += c;
    }
    return quoted + L"\"";
}

class CommandPresetsTranscriptTrigger final : public Kr::TranscriptTrigger {
public:
    CommandPresetsTranscriptTrigger(Operation operation, const boost::uuids::uuid& id, std::vector<std::wstring> quoted,
                                    std::vector<std::wstring> plain)
        : Kr::TranscriptTrigger(true)
        , m_operation(operation)
        , m_id(id)
        , m_quoted(std::move(quoted))
        , m_plain(std::move(plain))
    {
    }

protected:
    // A silent removal gives CommandPresets.Remove, the id and /silent, parted by single spaces.
    // Quoted arguments come before plain ones.
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override
    {
        entry = L"CommandPresets." + operationName(m_operation);
        // Sorting and ResetValue name no preset and pass a nil id, which is left out instead of
        // being written as zeros.
        if (!m_id.is_nil())
            entry += L" " + Kr::fromUuid(m_id);
        for (const std::wstring& argument : m_quoted)
            entry += L" " + quotedArgument(argument);
        for (const std::wstring& argument : m_plain)
            entry += L" " + argument;
    }

private:
    Operation m_operation;
    boost::uuids::uuid m_id;
    std::vector<std::wstring> m_quoted;
    std::vector<std::wstring> m_plain;
};

/// Writes the line, then runs the operation while the trigger lives.
template <class Run>
auto recorded(CommandPresets* presets, Operation operation, const boost::uuids::uuid& id,
              std::vector<std::wstring> quoted, std::vector<std::wstring> plain, Run&& run)
{
    using Answer = decltype(run(*presets));
    // `if constexpr` lets the one template serve `sorting` too, whose lambda returns nothing and
    // so has no false to answer.
    if (!presets) {
        if constexpr (!std::is_void_v<Answer>)
            return Answer(false);
        else
            return;
    }
    // This must be a named local: a temporary would end with its own statement, before `run`, and
    // the lines that the operation writes would no longer fall within it.
    CommandPresetsTranscriptTrigger trigger(operation, id, std::move(quoted), std::move(plain));
    trigger.writeTranscriptEntry();
    return run(*presets);
}

} // namespace

// The flags are constants here, so the id and the name in the line state the whole request.
bool CommandPresetsTranscriptingWrapper::addPreset(const boost::uuids::uuid& id, const std::wstring& name)
{
    return recorded(m_presets, Operation::Add, id, {name}, {},
                    [&](CommandPresets& set) { return set.addPreset(id, name, false, true, true, true, true); });
}

bool CommandPresetsTranscriptingWrapper::removePreset(const boost::uuids::uuid& id, bool fireEvents)
{
    std::vector<std::wstring> plain;
    if (!fireEvents)
        plain.emplace_back(L"/silent");
    return recorded(m_presets, Operation::Remove, id, {}, std::move(plain),
                    [&](CommandPresets& set) { return set.removePreset(id, fireEvents); });
}

bool CommandPresetsTranscriptingWrapper::loadPreset(const boost::uuids::uuid& id)
{
    return recorded(m_presets, Operation::Load, id, {}, {},
                    [&](CommandPresets& set) { return set.loadPreset(id, true, {}); });
}

bool CommandPresetsTranscriptingWrapper::savePreset(const boost::uuids::uuid& id)
{
    return recorded(m_presets, Operation::Save, id, {}, {},
                    [&](CommandPresets& set) { return set.savePreset(id, true); });
}

bool CommandPresetsTranscriptingWrapper::renamePreset(const boost::uuids::uuid& id, const std::wstring& name)
{
    return recorded(m_presets, Operation::Rename, id, {name}, {},
                    [&](CommandPresets& set) { return set.renamePreset(id, name); });
}

void CommandPresetsTranscriptingWrapper::sorting(ECommandPresetsSorting value)
{
    // The sort order is written as its number, so renumbering the enumerators would change the
    // meaning of lines already written.
    recorded(m_presets, Operation::Sorting, {}, {std::to_wstring(static_cast<int>(value))}, {},
             [&](CommandPresets& set) { set.sorting(value); });
}

bool CommandPresetsTranscriptingWrapper::defaultPresetId(const boost::uuids::uuid& id)
{
    return recorded(m_presets, Operation::Default, id, {}, {},
                    [&](CommandPresets& set) { return set.defaultPresetId(id); });
}

bool CommandPresetsTranscriptingWrapper::resetValue(const std::wstring& key)
{
    return recorded(m_presets, Operation::ResetValue, {}, {key}, {},
                    [&](CommandPresets& set) { return set.resetValue(key); });
}

} // namespace Kv
