#include "InputReplayCommands.h"

#include "InputTexts.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Menus/MenuItem.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Groups/GroupTranscriptTriggers.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/StringCommandInputBase.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Inputs/TranscriptCommandInputTrigger.h"
#include "Inputs/TranscriptUtil.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/CommandPresetsTranscriptingWrapper.h"
#include "presets/PresetRefusal.h"
#include "presets/SupportsCommandPresets.h"

#include "Foundation/Data/Uuid.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Text/LineReader.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/TextSyntax.h"
#include "Foundation/TextConversion.h"
#include "Geometry/TypesText.h"
#include "Model/Documents/Document.h"
#include "Model/Selections/Selection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace KvHost {

namespace {

Kv::AssetSession* activeSession()
{
    Kv::SessionMgr* window = Kv::SessionMgr::get(-1, false);
    return window ? window->activeAssetSession() : nullptr;
}

/// The inputs of the running interactive command, or null when no command with inputs runs.
Kv::CommandInputSet* runningInputs()
{
    Kv::AssetSession* session = activeSession();
    Kv::CommandMgr* manager = session ? session->commandManager() : nullptr;
    auto* command = dynamic_cast<Kv::InteractiveCommand*>(manager ? manager->activeCommand() : nullptr);
    return command ? command->commandInputSet() : nullptr;
}

/// The input of the running interactive command whose key is KEY, or null.
Kv::CommandInputBase* runningInput(const std::wstring& key)
{
    Kv::CommandInputSet* inputs = runningInputs();
    return inputs ? inputs->getInputMatchingKey(key, false) : nullptr;
}

/// The input whose key the line names next, when it is an `Input` and, where `Kinds` are named, one
/// of them (a check box and a flip arrow share one line); otherwise null, and the line fails with
/// "There is no KIND KEY", and why when no command with inputs runs.
template <class Input, class... Kinds>
Input* keyedInput(Kr::LineReader& line, const std::wstring& kind)
{
    const std::wstring key = line.next(L"the key of the " + kind);
    if (line.failed())
        return nullptr;
    Kv::CommandInputBase* found = runningInput(key);
    auto* input = dynamic_cast<Input*>(found);
    if constexpr (sizeof...(Kinds) > 0)
        if (!(dynamic_cast<Kinds*>(found) || ...))
            input = nullptr;
    if (!input)
        line.fail(L"There is no " + kind + L" " + key + (runningInputs() ? L"" : L": no command is running"));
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
    // The library's refusal does not say which input it refuses.
    if (checked.code() != 0)
        return Kr::TextCommandResult(checked.code(), input->readOnly() ? L"The input " + input->key() + L" is read-only"
                                                                       : input->key() + L": " + checked.message());
    // A listener of the change may destroy the input or end its command, as after a change in the
    // dialog: the change was taken, and the input is not asked again.
    const Kv::Lifetime::Call call(*input);
    Kr::TextCommandResult changed = change();
    if (!call.lives())
        return Kr::TextCommandResult(0, {});
    if (!changed.succeeded())
        return changed;
    return Kv::TranscriptUtil::succeeded(input, {});
}

/// `apply` for a line of a user's act on the input that changes no value, such as a focus change:
/// an input that a dialog shows no control of refuses it, as `WHAT is not valid: WHY`.
template <class Change>
Kr::TextCommandResult applyAct(const Kr::LineReader& line, Kv::CommandInputBase* input, const std::wstring& what,
                               Change&& change)
{
    if (std::optional<Kr::TextCommandResult> refused = line.refusal())
        return *refused;
    if (const std::wstring why = Kv::TranscriptUtil::unreachable(*input); !why.empty())
        return Kr::TextCommandResult(1, L"The " + what + L" is not valid: " + why);
    return apply(line, input, std::forward<Change>(change));
}

/// `apply` for a line that changes what the input holds. A change that a dialog would not let the
/// user make, of a disabled or hidden input, is refused, unless the input holds already what the
/// line gives (`holds`): a command's own change of such an input writes its line too, and on
/// replay the command has made that change again before its line comes.
template <class Holds, class Change>
Kr::TextCommandResult applyChange(const Kr::LineReader& line, Kv::CommandInputBase* input, Holds&& holds,
                                  Change&& change)
{
    if (std::optional<Kr::TextCommandResult> refused = line.refusal())
        return *refused;
    const std::wstring why = Kv::TranscriptUtil::unreachable(*input);
    if (why.empty() || input->readOnly())
        return apply(line, input, std::forward<Change>(change));
    if (!holds())
        return Kr::TextCommandResult(1, L"The change of " + input->key() + L" is not valid: " + why);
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

/// "Commands.SetDouble KEY VALUE [(EXPRESSION) [(NAME)]]".
Kr::TextCommandResult setDouble(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::RealValueCommandInput>(line, L"number input");
    const std::wstring key = input ? input->key() : std::wstring();
    const std::wstring text = line.next(L"the value of " + key);
    const std::wstring expression = line.atParenthesis() ? line.parenthesised(L"the expression of " + key) : L"";
    const std::wstring name = line.atParenthesis() ? line.parenthesised(L"the parameter name of " + key) : L"";
    // The value is read also when an expression follows it: a line holds nothing it does not read.
    double value = 0;
    const Number read = line.failed() ? Number::eFinite : readNumber(text, value);
    if (read != Number::eFinite)
        line.fail(L"The value of " + key
                  + (read == Number::eNotANumber  ? L" is not a number: "
                     : read == Number::eNotFinite ? L" is not a finite number: "
                                                  : L" is out of range: ")
                  + text);

    // A typed text and a plain number end alike: the line fails when the input is left invalid, so
    // that nothing is committed from a value the input refuses.
    // As the input's own line writes it: the expression of a named number without its name, that
    // of a re-anchored one as it shows the value, and each on one line.
    const auto holds = [&] {
        std::wstring held = input->parameterValue().expression();
        std::replace_if(held.begin(), held.end(), Kr::TextSyntax::isLineBreak, L' ');
        return input->matches(value) && held == expression && input->parameterUserName() == name;
    };
    return applyChange(line, input, holds, [&] {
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

/// The objects that the rest of the line names as PATH (X,Y,Z) pairs, each picked at its point, in
/// the document the command runs in. A path that names nothing, or a point that cannot be read or
/// is not finite, fails the line.
Kr::SelectionList readPicks(Kr::LineReader& line, const std::wstring& key)
{
    // The paths name the design by its asset's name, which the other open documents may share.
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
    return picks;
}

/// Why the input would not take a pick, as the reason of a line reads.
std::wstring pickRefusal(Kv::PickVerdict verdict, const Kv::SelectionCommandInput& input)
{
    std::uint32_t most = 0;
    switch (verdict) {
    case Kv::PickVerdict::eTaken: break;
    case Kv::PickVerdict::eFiltered: return L"the input's filter refuses it";
    case Kv::PickVerdict::eClosed: return L"the input takes no pick now";
    case Kv::PickVerdict::eKept: return L"the input holds it and keeps it";
    case Kv::PickVerdict::eFull:
        input.requiredMaximumQuantity(most);
        return L"the input holds at most " + std::to_wstring(most);
    case Kv::PickVerdict::eParentOrChild: return L"it lies above or below another pick of the input";
    case Kv::PickVerdict::eVetoed: return L"the command refuses it";
    }
    return {};
}

/// Judges the picks in order, as picks in a view are judged for the input: by its filters, its
/// rules and the command's last word; the first one refused fails the line with the reason. Each
/// pick becomes what joins, which a filter or the command may have replaced. With `replacing`,
/// what the input holds makes way for the picks. An input that takes no change now is left to
/// `applyChange`, and so is a read-only one. The caller keeps the input by a call: a listener of
/// the judges may destroy it.
void judgePicks(Kr::LineReader& line, Kv::SelectionCommandInput* input, Kr::SelectionList& picks, bool replacing)
{
    if (line.failed() || input->readOnly() || !Kv::TranscriptUtil::unreachable(*input).empty())
        return;
    const std::wstring key = input->key();
    Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eUserPick);
    for (Kr::StrongRef<Kr::Selection>& pick : picks) {
        const auto* named = dynamic_cast<const Kr::LogicalSelection*>(pick.get());
        const std::wstring path = named ? named->toText() : std::wstring();
        const Kv::PickVerdict verdict = input->judgePick(pick, context, replacing);
        if (input->destroyed()) {
            line.fail(L"The selection input " + key + L" was removed while the pick " + path + L" was judged");
            return;
        }
        if (verdict != Kv::PickVerdict::eTaken) {
            line.fail(L"The pick " + path + L" of " + key + L" is not valid: " + pickRefusal(verdict, *input));
            return;
        }
        context.addAcceptedSelection(pick);
    }
}

/// Whether the input holds every pick, and with `only` nothing else.
bool holdsPicks(const Kv::SelectionCommandInput& input, const Kr::SelectionList& picks, bool only)
{
    return (!only || input.value().size() == picks.size())
        && std::all_of(picks.begin(), picks.end(), [&](const auto& pick) { return input.containsSelection(pick); });
}

/// A pick into a selection input, as the dialog takes it. Only the active selection input of a
/// command listens to picks, and the others are disabled; the user who picks into another one
/// clicks into it first, which makes it the active one. So a visible input that is merely not the
/// active one is activated before its picks are judged, unless it holds them already, as after the
/// command's own change, or it is read-only and refuses the line before anything changes. The
/// input is kept by a call throughout: a listener of the activation or of the judges may destroy it,
/// and the line then fails; one of the change leaves it taken, as every change does.
template <class Change>
Kr::TextCommandResult pickInto(Kr::LineReader& line, Kv::SelectionCommandInput* input, Kr::SelectionList& picks,
                               bool replacing, Change&& change)
{
    if (!input || line.failed())
        return applyChange(
            line, input, [] { return false; }, change);
    const Kv::Lifetime::Call call(*input);
    const std::wstring key = input->key();
    const auto removed = [&] {
        return Kr::TextCommandResult(1, L"The selection input " + key + L" was removed as it was made active");
    };
    if (!input->enabled() && input->visible() && !input->active() && !input->readOnly()
        && !holdsPicks(*input, picks, replacing)) {
        input->onSelectionChanged(true);
        if (!call.lives())
            return removed();
    }
    judgePicks(line, input, picks, replacing);
    if (!call.lives()) {
        const std::optional<Kr::TextCommandResult> refused = line.refusal();
        return refused ? *refused : removed();
    }
    return applyChange(
        line, input, [&] { return holdsPicks(*input, picks, replacing); }, change);
}

/// "Commands.SetSelections KEY [PATH (X,Y,Z)]...": the input's value becomes the objects the paths
/// name, and nothing else.
Kr::TextCommandResult setSelections(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::SelectionCommandInput>(line, L"selection input");
    Kr::SelectionList picks = readPicks(line, input ? input->key() : std::wstring());
    return pickInto(line, input, picks, true, [&] {
        input->clearSelections();
        input->addSelections(picks);
        return Kr::TextCommandResult();
    });
}

/// "Commands.PassObjectToSelectionInput KEY [PATH (X,Y,Z)]...": the objects join those the input
/// holds, as objects handed to it one after another do.
Kr::TextCommandResult passObjects(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::SelectionCommandInput>(line, L"selection input");
    Kr::SelectionList picks = readPicks(line, input ? input->key() : std::wstring());
    return pickInto(line, input, picks, false, [&] {
        input->addSelections(picks);
        return Kr::TextCommandResult();
    });
}

/// "Commands.PreSelection KEY PATH (X,Y,Z)" and "Commands.PreUnSelection ...": the pointer comes
/// to rest on the object, or leaves it.
template <bool entering>
Kr::TextCommandResult preselect(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::SelectionCommandInput>(line, L"selection input");
    const std::wstring key = input ? input->key() : std::wstring();
    Kr::SelectionList picks = readPicks(line, key);
    if (!line.failed() && picks.size() != 1)
        line.fail(L"The preselection of " + key + L" names one object, not " + std::to_wstring(picks.size()));
    // A selection input that is disabled, as every one but the active one is, is told of no object
    // under the pointer: no session writes such a line.
    if (input && !line.failed() && !input->enabled())
        line.fail(L"The preselection of " + key + L" is not valid: the input is disabled");
    // The pointer highlights only what the input's filters and the command let through, as a pick
    // of the same object is judged; what the input holds and its counts are for the pick to judge.
    if (input && !line.failed() && !input->readOnly()) {
        const Kv::Lifetime::Call call(*input);
        Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eUserPick);
        const auto* named = dynamic_cast<const Kr::LogicalSelection*>(picks.front().get());
        const std::wstring path = named ? named->toText() : std::wstring();
        const Kv::PickVerdict verdict = input->judgePick(picks.front(), context, true);
        if (!call.lives())
            return Kr::TextCommandResult(1, L"The selection input " + key + L" was removed while the pick " + path
                                                + L" was judged");
        if (verdict == Kv::PickVerdict::eFiltered || verdict == Kv::PickVerdict::eVetoed)
            line.fail(L"The pick " + path + L" of " + key + L" is not valid: " + pickRefusal(verdict, *input));
    }
    return apply(line, input, [&] {
        if (entering)
            input->replayPreselection(picks.front());
        else
            input->replayUnPreselection(picks.front());
        return Kr::TextCommandResult();
    });
}

/// "Commands.SetBool KEY 1|0" of a check box or a flip arrow, "Commands.SetButtonValue KEY 1|0"
/// and "Commands.SetGroupStart KEY 1|0", "Commands.SetGroupEnd KEY 1|0" of the group markers.
template <class... Kinds>
Kr::TextCommandResult setBool(Kr::LineReader& line, const std::wstring& kind)
{
    auto* input = keyedInput<Kv::CommandInput<bool>, Kinds...>(line, kind);
    const bool state = line.nextBool(L"the state of " + (input ? input->key() : kind));
    const auto change = [&] {
        input->value(state);
        return Kr::TextCommandResult();
    };
    // A flip arrow has no control in the dialog, whose state it does not follow: the user flips
    // it on the canvas, through its handle.
    if (dynamic_cast<Kv::FlipCommandInput*>(input))
        return apply(line, input, change);
    return applyChange(
        line, input, [&] { return input->value() == state; }, change);
}

/// "Commands.SetGroup "KEY" "GroupCheckBox" 1|0": the user ticks or clears the check box of a group's
/// header; "Commands.SetGroup "KEY" "GroupArrow" 1|0": folds or unfolds the group with its arrow.
/// The group is read-only, but its header is the user's to click: what the dialog shows, the line
/// may change. A header without that part, or a group the user cannot reach, refuses the line
/// unless the group shows already what it gives.
Kr::TextCommandResult setGroup(Kr::LineReader& line)
{
    auto* group = keyedInput<Kv::CommandInputGroup>(line, L"group");
    const std::wstring key = group ? group->key() : std::wstring();
    const std::wstring part = line.next(L"the part of the header of " + key);
    const bool checkBox = part == L"GroupCheckBox";
    if (!line.failed() && !checkBox && part != L"GroupArrow")
        line.fail(L"The header of " + key + L" has no part " + part + L": it is GroupCheckBox or GroupArrow");
    const bool state = line.nextBool(L"the state of the " + part + L" of " + key);
    if (std::optional<Kr::TextCommandResult> refused = line.refusal())
        return *refused;
    const wchar_t* const shown = checkBox ? L"check box" : L"arrow";
    std::wstring why = Kv::TranscriptUtil::unreachable(*group);
    if (why.empty() && checkBox && !(group->groupSelectable() && group->enableGroupSelectable()))
        why = L"the group offers no check box";
    else if (why.empty() && !checkBox && !group->groupExpandable())
        why = L"the group offers no arrow";
    if (!why.empty()) {
        if ((checkBox ? group->isGroupSelected() : group->isGroupCollapsed()) != state)
            return Kr::TextCommandResult(1, std::wstring(L"The ") + shown + L" of " + key + L" is not valid: " + why);
        return Kv::TranscriptUtil::succeeded(group, {});
    }
    // A listener of the click may destroy the group or end its command, as after the click itself.
    const Kv::Lifetime::Call call(*group);
    group->contextValueChanged(checkBox ? Kv::CommandInputGroup::eCheckBox : Kv::CommandInputGroup::eCollapseArrow,
                               state);
    if (!call.lives())
        return Kr::TextCommandResult(0, {});
    return Kv::TranscriptUtil::succeeded(group, {});
}

/// A number of a range's line, as the line writes it: a whole number for the integer range, six
/// digits for the float range.
bool readRangeNumber(Kr::LineReader& line, const std::wstring& what, int& value)
{
    value = line.nextInt(what);
    return !line.failed();
}

bool readRangeNumber(Kr::LineReader& line, const std::wstring& what, float& value)
{
    const std::wstring text = line.next(what);
    double number = 0;
    if (line.failed())
        return false;
    if (readNumber(text, number) != Number::eFinite || std::fabs(number) > std::numeric_limits<float>::max()) {
        line.fail(L"The " + what + L" is not a finite number: " + text);
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

/// "Commands.SetIntValue KEY V", "Commands.SetIntValues KEY V V...", and the float range's
/// "Commands.SetDoubleValue" and "Commands.SetDoubleValues": one number per value of the range, as
/// its slider handles are moved one by one. A value the range refuses fails the line.
template <class T, class Kind>
Kr::TextCommandResult setRangeValues(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::CommandInputEx<T>, Kind>(line, L"range");
    const std::wstring key = input ? input->key() : std::wstring();
    std::vector<T> values;
    while (input && !line.failed() && (values.empty() || !line.atEnd())) {
        T value{};
        if (readRangeNumber(line, L"value " + std::to_wstring(values.size() + 1) + L" of " + key, value))
            values.push_back(value);
    }
    if (!line.failed() && static_cast<int>(values.size()) != input->numberOfValues())
        line.fail(L"The range " + key + L" has " + counted(input->numberOfValues(), L"value", L"values") + L", not "
                  + std::to_wstring(values.size()));
    // The line writes each value as the slider shows it, a float with six digits.
    const auto holds = [&] {
        for (std::size_t index = 0; index < values.size(); ++index)
            if (Kv::RangeSliderTraits<T>::text(input->value(static_cast<int>(index)))
                != Kv::RangeSliderTraits<T>::text(values[index]))
                return false;
        return true;
    };
    return applyChange(line, input, holds, [&] {
        // A value may have to wait for its neighbour to make room: a second pass, from the last
        // value back, moves what the first could not. A refused line puts back what it moved.
        const auto setAll = [input](const std::vector<T>& wanted) {
            const int count = static_cast<int>(wanted.size());
            for (int index = 0; index < count; ++index)
                input->value(index, wanted[static_cast<std::size_t>(index)]);
            for (int index = count - 1; index >= 0; --index)
                input->value(index, wanted[static_cast<std::size_t>(index)]);
        };
        const std::vector<T> before = input->values();
        setAll(values);
        for (std::size_t index = 0; index < values.size(); ++index)
            if (input->value(static_cast<int>(index)) != values[index]) {
                setAll(before);
                return Kr::TextCommandResult(1, L"Value " + std::to_wstring(index + 1) + L" of " + key
                                                    + L" is not valid: " + Kv::RangeSliderTraits<T>::text(values[index])
                                                    + L"; " + key + L" takes "
                                                    + takesText(dynamic_cast<const Kind&>(*input)));
            }
        return Kr::TextCommandResult();
    });
}

/// "Commands.ChildItemSelect KEY ITEM 1|0": the user ticks or clears one entry of the list.
Kr::TextCommandResult childItemSelect(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::MultiSelectCommandInput>(line, L"multi-select input");
    const std::wstring key = input ? input->key() : std::wstring();
    const std::wstring itemKey = line.next(L"the item of " + key);
    const bool state = line.nextBool(L"the state of " + itemKey);
    Kv::MenuItem* item = nullptr;
    if (input && !line.failed()) {
        const auto& items = input->items();
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const Kv::MenuItem* listed) { return listed->key() == itemKey; });
        if (found == items.end())
            line.fail(L"The multi-select input " + key + L" has no item " + itemKey);
        else
            item = *found;
    }
    return applyChange(
        line, input, [&] { return item->selected() == state; },
        [&] {
            item->selected(state);
            input->onMenuItemSelectionChange(item);
            return Kr::TextCommandResult();
        });
}

/// "Commands.SetString KEY TEXT": the text typed into a string input, or the key of the item chosen
/// in a drop-down (empty when none is).
Kr::TextCommandResult setString(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::StringCommandInputBase>(line, L"text input");
    const std::wstring key = input ? input->key() : std::wstring();
    const std::wstring text = line.next(L"the text of " + key);
    auto* dropDown = dynamic_cast<Kv::DropDownValueCommandInput*>(input);
    Kv::Info* item = nullptr;
    if (dropDown && !line.failed() && !text.empty()) {
        item = dropDown->itemBy(Kv::DropDownValueCommandInput::eKey, text, nullptr);
        if (!item)
            line.fail(L"The drop-down " + key + L" has no item " + text);
    }
    return applyChange(
        line, input, [&] { return input->value() == text; },
        [&] {
            if (dropDown) {
                if (item)
                    dropDown->listSelectionChanged(item);
                else
                    dropDown->selectedItem(nullptr, true);
                return Kr::TextCommandResult();
            }
            auto* field = dynamic_cast<Kv::StringCommandInput*>(input);
            if (field && !field->validateTextChange(text))
                return Kr::TextCommandResult(1, L"The text \"" + text + L"\" of " + key + L" is not valid");
            input->value(text);
            return Kr::TextCommandResult();
        });
}

/// "Commands.SetTabIndex KEY INDEX": the user brings a tab forward.
Kr::TextCommandResult setTabIndex(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::TabBarCommandInput>(line, L"tab bar");
    const std::wstring key = input ? input->key() : std::wstring();
    const int index = line.nextInt(L"the tab index of " + key);
    if (input && !line.failed() && !input->tabAt(index))
        line.fail(L"The tab bar " + key + L" has no tab " + std::to_wstring(index));
    return applyChange(
        line, input, [&] { return input->currentTab() == index; },
        [&] {
            input->currentTab(index);
            return Kr::TextCommandResult();
        });
}

/// The text of a text area as the user submits it: the plain base takes it as its value, the full
/// input reads it as typed text, evaluating an expression when it holds one.
Kr::TextCommandResult submitText(Kv::TextAreaCommandInputBase* input, const std::wstring& text)
{
    auto* full = dynamic_cast<Kv::TextAreaCommandInput*>(input);
    if (!full) {
        input->value(text);
        return Kr::TextCommandResult();
    }
    full->textChanged(text, false);
    return full->valid()
             ? Kr::TextCommandResult()
             : Kr::TextCommandResult(1, L"The text \"" + text + L"\" of " + input->key() + L" is not valid");
}

/// "Commands.SetTextAreaString KEY LINE...": one quoted text per line of the text.
Kr::TextCommandResult setTextAreaString(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::TextAreaCommandInputBase>(line, L"text area");
    const std::wstring key = input ? input->key() : std::wstring();
    std::wstring text = line.next(L"the text of " + key);
    while (!line.failed() && !line.atEnd())
        text += L"\n" + line.next(L"a line of " + key);
    // The line leaves out the empty lines of the text: a run of line breaks is written as one.
    const auto holds = [&] {
        std::wstring held = input->value();
        held.erase(std::unique(held.begin(), held.end(), [](wchar_t a, wchar_t b) { return a == L'\n' && b == L'\n'; }),
                   held.end());
        return held == text;
    };
    return applyChange(line, input, holds, [&] { return submitText(input, text); });
}

/// "Commands.SetHTMLTextAreaString KEY TEXT": a rich text on one line, its blanks written "<spc>"
/// and its quotes "<dq>". The text is the rest of the line as it stands, unquoted, so that its
/// commas, a leading "#", a ">" and the rest come back as they were; an empty text is the line's
/// end.
Kr::TextCommandResult setHTMLTextAreaString(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::TextAreaCommandInput>(line, L"text area");
    std::wstring text = line.rest();
    for (const auto& [written, meant] : {std::pair{L"<spc>", L" "}, std::pair{L"<dq>", L"\""}})
        for (std::size_t at = text.find(written); at != std::wstring::npos; at = text.find(written, at + 1))
            text.replace(at, std::wcslen(written), meant);
    return applyChange(
        line, input, [&] { return input->value() == text; }, [&] { return submitText(input, text); });
}

/// "Commands.SetTextAreaExpressionString KEY TEXT": the expression typed into a text area.
Kr::TextCommandResult setTextAreaExpression(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::TextAreaCommandInput>(line, L"text area");
    const std::wstring text = line.next(L"the expression of " + (input ? input->key() : std::wstring()));
    return applyChange(
        line, input, [&] { return input->value() == text; }, [&] { return submitText(input, text); });
}

/// "Commands.CommandInputFocusChangeEvent KEY 0|1": the input's field gains (0) or loses (1) the
/// focus.
Kr::TextCommandResult focusChange(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::CommandInputBase>(line, L"input");
    const std::wstring key = input ? input->key() : std::wstring();
    const int type = line.nextInt(L"the focus change of " + key);
    if (!line.failed() && type != 0 && type != 1)
        line.fail(L"The focus change of " + key + L" is 0 (gained) or 1 (lost), not " + std::to_wstring(type));
    return applyAct(line, input, L"focus change of " + key, [&] {
        if (auto* area = dynamic_cast<Kv::TextAreaCommandInput*>(input))
            area->onFocusChange(type == 0);
        else
            Kv::activeFocusChanged(input, type == 0);
        return Kr::TextCommandResult();
    });
}

/// "Commands.CommandInputTriggerMRUCommandEvent KEY ID TEXT": the user chooses one of the input's
/// recently used commands.
Kr::TextCommandResult triggerRecentCommand(Kr::LineReader& line)
{
    auto* input = keyedInput<Kv::CommandInputBase>(line, L"input");
    const std::wstring key = input ? input->key() : std::wstring();
    const std::wstring id = line.next(L"the command id of " + key);
    const std::wstring text = line.next(L"the command text of " + key);
    return applyAct(line, input, L"recently used command " + id + L" of " + key, [&] {
        Kv::CommandInputTriggerMRUCommandEvent event(input, id, text);
        Kv::CommandInputEventSource::get().fireCommandInputEvent(&event);
        return Kr::TextCommandResult();
    });
}

/// "Commands.ActivateTableCommandInputRow TABLE INPUT ROW REASON": the user clicks the cell of the
/// input in that row, which the table's command hands to its table.
Kr::TextCommandResult activateTableRow(Kr::LineReader& line)
{
    auto* table = keyedInput<Kv::TableCommandInput>(line, L"table");
    const std::wstring key = table ? table->key() : std::wstring();
    const std::wstring cellKey = line.next(L"the input of the row of " + key);
    const int row = line.nextInt(L"the row of " + key);
    line.nextInt(L"the activation reason of " + key);
    Kv::CommandInputBase* cell = line.failed() ? nullptr : runningInput(cellKey);
    int cellRow = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    if (table && !line.failed() && !(cell && table->position(cell, cellRow, column, rowSpan, columnSpan)))
        line.fail(L"The table " + key + L" holds no input " + cellKey);
    if (table && !line.failed() && (row < 0 || row >= table->rows()))
        line.fail(L"The table " + key + L" has no row " + std::to_wstring(row));
    return applyChange(
        line, table, [&] { return table->currentRow() == row; },
        [&] {
            Kv::CommandInputCellClickedEvent click(table, cell, row, column, false, 0);
            Kv::CommandInputEventSource::get().fireCommandInputEvent(&click);
            return table->currentRow() == row
                     ? Kr::TextCommandResult()
                     : Kr::TextCommandResult(1, L"Row " + std::to_wstring(row) + L" of " + key + L" was not activated");
        });
}

/// "Commands.SelectTableCommandInputMultiRows TABLE I,J,..." and its columns' form: the rows (or
/// columns) selected together, none when the list is empty. As a click does, selecting rows clears
/// the columns selected, and selecting columns the rows. A line that names an index twice fails.
template <bool rows>
Kr::TextCommandResult selectTableLines(Kr::LineReader& line)
{
    auto* table = keyedInput<Kv::TableCommandInput>(line, L"table");
    const std::wstring key = table ? table->key() : std::wstring();
    const std::wstring kind = rows ? L"row" : L"column";
    std::vector<int> selected;
    // The list's commas part its indices, one each: none stands before the first or after the last.
    const auto missing = [&] {
        line.fail(L"A " + kind + L" of " + key + L" is missing: a comma of the line stands without one on each side");
    };
    while (table && !line.failed() && !line.atEnd()) {
        if (line.commasBeforeNext() > (selected.empty() ? 0 : 1)) {
            missing();
            break;
        }
        const int index = line.nextInt(L"a " + kind + L" of " + key);
        if (line.failed())
            break;
        if (index < 0 || index >= (rows ? table->rows() : table->columns()))
            line.fail(L"The table " + key + L" has no " + kind + L" " + std::to_wstring(index));
        else if (std::find(selected.begin(), selected.end(), index) != selected.end())
            line.fail(kind + L" " + std::to_wstring(index) + L" of " + key + L" is not valid: the line names it twice");
        selected.push_back(index);
    }
    if (table && !line.failed() && line.commasBeforeNext() > 0)
        missing();
    const auto holds = [&] {
        return (rows ? table->selectedRows() : table->selectedCols()) == selected
            && (rows ? table->selectedCols() : table->selectedRows()).empty();
    };
    return applyChange(line, table, holds, [&] {
        if (rows) {
            table->clearSelectedCols();
            table->selectedRows(selected, false, true);
        } else {
            table->clearSelectedRows();
            table->selectedCols(selected, true);
        }
        return Kr::TextCommandResult();
    });
}

/// The preset set of the running command, when it takes part in presets and its set is
/// registered; otherwise null, and the line fails with the reason.
Kv::CommandPresets* runningPresets(Kr::LineReader& line)
{
    Kv::AssetSession* session = activeSession();
    Kv::CommandMgr* manager = session ? session->commandManager() : nullptr;
    Kv::CommandBase* command = manager ? manager->activeCommand() : nullptr;
    const auto* support = Kr::queryInterface<Kv::SupportsCommandPresets>(command);
    Kv::CommandPresets* presets = support ? support->commandPresets() : nullptr;
    const Kv::CommandDefinition* definition = command ? command->commandDefinition() : nullptr;
    const std::wstring name = definition ? definition->id() : std::wstring();
    if (!command)
        line.fail(L"There is no running command with presets");
    else if (!support)
        line.fail(L"The running command " + name + L" keeps no presets");
    else if (!presets)
        line.fail(L"The presets of " + name + L" are not registered");
    return presets;
}

/// The next parameter as the uuid of a preset.
boost::uuids::uuid presetId(Kr::LineReader& line)
{
    const std::wstring text = line.next(L"the id of the preset");
    const boost::uuids::uuid id = line.failed() ? boost::uuids::uuid() : Kr::fromString(text);
    if (!line.failed() && id.is_nil())
        line.fail(L"The id of the preset is not a uuid: " + text);
    return id;
}

/// The next parameter as the uuid of a preset that the set holds, or, when `reserved` allows, of
/// a reserved preset, which may not have been made yet.
boost::uuids::uuid knownPresetId(Kr::LineReader& line, const Kv::CommandPresets* presets, bool reserved = false)
{
    const boost::uuids::uuid id = presetId(line);
    if (presets && !line.failed() && !presets->preset(id) && !(reserved && Kv::CommandPresets::isReservedId(id)))
        line.fail(L"There is no preset " + Kr::fromUuid(id));
    return id;
}

/// The next parameter as a preset's name or an input's key, as the line quotes it: its quotes and
/// line breaks are written as escapes.
std::wstring presetText(Kr::LineReader& line, const std::wstring& what)
{
    return Kv::unescapeGroupLineField(line.next(what));
}

/// Runs the user's operation when the line was read whole; a false answer fails the line with
/// `refused`. A change that its files could not take fails the line too: it lasts only as long as
/// the run, and the next one would not find it. Only the saves of this operation count, those of
/// the set's own file and of the presets' order, not what other files or threads report meanwhile.
template <class Operation>
Kr::TextCommandResult applyPreset(const Kr::LineReader& line, Kv::CommandPresets* presets, Operation&& operation,
                                  const std::wstring& refused)
{
    if (std::optional<Kr::TextCommandResult> refusal = line.refusal())
        return *refusal;
    // Named before the operation, whose listeners may take the set back.
    std::vector<std::wstring> alternatives;
    const std::wstring files[] = {presets->persistFile(alternatives),
                                  Kv::CommandPresetsOptions::get().persistFile(alternatives)};
    const Kr::FileUtil::NotSavedWatch watch;
    if (!operation())
        return Kr::TextCommandResult(1, refused);
    for (const std::wstring& file : files)
        if (const Kr::FileUtil::NotSavedWatch::Failure* failure = watch.failureOf(Kr::toPath(file)))
            return Kr::TextCommandResult(1, L"The change is not saved: the file " + Kr::toWidePath(failure->path)
                                                + L" cannot be written: " + failure->reason);
    return {};
}

/// "CommandPresets.Add ID "NAME"": the current values become a new preset, the loaded one.
Kr::TextCommandResult addPreset(Kr::LineReader& line)
{
    Kv::CommandPresets* presets = runningPresets(line);
    const boost::uuids::uuid id = presetId(line);
    const std::wstring name = presetText(line, L"the name of the preset");
    if (presets && !line.failed()) {
        // The id and the name are new together, or name one preset, whose values are then taken
        // again.
        const Kv::CommandPreset* existing = presets->preset(id);
        const Kv::CommandPreset* named = presets->preset(name);
        if (name.empty())
            line.fail(L"A preset needs a name");
        else if (named && named != existing)
            line.fail(L"Another preset is named " + name);
        else if (existing && !named)
            line.fail(L"The preset " + Kr::fromUuid(id) + L" is named " + existing->displayName() + L", not " + name);
    }
    return applyPreset(
        line, presets, [&] { return Kv::CommandPresetsTranscriptingWrapper(presets).addPreset(id, name); },
        L"The preset " + name + L" could not be added");
}

/// "CommandPresets.Remove ID [/silent]": the preset goes, without telling its listeners when silent.
Kr::TextCommandResult removePreset(Kr::LineReader& line)
{
    Kv::CommandPresets* presets = runningPresets(line);
    const boost::uuids::uuid id = knownPresetId(line, presets);
    const bool silent = line.flag(L"silent");
    return applyPreset(
        line, presets, [&] { return Kv::CommandPresetsTranscriptingWrapper(presets).removePreset(id, !silent); },
        L"The preset " + Kr::fromUuid(id) + L" could not be removed");
}

/// A line "CommandPresets.NAME ID" whose one operation of the wrapper takes a known preset.
template <bool (Kv::CommandPresetsTranscriptingWrapper::*operation)(const boost::uuids::uuid&)>
Kr::TextCommandResult onePreset(Kr::LineReader& line, const wchar_t* done)
{
    Kv::CommandPresets* presets = runningPresets(line);
    const boost::uuids::uuid id = knownPresetId(line, presets);
    return applyPreset(
        line, presets, [&] { return (Kv::CommandPresetsTranscriptingWrapper(presets).*operation)(id); },
        L"The preset " + Kr::fromUuid(id) + L" could not be " + done);
}

/// "CommandPresets.Load ID": the preset's values are applied to the inputs. A preset whose values
/// the inputs would refuse is not applied: the line fails, and what the user typed stands.
Kr::TextCommandResult loadPreset(Kr::LineReader& line)
{
    Kv::CommandPresets* presets = runningPresets(line);
    const boost::uuids::uuid id = knownPresetId(line, presets);
    if (presets && !line.failed()) {
        Kv::AssetSession* session = activeSession();
        auto* command = dynamic_cast<Kv::InteractiveCommand*>(
            session && session->commandManager() ? session->commandManager()->activeCommand() : nullptr);
        // The judging asks the set's adaptors, a client's among them, what version the preset's values
        // are of, which may take the set back, end the command or remove the preset: the line then
        // fails as where they are not there.
        const Kv::Lifetime::MaybeCall set(presets);
        const Kv::Lifetime::MaybeCall running(command);
        const std::wstring refused =
            Kv::presetRefusal(*presets->preset(id), command ? command->commandInputSet() : nullptr);
        if (set.destroyed() || running.destroyed())
            presets = runningPresets(line);
        if (presets && !presets->preset(id))
            line.fail(L"There is no preset " + Kr::fromUuid(id));
        else if (presets && !refused.empty())
            line.fail(refused);
    }
    return applyPreset(
        line, presets, [&] { return Kv::CommandPresetsTranscriptingWrapper(presets).loadPreset(id); },
        L"The preset " + Kr::fromUuid(id) + L" could not be loaded");
}

/// "CommandPresets.Save ID": the preset takes the current values and becomes the loaded one.
Kr::TextCommandResult savePreset(Kr::LineReader& line)
{
    return onePreset<&Kv::CommandPresetsTranscriptingWrapper::savePreset>(line, L"saved");
}

/// "CommandPresets.Rename ID "NAME"".
Kr::TextCommandResult renamePreset(Kr::LineReader& line)
{
    Kv::CommandPresets* presets = runningPresets(line);
    const boost::uuids::uuid id = knownPresetId(line, presets);
    const std::wstring name = presetText(line, L"the new name of the preset");
    const Kv::CommandPreset* renamed = presets && !line.failed() ? presets->preset(id) : nullptr;
    if (renamed) {
        if (name.empty())
            line.fail(L"A preset needs a name");
        else if (renamed->readOnly())
            line.fail(L"The preset " + renamed->displayName() + L" cannot be renamed: it is read-only");
        else if (presets->preset(name))
            line.fail(L"A preset is named " + name + L" already");
    }
    return applyPreset(
        line, presets, [&] { return Kv::CommandPresetsTranscriptingWrapper(presets).renamePreset(id, name); },
        L"The preset " + Kr::fromUuid(id) + L" could not be renamed");
}

/// "CommandPresets.Sorting "ORDER"": the order in which every command lists its user presets.
Kr::TextCommandResult sortPresets(Kr::LineReader& line)
{
    Kv::CommandPresets* presets = runningPresets(line);
    const int order = line.nextInt(L"the order of the presets");
    if (!line.failed() && (order < Kv::eSortingName || order > Kv::eSortingApplied))
        line.fail(L"The order of the presets is 0 (name), 1 (created), 2 (modified) or 3 (applied), not "
                  + std::to_wstring(order));
    return applyPreset(line, presets,
                       [&] {
                           Kv::CommandPresetsTranscriptingWrapper(presets).sorting(
                               static_cast<Kv::ECommandPresetsSorting>(order));
                           return true;
                       },
                       {});
}

/// "CommandPresets.Default ID": the preset that the command applies when it starts.
Kr::TextCommandResult defaultPreset(Kr::LineReader& line)
{
    Kv::CommandPresets* presets = runningPresets(line);
    const boost::uuids::uuid id = knownPresetId(line, presets, true);
    return applyPreset(
        line, presets, [&] { return Kv::CommandPresetsTranscriptingWrapper(presets).defaultPresetId(id); },
        L"The preset " + Kr::fromUuid(id) + L" could not become the default");
}

/// "CommandPresets.ResetValue "KEY"": the input goes back to its value in the loaded preset.
Kr::TextCommandResult resetPresetValue(Kr::LineReader& line)
{
    Kv::CommandPresets* presets = runningPresets(line);
    const std::wstring key = presetText(line, L"the key of the input");
    if (presets && !line.failed() && !runningInput(key))
        line.fail(L"There is no input " + key);
    return applyPreset(
        line, presets, [&] { return Kv::CommandPresetsTranscriptingWrapper(presets).resetValue(key); },
        L"The loaded preset holds no value of " + key);
}

/// The host's replays of one group of lines: each reads its whole line through a
/// `Kr::LineReader`. The parameters are listed by "?" before the help, as the line writes them.
struct Replay {
    const wchar_t* name;
    const wchar_t* parameters;
    const wchar_t* help;
    Kr::TextCommandResult (*replay)(Kr::LineReader& line);
    /// The line's last parameter is the rest of it as it stands, a ">" included.
    bool asItStands = false;
};

constexpr Replay replays[] = {
    {L"SetDouble", L"KEY VALUE [(EXPRESSION) [(NAME)]]", L"Set the value of a number input", &setDouble},
    {L"SetSelections", L"KEY [PATH (X,Y,Z)]...", L"Pick the objects of a selection input", &setSelections},
    {L"PassObjectToSelectionInput", L"KEY [PATH (X,Y,Z)]...", L"Hand objects to a selection input", &passObjects},
    {L"PreSelection", L"KEY PATH (X,Y,Z)", L"Rest the pointer on an object for a selection input", &preselect<true>},
    {L"PreUnSelection", L"KEY PATH (X,Y,Z)", L"Move the pointer off an object for a selection input",
     &preselect<false>},
    {L"SetBool", L"KEY 1|0", L"Tick or clear a check box or a flip arrow",
     [](Kr::LineReader& line) { return setBool<Kv::BoolValueCommandInput, Kv::FlipCommandInput>(line, L"check box"); }},
    {L"SetButtonValue", L"KEY 1|0", L"Press or release a button",
     [](Kr::LineReader& line) { return setBool<Kv::ButtonCommandInput>(line, L"button"); }},
    {L"SetGroup", L"\"KEY\" \"GroupCheckBox|GroupArrow\" 1|0", L"Tick a group's check box or fold the group",
     &setGroup},
    {L"SetGroupStart", L"KEY 1|0", L"Set the value of a group's start marker",
     [](Kr::LineReader& line) { return setBool<Kv::GroupStart>(line, L"group start"); }},
    {L"SetGroupEnd", L"KEY 1|0", L"Set the value of a group's end marker",
     [](Kr::LineReader& line) { return setBool<Kv::GroupEnd>(line, L"group end"); }},
    {L"SetIntValue", L"KEY VALUE", L"Set the value of an integer range",
     &setRangeValues<int, Kv::RangeCommandIntInput>},
    {L"SetIntValues", L"KEY VALUE VALUE...", L"Set the values of an integer range",
     &setRangeValues<int, Kv::RangeCommandIntInput>},
    {L"SetDoubleValue", L"KEY VALUE", L"Set the value of a number range",
     &setRangeValues<float, Kv::RangeCommandFloatInput>},
    {L"SetDoubleValues", L"KEY VALUE VALUE...", L"Set the values of a number range",
     &setRangeValues<float, Kv::RangeCommandFloatInput>},
    {L"ChildItemSelect", L"KEY ITEM 1|0", L"Tick or clear an item of a multi-select input", &childItemSelect},
    {L"SetString", L"KEY TEXT", L"Type the text of a text input or choose a drop-down's item", &setString},
    {L"SetTabIndex", L"KEY INDEX", L"Bring a tab forward", &setTabIndex},
    {L"SetTextAreaString", L"KEY LINE...", L"Type the text of a text area", &setTextAreaString},
    {L"SetHTMLTextAreaString", L"KEY TEXT", L"Type the rich text of a text area", &setHTMLTextAreaString, true},
    {L"SetTextAreaExpressionString", L"KEY TEXT", L"Type the expression of a text area", &setTextAreaExpression},
    {L"CommandInputFocusChangeEvent", L"KEY 0|1", L"Give an input's field the focus or take it away", &focusChange},
    {L"CommandInputTriggerMRUCommandEvent", L"KEY ID TEXT", L"Choose a recently used command of an input",
     &triggerRecentCommand},
    {L"ActivateTableCommandInputRow", L"TABLE INPUT ROW REASON", L"Click into a row of a table", &activateTableRow},
    {L"SelectTableCommandInputMultiRows", L"TABLE [ROW,ROW...]", L"Select rows of a table", &selectTableLines<true>},
    {L"SelectTableCommandInputMultiColumns", L"TABLE [COLUMN,COLUMN...]", L"Select columns of a table",
     &selectTableLines<false>},
};

constexpr Replay presetReplays[] = {
    {L"Add", L"ID \"NAME\"", L"Keep the current values as a new preset", &addPreset},
    {L"Remove", L"ID [/silent]", L"Remove a preset", &removePreset},
    {L"Load", L"ID", L"Apply a preset's values", &loadPreset},
    {L"Save", L"ID", L"Keep the current values in a preset", &savePreset},
    {L"Rename", L"ID \"NAME\"", L"Rename a preset", &renamePreset},
    {L"Sorting", L"\"0|1|2|3\"", L"Choose the order of the presets: 0 name, 1 created, 2 modified, 3 applied",
     &sortPresets},
    {L"Default", L"ID", L"Choose the preset a command starts with", &defaultPreset},
    {L"ResetValue", L"\"KEY\"", L"Put an input back to its value in the loaded preset", &resetPresetValue},
};

struct ReplayGroup {
    const wchar_t* group;
    std::span<const Replay> replays;
};

constexpr ReplayGroup replayGroups[] = {{L"Commands", replays}, {L"CommandPresets", presetReplays}};

} // namespace

struct InputReplayCommands::Items {
    std::vector<std::unique_ptr<Kr::FunctionTextCommand>> commands;
};

InputReplayCommands::InputReplayCommands()
    : m_items(std::make_unique<Items>())
{
    for (const ReplayGroup& group : replayGroups)
        for (const Replay& replay : group.replays) {
            m_items->commands.push_back(std::make_unique<Kr::FunctionTextCommand>(
                group.group, replay.name, std::wstring(replay.parameters) + L" - " + replay.help,
                [read = replay.replay](const Kr::TextCommandParameters& parameters) {
                    Kr::LineReader line(parameters);
                    return read(line);
                },
                Kr::toUtf8(replay.parameters)));
            m_items->commands.back()->readsItsLineAsItStands(replay.asItStands);
        }
}

InputReplayCommands::~InputReplayCommands() = default;

} // namespace KvHost
