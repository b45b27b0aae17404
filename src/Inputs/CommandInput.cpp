/*
 * Instantiates the typed input here, once for each value type the header declares extern.
 */
#include "Inputs/CommandInput.h"

namespace Kv {

template class CommandInput<std::int32_t>;
template class CommandInput<double>;
template class CommandInput<bool>;
template class CommandInput<std::wstring>;
template class CommandInput<OvGeMatrix3d>;
template class CommandInput<OvGePoint3d>;

} // namespace Kv
