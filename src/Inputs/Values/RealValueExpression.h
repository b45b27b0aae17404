#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kr {
namespace Parameters {
class ParameterTable;
}
namespace Units {
class ComplexUnit;
}
} // namespace Kr

namespace Kv {

class CommandExpressionTranslator;
class CommandInputBase;

/// How a real-value input reads an expression: the command's translation of parameter names, the
/// evaluator of the design being edited and the checks of a text. Without a set, a command, a
/// translator or a design, each step passes its text through unchanged.
namespace RealValueExpression {

/// The parameter table of the design being edited; null without one.
const Kr::Parameters::ParameterTable* editingTable();

/// The translator of the input's command; null when the command offers none. A command may make
/// its translator afresh for every request: hold it while it translates.
std::shared_ptr<CommandExpressionTranslator> commandTranslator(const CommandInputBase& input);
/// Names as the user typed them into those the evaluator knows (`toInternal`), or back for
/// display; the text unchanged when it is empty, there is no translator or the translation comes
/// out empty.
std::wstring translate(const CommandInputBase& input, const std::wstring& text, bool toInternal);
/// The parameter name the input's command proposes for it; empty when it proposes none.
std::wstring proposedName(CommandInputBase& input);

/// Whether the text references a parameter other than `ownName` in the design being edited.
bool refersToParameters(const Kr::Units::ComplexUnit* units, const std::wstring& ownName, const std::wstring& text);
/// The whole-number rule: no fraction, and no decimal point in a text that is one number, so
/// that "3.0" is refused where "3" and "6 / 2" pass. It checks no sign.
bool isWhole(double value, const std::wstring& expression);

/// One call of the evaluator against the design being edited, its arguments by name.
struct Evaluation {
    std::wstring expression;
    std::wstring proposedName;
    std::wstring editedName;
    /// Null reads bare numbers as plain numbers.
    const Kr::Units::ComplexUnit* units = nullptr;
    bool allowNaming = true;
    bool allowDrivenParameter = true;
    bool supportsExpression = true;
    /// Parameter name → the expression to read it by, in place of the committed one.
    std::map<std::wstring, std::wstring> nameMap;
    /// Names that count as parameters although the design has none of them yet.
    std::vector<std::wstring> definedNames;

    /// What `run` gives: the expression text to keep, the parameter name the text defines or
    /// keeps (empty for none), and why it failed.
    std::wstring valueText;
    std::wstring nameText;
    std::wstring error;

    /// Answers whether the text evaluated; `value` is in internal units, and after a failure holds
    /// whatever the evaluator left in it.
    bool run(double& value);
};

} // namespace RealValueExpression

} // namespace Kv
