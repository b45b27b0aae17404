#pragma once

// How a lower folder asks a higher one. The lower folder owns an interface; the higher folder fills
// it and installs its implementation from its member of the start-up list, so the lower folder never
// includes the higher one and nothing depends on the order in which globals are constructed.
//
//     class SessionCommands;
//     extern template class KV_API InstalledHooks<SessionCommands>;
//
//     class KV_API SessionCommands : public InstalledHooks<SessionCommands> {
//     public:
//         virtual bool idle() { return true; }
//     };
//
//     // in the lower folder's source:    template class InstalledHooks<SessionCommands>;
//     // in the higher folder's member:   HookInstallation<FrameworkSessionCommands, SessionCommands> hook;
//     // the lower folder asks:           SessionCommands::get().idle();
//
// An interface with nothing sensible to answer before its implementation is installed (one that
// makes or destroys objects of the higher folder, say) is declared with `NoDefaults` and may keep
// its functions pure: asking it while nothing is installed is a fault of the load order, raises a
// bug alert and stops the process rather than follow a null pointer.

#include "Foundation/AppLog.h"

#include <cstdlib>
#include <tuple>
#include <utility>

namespace Kv {

/// What `get` answers while no implementation is installed.
enum class WhenNotInstalled {
    /// A default-constructed `Interface`, whose virtual functions give the default answers.
    DefaultAnswers,
    /// Nothing: a bug alert, then the process stops.
    NoDefaults,
};

/// The one installed implementation of `Interface`. Each interface declares its instantiation
/// extern beside itself and instantiates it in its own source, so that the library holds one.
template <class Interface, WhenNotInstalled whenNotInstalled = WhenNotInstalled::DefaultAnswers>
class InstalledHooks {
public:
    /// The installed implementation; else the default answers, or for `NoDefaults` a bug alert and
    /// the end of the process.
    static Interface& get();
    /// Whether an implementation is installed.
    static bool installed();
    /// Not owned; it stays installed until replaced. Null removes it. Installed and removed only
    /// while the library loads and unloads, or by a test around its body (which puts back what it
    /// found: see `HookInstallation`).
    static void install(Interface* installed);

    InstalledHooks(const InstalledHooks&) = delete;
    InstalledHooks& operator=(const InstalledHooks&) = delete;

protected:
    InstalledHooks() = default;
    virtual ~InstalledHooks() = default;

private:
    static Interface* s_installed;
};

// Constant-initialised, so an implementation may be installed before any dynamic initialiser runs.
template <class Interface, WhenNotInstalled whenNotInstalled>
constinit Interface* InstalledHooks<Interface, whenNotInstalled>::s_installed = nullptr;

template <class Interface, WhenNotInstalled whenNotInstalled>
Interface& InstalledHooks<Interface, whenNotInstalled>::get()
{
    if constexpr (whenNotInstalled == WhenNotInstalled::DefaultAnswers) {
        static Interface defaults;
        return s_installed ? *s_installed : defaults;
    } else {
        if (!s_installed) {
            KR_BUG_ALERT("asked before its implementation was installed");
            std::abort();
        }
        return *s_installed;
    }
}

template <class Interface, WhenNotInstalled whenNotInstalled>
bool InstalledHooks<Interface, whenNotInstalled>::installed()
{
    return s_installed != nullptr;
}

template <class Interface, WhenNotInstalled whenNotInstalled>
void InstalledHooks<Interface, whenNotInstalled>::install(Interface* installed)
{
    s_installed = installed;
}

/// A member of a start-up list that owns an `Implementation` and installs it as each of
/// `Interfaces` while it lives. When destroyed it puts back what each interface held before (an
/// implementation of the library under a test's, or nothing), unless something else was installed
/// in its place meanwhile. Installations end in the reverse order of their start, as the members
/// of the start-up list and the scopes of a test do.
template <class Implementation, class... Interfaces>
class HookInstallation {
public:
    template <class... Args>
    explicit HookInstallation(Args&&... args)
        : m_implementation(std::forward<Args>(args)...)
        , m_replaced{(Interfaces::installed() ? &Interfaces::get() : nullptr)...}
    {
        (Interfaces::install(&m_implementation), ...);
    }

    ~HookInstallation()
    {
        // Each interface is given back only while it still holds this implementation.
        ((Interfaces::installed() && &Interfaces::get() == &m_implementation
              ? Interfaces::install(std::get<Interfaces*>(m_replaced))
              : void()),
         ...);
    }

    HookInstallation(const HookInstallation&) = delete;
    HookInstallation& operator=(const HookInstallation&) = delete;

private:
    Implementation m_implementation;
    std::tuple<Interfaces*...> m_replaced;
};

} // namespace Kv
