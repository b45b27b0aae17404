#include "Inputs/Tables/TableInputRegistrations.h"

#include "Common/Info/LocalizedString.h"
#include "Inputs/Tables/TableCommandInput.h"

namespace Kv {

TableInputRegistrations::TableInputRegistrations()
    : tableTextInput(localizedString("TableTextInput", "Click Add Button"))
    , tableInputInterface("Kv::TableCommandInput", &TableCommandInput::queryInterfaceOrGetInterfaces)
{
}

} // namespace Kv
