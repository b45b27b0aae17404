#pragma once

#include "Foundation/Export.h"
#include "Foundation/Object.h"

#include <memory>
#include <vector>

namespace Kr {

class InterfaceHost;

/// An interface that rides on an `InterfaceHost`, such as the one a status carries, and is found
/// there by an interface query. The host owns it. When the thing that carries a host is copied, a
/// hosted interface travels along only if it agrees to be copied and makes the copy.
class KR_PLATFORM_API IHostedInterface {
public:
    IHostedInterface() = default;
    IHostedInterface(const IHostedInterface&) = default;
    IHostedInterface& operator=(const IHostedInterface&) = default;
    virtual ~IHostedInterface();

    /// Called once when the host lets go of the interface, just before it is deleted.
    void detach(InterfaceHost* host) { onDetach(host); }
    bool canCopy(const InterfaceHost* source, const InterfaceHost* target) const { return onCanCopy(source, target); }
    /// A new interface for the target host, owned by the caller; null when it cannot be copied.
    IHostedInterface* makeCopy(const InterfaceHost* source, const InterfaceHost* target) const
    {
        return onMakeCopy(source, target);
    }

protected:
    virtual void onDetach(InterfaceHost* host);
    /// Not copyable unless a derived class says so.
    virtual bool onCanCopy(const InterfaceHost* source, const InterfaceHost* target) const;
    virtual IHostedInterface* onMakeCopy(const InterfaceHost* source, const InterfaceHost* target) const;

public:
    /// Null for a null or foreign id; otherwise the interface, seen as the class of that id.
    virtual void* queryInterface(const UniqueString* id) const = 0;
    virtual bool isSameOrDerivedFrom(const UniqueString* id) const = 0;
    virtual void getInterfaces(InterfaceList& out) const = 0;
    virtual UniqueString* getInterfaceId() const = 0;
};

/// The hosted interfaces of one object, owned by it. A copied host carries copies of the
/// interfaces that agree to be copied. Not locked: used by one thread at a time.
class KR_PLATFORM_API InterfaceHost {
public:
    InterfaceHost() = default;
    InterfaceHost(const InterfaceHost& other);
    InterfaceHost& operator=(const InterfaceHost& other);
    InterfaceHost(InterfaceHost&& other) noexcept = default;
    InterfaceHost& operator=(InterfaceHost&& other) noexcept;
    ~InterfaceHost();

    /// Takes the interface over; a null interface, or one already here, is ignored.
    void add(IHostedInterface* hosted);
    /// Detaches and deletes the interface; false when it is not here.
    bool remove(IHostedInterface* hosted);
    /// Detaches and deletes every interface.
    void clear();

    /// The first interface that answers the id, seen as that class; null when none does.
    void* queryInterface(const UniqueString* id) const;
    template <class T>
    T* query() const
    {
        return static_cast<T*>(queryInterface(T::interfaceId()));
    }

    std::vector<IHostedInterface*> interfaces() const;
    bool empty() const { return m_hosted.empty(); }

private:
    void copyFrom(const InterfaceHost& other);

    std::vector<std::unique_ptr<IHostedInterface>> m_hosted;
};

} // namespace Kr
