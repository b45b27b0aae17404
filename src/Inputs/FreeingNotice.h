#pragma once

#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/FirstThrow.h"

namespace Kv {

/// Tells the destroying notice of an input, an input set or their interface data from its freeing
/// or its destructor, which may not throw. Nobody is left there to pass a listener's throw to: it
/// goes no further, and the listeners after it are told all the same.
inline void tellDestroyingAsFreed(ScNotifier& notifier) noexcept
{
    Kr::FirstThrow dropped;
    dropped.run([&notifier] { notifier.notifyDestruction(); });
}

} // namespace Kv
