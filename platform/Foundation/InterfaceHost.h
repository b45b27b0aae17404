#pragma once

#include "Foundation/Export.h"
#include "Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Kr {

class InterfaceHost;

/// An interface that rides on a value, such as a status or a status code, through the value's
/// `InterfaceHost`, so that code far from the one that made the value can find it by an interface
/// query. The host owns it.
///
/// When its host is copied, the interface decides whether the copy gets one too: `canCopy`
/// answers whether it may travel from one host to the other and `makeCopy` makes the one that
/// does. By default it stays with its host.
class KR_PLATFORM_API IHostedInterface {
public:
    IHostedInterface() = default;
    IHostedInterface(const IHostedInterface&) = default;
    IHostedInterface& operator=(const IHostedInterface&) = default;
    virtual ~IHostedInterface();

    /// Whether a copy may ride on TARGET, a copy of SOURCE's value.
    bool canCopy(const InterfaceHost* source, const InterfaceHost* target) const { return onCanCopy(source, target); }
    /// A new copy for TARGET, owned by the caller until a host adopts it; null when there is none.
    IHostedInterface* makeCopy(const InterfaceHost* source, const InterfaceHost* target) const
    {
        return onMakeCopy(source, target);
    }

protected:
    friend class InterfaceHost;
    /// The host is letting the interface go, just before it deletes it.
    virtual void onDetach(InterfaceHost*) {}
    virtual bool onCanCopy(const InterfaceHost*, const InterfaceHost*) const { return false; }
    virtual IHostedInterface* onMakeCopy(const InterfaceHost*, const InterfaceHost*) const { return nullptr; }

    KR_INTERFACE_ROOT(Kr::IHostedInterface)
};

/// The hosted interfaces of one value, in the order they were added. Held by value inside the
/// value it serves; a copy of the host carries a copy of each interface that allows it, a moved
/// host hands its interfaces over.
class KR_PLATFORM_API InterfaceHost {
public:
    InterfaceHost() = default;
    InterfaceHost(const InterfaceHost& other);
    InterfaceHost(InterfaceHost&& other) noexcept = default;
    InterfaceHost& operator=(const InterfaceHost& other);
    InterfaceHost& operator=(InterfaceHost&& other) noexcept;
    ~InterfaceHost();

    /// Takes the interface over; false for null or one that is already here.
    bool add(IHostedInterface* hosted);
    /// The first interface that answers the id, seen as that interface; null when none does.
    void* queryInterface(const UniqueString* id) const;
    template <class T>
    T* query() const
    {
        return static_cast<T*>(queryInterface(T::interfaceId()));
    }

    std::size_t size() const { return m_hosted.size(); }
    bool empty() const { return m_hosted.empty(); }
    /// Detaches and deletes every interface.
    void clear();

private:
    void copyFrom(const InterfaceHost& other);

    std::vector<std::unique_ptr<IHostedInterface>> m_hosted;
};

} // namespace Kr
