#include "Selections/ResilientSelectionOption.h"

#include "Selections/DMOptionGroup.h"

namespace Kv {

DMOptionGroupRegistrations::DMOptionGroupRegistrations()
    : dmOptionGroupInitializer(
        "dmOptionGroupInitializer", [] { Kr::DMOptionGroup::get(); }, false)
{
}

} // namespace Kv
