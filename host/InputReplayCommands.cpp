#include "InputReplayCommands.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/TranscriptUtil.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/TextConversion.h"
#include "Geometry/TypesText.h"
#include "Model/Documents/Document.h"
#include "Model/Selections/Selection.h"

#include <charconv>
#include <cmath>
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

/// The texts of the line's tail "(EXPRESSION) (NAME)", whose blanks the tokenizer has split. A
/// name holds no parentheses, so the last ") (" parts the two. A text holding a comma or a quote
/// was written quoted, and is decoded here.
struct Typed {
    std::wstring expression;
    std::wstring name;
};

Typed typedTexts(const Kr::TextCommandParameters& parameters)
{
    std::wstring tail;
    for (std::size_t i = 2; i < parameters.parameters(); ++i)
        tail += (tail.empty() ? L"" : L" ") + parameters.parameter(i);
    if (tail.size() < 2 || tail.front() != L'(' || tail.back() != L')')
        return {};
    const std::size_t parting = tail.rfind(L") (");
    if (parting == std::wstring::npos)
        return {Kr::Strings::unquote(tail.substr(1, tail.size() - 2)), {}};
    return {Kr::Strings::unquote(tail.substr(1, parting - 1)),
            Kr::Strings::unquote(tail.substr(parting + 3, tail.size() - parting - 4))};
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

Kr::TextCommandResult setDouble(const Kr::TextCommandParameters& parameters)
{
    const std::wstring key = parameters.parameters() > 0 ? parameters.parameter(0) : std::wstring();
    Kv::CommandInputBase* found = runningInput(key);
    const std::wstring missing = L"There is no number input " + key;
    Kr::TextCommandResult checked = Kv::TranscriptUtil::checkInput(found, missing);
    if (checked.code() != 0)
        return checked;
    auto* input = dynamic_cast<Kv::RealValueCommandInput*>(found);
    if (!input)
        return Kr::TextCommandResult(1, missing);

    // A typed text and a plain number end alike: the line fails when the input is left invalid, so
    // that nothing is committed from a value the input refuses.
    const Typed typed = typedTexts(parameters);
    std::wstring refused;
    std::wstring why;
    if (!typed.expression.empty()) {
        const std::wstring expression = typed.name.empty() ? typed.expression : typed.name + L" = " + typed.expression;
        input->textChanged(expression);
        refused = L"The expression \"" + expression + L"\" of " + key;
        // A text that evaluates can still lie outside the limits.
        why = input->evaluationError().empty() ? limitsText(*input) : L": " + input->evaluationError();
    } else {
        const std::wstring text = parameters.parameters() > 1 ? parameters.parameter(1) : std::wstring();
        double value = 0;
        const Number read = readNumber(text, value);
        if (read != Number::eFinite) {
            const wchar_t* const why = read == Number::eNotANumber ? L" is not a number: "
                                     : read == Number::eNotFinite  ? L" is not a finite number: "
                                                                   : L" is out of range: ";
            return Kr::TextCommandResult(1, L"The value of " + key + why + text);
        }
        input->value(value);
        refused = L"The value " + text + L" of " + key;
        why = limitsText(*input);
    }
    if (!input->valid())
        return Kr::TextCommandResult(1, refused + L" is not valid" + why);
    return Kv::TranscriptUtil::succeeded(input, missing);
}

/// "Commands.SetSelections KEY [PATH POINT]...": the input's value becomes the objects the paths
/// name, each picked at its point. A path that names nothing, or a point that is not finite, fails
/// the line before anything changes.
Kr::TextCommandResult setSelections(const Kr::TextCommandParameters& parameters)
{
    const std::wstring key = parameters.parameters() > 0 ? parameters.parameter(0) : std::wstring();
    Kv::CommandInputBase* found = runningInput(key);
    const std::wstring missing = L"There is no selection input " + key;
    Kr::TextCommandResult checked = Kv::TranscriptUtil::checkInput(found, missing);
    if (checked.code() != 0)
        return checked;
    auto* input = dynamic_cast<Kv::SelectionCommandInput*>(found);
    if (!input)
        return Kr::TextCommandResult(1, missing);

    // The paths name the design by its asset's name, which the other open documents may share:
    // they are read in the document the command runs in.
    Kr::Asset* asset = activeSession() ? activeSession()->asset() : nullptr;
    const Kr::Object* document = asset ? asset->document() : nullptr;
    Kr::SelectionList picks;
    for (std::size_t i = 1; i < parameters.parameters();) {
        const std::wstring& path = parameters.parameter(i++);
        // The separators of the point "(x,y,z)" split it into three parameters.
        std::wstring pointText;
        while (i < parameters.parameters() && (pointText.empty() || pointText.back() != L')'))
            pointText += (pointText.empty() ? L"" : L",") + parameters.parameter(i++);
        Kr::StrongRef<Kr::LogicalSelection> pick = Kr::LogicalSelection::fromText(path, document);
        OvGePoint3d point;
        if (!pick || !Kr::Types::StringToPoint3d(pointText, point))
            return Kr::TextCommandResult(1, L"Cannot pick " + path + L" for " + key);
        // The text form has words for the non-finite numbers, but nothing can be picked there.
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            return Kr::TextCommandResult(1, L"Cannot pick " + path + L" for " + key + L": the point " + pointText
                                                + L" is not finite");
        pick->setHitPoint(Kr::HitInfoKind::Picked, point);
        picks.push_back(pick);
    }
    input->clearSelections();
    input->addSelections(picks);
    return Kv::TranscriptUtil::succeeded(input, missing);
}

} // namespace

struct InputReplayCommands::Items {
    Kr::FunctionTextCommand setDouble{L"Commands", L"SetDouble", L"Set the value of a number input",
                                      &KvHost::setDouble};
    Kr::FunctionTextCommand setSelections{L"Commands", L"SetSelections", L"Pick the objects of a selection input",
                                          &KvHost::setSelections};
};

InputReplayCommands::InputReplayCommands()
    : m_items(std::make_unique<Items>())
{
}

InputReplayCommands::~InputReplayCommands() = default;

} // namespace KvHost
