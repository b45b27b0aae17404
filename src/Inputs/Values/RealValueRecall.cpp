/*
 * Looks up, or makes on first use, the options that hold an input's last value and its recent
 * values. Each kind has its own option group, so one key can serve both.
 */
#include "Inputs/Values/RealValueRecall.h"

#include "Foundation/Options/Option.h"
#include "Inputs/Options/RememberedValueOptionGroups.h"
#include "Units/Tolerance.h"

#include <vector>

namespace Kv::RealValueRecall {

namespace {

/// A stored text matches when it reads as an essentially equal number, so that a value written
/// with rounding still counts as the same.
class RememberedValueOption : public Kr::Option<double> {
public:
    using Kr::Option<double>::Option;

    bool doesStringMatchValue(std::wstring_view text) const override
    {
        double parsed = 0.0;
        return Kr::OptionTraits<double>::fromString(text, parsed) && Kr::Utility::essentiallyEqual(parsed, value());
    }
};

} // namespace

Kr::Option<double>* lastSetting(const std::string& key)
{
    auto* group = UIRemLastSetValueOptionGroup::get();
    // An option of another type gives null here and is not replaced.
    if (auto* existing = group->option(key))
        return dynamic_cast<Kr::Option<double>*>(existing);
    auto* option = new RememberedValueOption(key, group);
    option->dynamicSetting(true);
    group->populateFromDynamicStub(option);
    return option;
}

void clearRecentValues(const std::string& key)
{
    using ValueList = Kr::Option<std::vector<std::wstring>>;
    auto* group = UIMRUValueOptionGroup::get();
    auto* option = dynamic_cast<ValueList*>(group->option(key));
    // The cast gives null both for a missing option and for one of another type; the second lookup
    // tells them apart, so that an option is made only for an unused key.
    if (!option && !group->option(key)) {
        option = new ValueList(key, group);
        option->dynamicSetting(true);
        group->populateFromDynamicStub(option);
    }
    // A newly made option is emptied too, whatever populating it put there.
    if (option)
        option->value({});
}

} // namespace Kv::RealValueRecall
