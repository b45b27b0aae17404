#pragma once

// How a lower folder asks a higher one: it owns an interface whose virtual functions give default
// answers, and the higher folder installs an implementation while the library loads.
//
//     class SessionCommands;
//     extern template class KV_API InstalledHooks<SessionCommands>;
//
//     class KV_API SessionCommands : public InstalledHooks<SessionCommands> {
//     public:
//         virtual bool idle() { return true; }
//     };
//
//     // in the lower folder's source:          template class InstalledHooks<SessionCommands>;
//     // in the higher folder, while it lives:  SessionCommands::install(&answers);
//     // the lower folder asks:                 SessionCommands::get().idle();

namespace Kv {

/// The one installed implementation of `Interface`. Each interface declares its instantiation
/// extern beside itself and instantiates it in its own source, so that the library holds one.
template <class Interface>
class InstalledHooks {
public:
    /// The installed implementation, else one that gives the interface's default answers.
    static Interface& get();
    /// Not owned; it stays installed until replaced. Null restores the default answers. Installed
    /// and removed only while the library loads and unloads.
    static void install(Interface* installed);

    InstalledHooks(const InstalledHooks&) = delete;
    InstalledHooks& operator=(const InstalledHooks&) = delete;

protected:
    InstalledHooks() = default;
    virtual ~InstalledHooks() = default;

private:
    static Interface* s_installed;
};

template <class Interface>
Interface* InstalledHooks<Interface>::s_installed = nullptr;

template <class Interface>
Interface& InstalledHooks<Interface>::get()
{
    static Interface defaults;
    return s_installed ? *s_installed : defaults;
}

template <class Interface>
void InstalledHooks<Interface>::install(Interface* installed)
{
    s_installed = installed;
}

} // namespace Kv
