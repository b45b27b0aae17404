/*
 * Turns JSON descriptions into inputs. Each factory passes its type name to the base class and
 * overrides onMakeCommandInput, which makes the input and hands it to given together with a
 * function that applies the described value. The error text parameter is left unused by these
 * factories, since a missing member simply means a default. The drop-down does the most work: it
 * also creates the items of its list and passes their ownership to the input.
 */
#include "Inputs/Choices/ChoiceJSONFactories.h"

#include "Common/Info/Info.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/JSON/DescriptionMembers.h"
#include "Inputs/Text/StringCommandInput.h"

#include <vector>

namespace Kv {

namespace {

using DescriptionMembers::given;
using DescriptionMembers::inputId;

// The check comes first so that a missing member gives an empty text without being read.
std::wstring textMember(const Kr::JSONNode& description, const char* name)
{
    return description.exists(name) ? description[name].asIString() : std::wstring();
}

} // namespace

JSONToBoolValueCommandInputFactory::JSONToBoolValueCommandInputFactory()
    : JSONToInputFactory("bool")
{
}

JSONToBoolValueCommandInputFactory::~JSONToBoolValueCommandInputFactory() = default;

CommandInputBase* JSONToBoolValueCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                         CommandInputSet* set, std::uint32_t id,
                                                                         Info* info, std::wstring*)
{
    const bool checked = DescriptionMembers::read<bool>(description, "value").value_or(false);
    return given(BoolValueCommandInput::make(set, inputId(id), info), [checked](BoolValueCommandInput& input) {
        // False is not set explicitly: a description with "value": false and one without "value"
        // both leave the input as make returned it.
        if (checked)
            input.value(true);
    });
}

JSONToDropDownValueCommandInputFactory::JSONToDropDownValueCommandInputFactory()
    : JSONToInputFactory("choice")
{
}

JSONToDropDownValueCommandInputFactory::~JSONToDropDownValueCommandInputFactory() = default;

CommandInputBase* JSONToDropDownValueCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                             CommandInputSet* set, std::uint32_t id,
                                                                             Info* info, std::wstring*)
{
    // The items are made for an input that takes them: one that a listener ended as it was made owns none.
    // A listener of the items may end it too, and it then selects nothing, or replace them, deleting
    // the one chosen here: the item listed with its text is chosen then.
    return given(DropDownValueCommandInput::make(set, inputId(id), info),
                 [&description](DropDownValueCommandInput& input) {
                     // Copied before the items exist, because it is needed again after
                     // input.items(), when the item found by it may be gone. A missing "value"
                     // gives an empty text, which matches an entry only if that entry is empty
                     // too.
                     const std::wstring chosen = textMember(description, "value");
                     std::vector<Info*> items;
                     Info* selected = nullptr;
                     if (description.exists("values"))
                         for (const auto& element : description["values"]) {
                             const std::wstring text = element.asIString();
                             auto* item = new Info(text, text, static_cast<Kr::ImageSetResource*>(nullptr));
                             // This mark passes ownership to the input, which deletes just the
                             // marked items when its list lets go of them.
                             item->markAsNeedingDeletion(true);
                             items.push_back(item);
                             // There is no break, so later matches win: with the values A, B, A
                             // and the value A, the third item is selected.
                             if (text == chosen)
                                 selected = item;
                         }
                     input.items(std::move(items));
                     // Without a match nothing is selected, and a "value" that is not among the
                     // texts has no effect.
                     if (selected && !input.destroyed())
                         input.selectListed(selected, chosen, true);
                 });
}

JSONToStringCommandInputFactory::JSONToStringCommandInputFactory()
    : JSONToInputFactory("text")
{
}

JSONToStringCommandInputFactory::~JSONToStringCommandInputFactory() = default;

CommandInputBase* JSONToStringCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                      CommandInputSet* set, std::uint32_t id,
                                                                      Info* info, std::wstring*)
{
    const std::wstring text = textMember(description, "value");
    return given(StringCommandInput::make(set, inputId(id), info), [&text](StringCommandInput& input) {
        // An empty or missing text skips the setter, so the input stays as make returned it.
        if (!text.empty())
            input.value(text);
    });
}

} // namespace Kv
