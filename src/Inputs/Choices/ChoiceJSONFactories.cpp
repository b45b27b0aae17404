#include "Inputs/Choices/ChoiceJSONFactories.h"

#include "Common/Info/Info.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/JSON/DescriptionMembers.h"
#include "Inputs/Text/StringCommandInput.h"

#include <vector>

namespace Kv {

namespace {

using DescriptionMembers::inputId;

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
    auto* input = BoolValueCommandInput::make(set, inputId(id), info);
    if (checked)
        input->value(true);
    return input;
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
    const std::wstring chosen = textMember(description, "value");
    std::vector<Info*> items;
    Info* selected = nullptr;
    if (description.exists("values"))
        for (const auto& element : description["values"]) {
            const std::wstring text = element.asIString();
            auto* item = new Info(text, text, static_cast<Kr::ImageSetResource*>(nullptr));
            item->markAsNeedingDeletion(true);
            items.push_back(item);
            if (text == chosen)
                selected = item;
        }
    auto* input = DropDownValueCommandInput::make(set, inputId(id), info);
    input->items(std::move(items));
    if (selected)
        input->selectedItem(selected, true);
    return input;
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
    auto* input = StringCommandInput::make(set, inputId(id), info);
    if (!text.empty())
        input->value(text);
    return input;
}

} // namespace Kv
