/*
 * Defines the adaptor's virtual destructor out of line, in one place.
 */
#include "presets/CommandPresetsAdaptor.h"

namespace Kv {

CommandPresetsAdaptor::~CommandPresetsAdaptor() = default;

} // namespace Kv
