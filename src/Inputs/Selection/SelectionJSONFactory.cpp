/*
 * Turns a JSON description of the type "select" into a configured selection input.
 * onMakeCommandInput makes the input and hands it to a callback that applies the prompt and the
 * limits first, then the filters and the command-level flag, which are reached only if the input
 * has not been destroyed by then.
 */
#include "Inputs/Selection/SelectionJSONFactory.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/UniqueString.h"
#include "Inputs/JSON/DescriptionMembers.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Selections/CompositeSelectionFilter.h"

namespace Kv {

JSONToSelectionCommandInputFactory::JSONToSelectionCommandInputFactory()
    : JSONToInputFactory("select")
{
}

CommandInputBase* JSONToSelectionCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                         CommandInputSet* set, std::uint32_t id,
                                                                         Info* info, std::wstring* /*error*/)
{
    return DescriptionMembers::given(
        SelectionCommandInput::make(set, DescriptionMembers::inputId(id), info, false),
        [&description](SelectionCommandInput& input) {
            // Each member is tested for presence, so that a missing one leaves the new input's own
            // setting alone instead of overwriting it with an empty prompt or a limit of zero.
            if (description.exists("prompt"))
                input.cursorPrompt(description["prompt"].asIString());
            if (description.exists("min"))
                input.requiredMinimumQuantity(true, static_cast<std::uint32_t>(description["min"].asInt(0)));
            if (description.exists("max"))
                input.requiredMaximumQuantity(true, static_cast<std::uint32_t>(description["max"].asInt(0)));
            // A goodbye lets the required filter go.
            if (input.destroyed())
                return;
            // A missing "filters" member, or one that is not an array, adds no filter.
            if (const Kr::JSONRef filters = description["filters"]; filters.isArray())
                for (const Kr::JSONRef name : filters)
                    if (Kr::SelectionFilter* filter =
                            Kr::SelectionFilterFinder::findFilter(Kr::UniqueString::find(name.asHString(), true)))
                        input.requiredFilter()->add(filter);
            // Applies with or without named filters.
            input.needCommandLevelFiltering(true);
        });
}

} // namespace Kv
