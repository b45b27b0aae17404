#include "InputReplayCommands.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/TranscriptUtil.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Text/LineReader.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/TextConversion.h"
#include "Geometry/TypesText.h"
#include "Model/Documents/Document.h"
#include "Model/Selections/Selection.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KvHost {

namespace {

Kv::AssetSession* activeSession()
{
    Kv::SessionMgr* window = Kv::SessionMgr::get(-1, false);
    return window ? window->activeAssetSession() : nullptr;
}

/// The input of the running interactive command whose key is KEY, or null.
Kv::CommandInputBase* runningInput(const std::wstring& key)
{
    Kv::AssetSession* session = activeSession();
    Kv::CommandMgr* manager = session ? session->commandManager() : nullptr;
    auto* command = dynamic_cast<Kv::InteractiveCommand*>(manager ? manager->activeCommand() : nullptr);
    Kv::CommandInputSet* inputs = command ? command->commandInputSet() : nullptr;
    return inputs ? inputs->getInputMatchingKey(key, false) : nullptr;
}

/// The input of the kind `Input` whose key the line names next; otherwise null, and the line fails
/// with "There is no KIND KEY".
template <class Input>
Input* keyedInput(Kr::LineReader& line, const std::wstring& kind)
{
    const std::wstring key = line.next(L"the key of the " + kind);
    if (line.failed())
        return nullptr;
    auto* input = dynamic_cast<Input*>(runningInput(key));
    if (!input)
        line.fail(L"There is no " + kind + L" " + key);
    return input;
}

/// Applies a line that was read whole to its input, as the user's change would be, and answers
/// how it went: a line with anything left over, or for an input that takes no change now, is
/// refused before anything changes; a change may refuse what it was given, with its reason.
template <class Change>
Kr::TextCommandResult apply(const Kr::LineReader& line, Kv::CommandInputBase* input, Change&& change)
{
    if (std::optional<Kr::TextCommandResult> refused = line.refusal())
        return *refused;
    Kr::TextCommandResult checked = Kv::TranscriptUtil::checkInput(input, {});
    if (checked.code() != 0)
        return checked;
    Kr::TextCommandResult changed = change();
    if (!changed.succeeded())
        return changed;
    return Kv::TranscriptUtil::succeeded(input, {});
}

/// How a line's plain number reads.
enum class Number { eFinite, eNotFinite, eOutOfRange, eNotANumber };

/// Reads the whole text as a number in the form a recorded line writes it. The text is taken as it
/// is: a character outside the number's own alphabet makes it no number, whatever its code.
Number readNumber(const std::wstring& text, double& value)
{
    const std::string bytes = Kr::toUtf8(text);
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (end != bytes.data() + bytes.size() || (error != std::errc() && error != std::errc::result_out_of_range))
        return Number::eNotANumber;
    if (error == std::errc::result_out_of_range)
        return Number::eOutOfRange;
    return std::isfinite(value) ? Number::eFinite : Number::eNotFinite;
}

/// What the input's limits allow, as the user reads them: ": it must be above 0 mm", or nothing
/// for an input without limits.
std::wstring limitsText(const Kv::RealValueCommandInput& input)
{
    std::vector<std::wstring> bounds;
    double bound = 0;
    bool inclusive = true;
    const Kv::RealValueCommandInput::Limit& magnitude = input.absoluteMinimum();
    if (magnitude.has)
        bounds.push_back((magnitude.inclusive ? L"at least " : L"above ") + input.parameterValueString(magnitude.value)
                         + L" in magnitude");
    else if (input.hasMinimumValue(bound, inclusive))
        bounds.push_back((inclusive ? L"at least " : L"above ") + input.parameterValueString(bound));
    if (input.hasMaximumValue(bound, inclusive))
        bounds.push_back((inclusive ? L"at most " : L"below ") + input.parameterValueString(bound));
    if (input.positiveIntValuesOnly())
        bounds.push_back(L"a whole number");
    std::wstring text;
    for (const std::wstring& part : bounds)
        text += (text.empty() ? L": it must be " : L" and ") + part;
    return text;
}

/// "Commands.SetDouble KEY VALUE [(EXPRESSION) [(NAME)]]".
Kr::TextCommandResult setDouble(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::RealValueCommandInput>(line, L"number input");
    const std::wstring key = input ? input->key() : std::wstring();
    const std::wstring text = line.next(L"the value of " + key);
    const std::wstring expression = line.atParenthesis() ? line.parenthesised(L"the expression of " + key) : L"";
    const std::wstring name = line.atParenthesis() ? line.parenthesised(L"the parameter name of " + key) : L"";
    double value = 0;
    const Number read = expression.empty() && !line.failed() ? readNumber(text, value) : Number::eFinite;
    if (read != Number::eFinite)
        line.fail(L"The value of " + key
                  + (read == Number::eNotANumber  ? L" is not a number: "
                     : read == Number::eNotFinite ? L" is not a finite number: "
                                                  : L" is out of range: ")
                  + text);

    // A typed text and a plain number end alike: the line fails when the input is left invalid, so
    // that nothing is committed from a value the input refuses.
    return apply(line, input, [&] {
        std::wstring refused;
        std::wstring why;
        if (!expression.empty()) {
            const std::wstring typed = name.empty() ? expression : name + L" = " + expression;
            input->textChanged(typed);
            refused = L"The expression \"" + typed + L"\" of " + key;
            // A text that evaluates can still lie outside the limits.
            why = input->evaluationError().empty() ? limitsText(*input) : L": " + input->evaluationError();
        } else {
            input->value(value);
            refused = L"The value " + text + L" of " + key;
            why = limitsText(*input);
        }
        return input->valid() ? Kr::TextCommandResult() : Kr::TextCommandResult(1, refused + L" is not valid" + why);
    });
}

/// "Commands.SetSelections KEY [PATH (X,Y,Z)]...": the input's value becomes the objects the paths
/// name, each picked at its point. A path that names nothing, or a point that cannot be read or is
/// not finite, fails the line before anything changes.
Kr::TextCommandResult setSelections(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::SelectionCommandInput>(line, L"selection input");
    const std::wstring key = input ? input->key() : std::wstring();
    // The paths name the design by its asset's name, which the other open documents may share:
    // they are read in the document the command runs in.
    Kr::Asset* asset = activeSession() ? activeSession()->asset() : nullptr;
    const Kr::Object* document = asset ? asset->document() : nullptr;
    Kr::SelectionList picks;
    while (!line.failed() && !line.atEnd()) {
        const std::wstring path = line.next(L"a path");
        const std::wstring cannot = L"Cannot pick " + path + L" for " + key;
        const std::wstring pointText =
            L"(" + line.parenthesised(L"the point of " + path, Kr::LineReader::Commas::eBelongToTheText) + L")";
        Kr::StrongRef<Kr::LogicalSelection> pick = Kr::LogicalSelection::fromText(path, document);
        OvGePoint3d point;
        if (line.failed())
            break;
        if (!pick)
            line.fail(cannot + L": there is no such object");
        else if (!Kr::Types::StringToPoint3d(pointText, point))
            line.fail(cannot + L": the point " + pointText + L" cannot be read");
        // The text form has words for the non-finite numbers, but nothing can be picked there.
        else if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            line.fail(cannot + L": the point " + pointText + L" is not finite");
        else {
            pick->setHitPoint(Kr::HitInfoKind::Picked, point);
            picks.push_back(pick);
        }
    }
    return apply(line, input, [&] {
        input->clearSelections();
        input->addSelections(picks);
        return Kr::TextCommandResult();
    });
}

/// The host's replays: each reads its whole line through a `Kr::LineReader`.
struct Replay {
    const wchar_t* name;
    const wchar_t* help;
    Kr::TextCommandResult (*replay)(Kr::LineReader& line);
};

constexpr Replay replays[] = {
    {L"SetDouble", L"Set the value of a number input", &setDouble},
    {L"SetSelections", L"Pick the objects of a selection input", &setSelections},
};

} // namespace

struct InputReplayCommands::Items {
    std::vector<std::unique_ptr<Kr::FunctionTextCommand>> commands;
};

InputReplayCommands::InputReplayCommands()
    : m_items(std::make_unique<Items>())
{
    for (const Replay& replay : replays)
        m_items->commands.push_back(std::make_unique<Kr::FunctionTextCommand>(
            L"Commands", replay.name, replay.help, [read = replay.replay](const Kr::TextCommandParameters& parameters) {
                Kr::LineReader line(parameters);
                return read(line);
            }));
}

InputReplayCommands::~InputReplayCommands() = default;

} // namespace KvHost
