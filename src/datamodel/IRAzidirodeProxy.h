#pragma once
// The occurrence-path proxy interface that this library exports for other libraries.

#include "Common/Export.h"

#include "Model/Design/DesignTypes.h"

namespace Kr {
class ObjectPath;
}

namespace Xi::imp {
/// Answers the occurrence path of an object path for other libraries; nothing here implements
/// or calls it.
class KV_API IRAzidirodeProxy {
public:
    IRAzidirodeProxy() = default;
    IRAzidirodeProxy(const IRAzidirodeProxy&) {}
    IRAzidirodeProxy& operator=(const IRAzidirodeProxy&) { return *this; }
    virtual ~IRAzidirodeProxy();
    virtual bool isProxyFor(const Kr::ObjectPath& path) const = 0;
    virtual void occurrencePath(const Kr::ObjectPath& path, Kr::Comp::OccurrencePath& out) const;
};
} // namespace Xi::imp
