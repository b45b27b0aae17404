/*
 * Gives the interface its destructor and a default path answer that leaves `out` untouched.
 */
#include "datamodel/IRAzidirodeProxy.h"

namespace Xi::imp {
IRAzidirodeProxy::~IRAzidirodeProxy() = default;

void IRAzidirodeProxy::occurrencePath(const Kr::ObjectPath&, Kr::Comp::OccurrencePath&) const {}
} // namespace Xi::imp
