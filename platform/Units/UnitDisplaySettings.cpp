#include "Units/UnitDisplaySettings.h"

namespace Kr::Units {

// Read and replaced on the user-interface thread, like every other setting of the dialog.
namespace {
UnitDisplaySettings& current()
{
    static UnitDisplaySettings settings;
    return settings;
}
} // namespace

const UnitDisplaySettings& UnitDisplaySettings::get()
{
    return current();
}

void UnitDisplaySettings::set(const UnitDisplaySettings& settings)
{
    current() = settings;
}

const UnitDisplaySettings& UnitDisplaySettings::standard()
{
    static const UnitDisplaySettings settings;
    return settings;
}

} // namespace Kr::Units
