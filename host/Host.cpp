#include "Host.h"

#include "Analytics/AnalyticsMgr.h"
#include "HostCommands.h"
#include "InputReplayCommands.h"
#include "ThrownText.h"
#include "WatchedDocument.h"

#include "AddIn/KvClientAddIn.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Application/ApplicationState.h"
#include "Common/CompanionClassFactory.h"
#include "Common/SwitchBound.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/SessionMgr.h"
#include "Sessions/WindowActivationsHeld.h"
#include "datamodel/EntityManager.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/AppLog.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Object.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/RefCounted.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextCommandsContext.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/Entity.h"
#include "Model/Transactions/Transaction.h"
#include "Replication/DataCatalog.h"
#include "Scene/SceneAssetAdapter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <boost/uuid/uuid.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KvHost {

namespace {

const char* const kAssetType = "TalvexAssetType";

/// The step that what the work a line left throws is said as.
const wchar_t* const kLineLeft = L"running the tasks the line left";
/// The step that what the work left by anything else throws is said as, for `close` to answer.
const wchar_t* const kTasksLeft = L"running the tasks left";

/// Whether a host of the process has closed: what is queued as a later one begins is that host's
/// work, left once it closed.
bool aHostClosed = false;

/// The domain side of a design: it models, and its scene answers the scene-adapter query, as the
/// application's graphics would give it.
class DesignAdapter final : public Kr::AssetAdapter {
    KR_INTERFACE_WITH_PART(KvHost::DesignAdapter, Kr::AssetAdapter, Kr::Scene::SceneAssetAdapter, m_scene)

public:
    bool isModelingAsset() const override { return true; }

private:
    Kr::Scene::SceneAssetAdapter m_scene;
};

/// A QCoreApplication for hosts that have none yet, such as a test program.
std::unique_ptr<QCoreApplication> ensureQtApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    static int argc = 1;
    static char name[] = "kvhost";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

Kv::SessionMgr* primaryWindow()
{
    return Kv::SessionMgr::get(0, true);
}

/// Names the primary window active without a switch, once the host's end has left the windows: a
/// later host of the process starts in it, as this one did.
void namePrimaryWindowActive()
{
    if (Kv::SessionMgr::activeSessionMgrIndex() != 0) {
        Kv::SessionMgr::setActiveSessionMgrIndex(0);
        Kr::TextCommandsContext::get().setCurrentWorkspace(0);
    }
}

/// Whether the design runs its commands or stands in its environment.
bool runs(const Kv::AssetSession& session)
{
    const Kv::CommandMgr* stack = session.commandManager();
    const Kv::EnvironmentState* state = session.activeEnvironmentState();
    return (stack && stack->isActive()) || (state && state->isActive());
}

/// The designs that run, in any window or in none.
std::vector<Kv::AssetSession*> runningDesigns()
{
    std::vector<Kv::AssetSession*> sessions;
    Kv::SessionMgr::assetSessions(sessions);
    std::erase_if(sessions, [](const Kv::AssetSession* session) { return !runs(*session); });
    return sessions;
}

/// The window in which the design runs: the one it was opened in, where the host shows it. The
/// active one when it names none.
int windowOf(const Kv::AssetSession& session)
{
    return session.workspaceIndex() >= 0 ? session.workspaceIndex() : Kv::SessionMgr::activeSessionMgrIndex();
}

/// The session that showing the document makes current: null for a document that is not open, that
/// is closing or that holds no design, and for a design whose session is closing. Those stay out of
/// the windows, even for the listeners of their closing.
Kv::AssetSession* sessionToShow(Kr::Document* document)
{
    if (!Kr::DocumentMgr::get().isValid(document) || document->isClosing() || !document->activeAsset())
        return nullptr;
    Kv::AssetSession* session = Kv::SessionMgr::assetSession(document->activeAsset());
    return session && !session->isClosing() ? session : nullptr;
}

/// The command as the host names it: "the command ID", or "a command whose definition has gone".
std::wstring named(const Kv::CommandBase* command)
{
    return command->commandDefinition() ? L"the command " + command->commandDefinition()->id()
                                        : L"a command whose definition has gone";
}

/// Whether the command is one that a user would close: any but the host's idle select command. A
/// command whose definition has gone, its add-in terminated under it, is one too.
bool isOpen(const Kv::CommandMgr& manager, const Kv::CommandBase* command)
{
    return command && !manager.isCommandBeingDestroyed(command)
        && !(command->commandDefinition()
             && command->commandDefinition()->id() == Kv::CommandDefinition::selectCommandId());
}

/// The command managers of the open documents' sessions, and the one of commands without a document.
std::vector<Kv::CommandMgr*> commandManagers()
{
    std::vector<Kv::CommandMgr*> managers;
    auto& documents = Kr::DocumentMgr::get();
    for (std::size_t i = 0; i < documents.documents(); ++i)
        for (const auto& asset : documents.document(i)->assets())
            if (Kv::AssetSession* session = Kv::SessionMgr::assetSession(asset.get()))
                if (session->commandManager())
                    managers.push_back(session->commandManager());
    managers.push_back(Kv::CommandMgr::get());
    return managers;
}

/// The commands open on those managers, each stack from the top.
std::vector<const Kv::CommandBase*> openCommands()
{
    std::vector<const Kv::CommandBase*> open;
    for (const Kv::CommandMgr* manager : commandManagers())
        for (auto command = manager->commandStack().rbegin(); command != manager->commandStack().rend(); ++command)
            if (isOpen(*manager, *command))
                open.push_back(*command);
    return open;
}

/// Whether a command is open that was not among those LEFT_OPEN.
bool startedSince(const std::vector<const Kv::CommandBase*>& leftOpen)
{
    const std::vector<const Kv::CommandBase*> open = openCommands();
    return std::any_of(open.begin(), open.end(), [&leftOpen](const Kv::CommandBase* command) {
        return std::find(leftOpen.begin(), leftOpen.end(), command) == leftOpen.end();
    });
}

/// The application log's file, in the user's local data folder; the log keeps only its newest
/// lines in memory.
void openApplicationLog()
{
    try {
        const boost::filesystem::path folder = Kr::PathInfo::userDataDirectoryLocal(true, true);
        if (!folder.empty())
            Kr::AppLogMgr::get().openFile((folder / "AppLog.txt").string());
    } catch (...) {
        // Without a folder the log keeps its tail in memory only.
    }
}

/// The documents that a listener kept open as the host closed, which it does not ask again. One
/// closed since is forgotten as it closes, or, closed unheard, by `forgetClosed`. Each is kept in
/// memory until it is forgotten, so that no later document comes at its address meanwhile and is
/// taken for it.
class KeptOpenDocuments final : private Kr::DocumentEventSite {
public:
    KeptOpenDocuments() { Kr::DocumentEventSource::get().subscribe(this, {}, true); }
    ~KeptOpenDocuments() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
    KeptOpenDocuments(const KeptOpenDocuments&) = delete;
    KeptOpenDocuments& operator=(const KeptOpenDocuments&) = delete;

    void keep(Kr::Document* document) { m_kept.try_emplace(document, std::make_unique<Kr::KeptDocument>(document)); }
    bool holds(const Kr::Document* document) const { return m_kept.count(document) != 0; }
    /// Lets go of those that closed unheard, which are freed here. Their classes may be an add-in's,
    /// so this runs before its library may close.
    void forgetClosed()
    {
        std::erase_if(m_kept, [](const auto& kept) { return !kept.second->open(); });
    }

private:
    void documentClosed(Kr::DocumentEvent* event) override { m_kept.erase(event->document()); }

    std::map<const Kr::Document*, std::unique_ptr<Kr::KeptDocument>> m_kept;
};

/// The browser's data catalogue of each asset session, as the application's browser gives one to
/// each: the parent of the wrappers made for the session's entities. It goes, with them, as the
/// session is destroyed, once the session's end has ended its commands, which may still show them,
/// and while its entity manager is still there for them to leave; those of a session that a
/// listener kept open go before the add-ins whose code they may be terminate (`releaseAll`).
class SessionCatalogs final : private Kv::SessionEventSite {
public:
    SessionCatalogs() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~SessionCatalogs() override
    {
        Kv::SessionEventSource::get().unsubscribe(this, true);
        releaseAll();
    }
    SessionCatalogs(const SessionCatalogs&) = delete;
    SessionCatalogs& operator=(const SessionCatalogs&) = delete;

    /// Deletes every catalogue left, and the wrappers in it.
    void releaseAll()
    {
        while (!m_catalogs.empty())
            release(m_catalogs.begin()->first);
    }

private:
    void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
    {
        Kv::AssetSession* session = event->assetSession();
        if (!session || session->dataCatalog() || m_catalogs.count(session))
            return;
        auto catalog = std::make_unique<Pw::DataCatalog>();
        session->dataCatalog(catalog.get());
        m_catalogs[session] = std::move(catalog);
        session->destroyingNotification()->subscribe(this, [this, session] { release(session); });
    }

    void release(Kv::AssetSession* session)
    {
        const auto found = m_catalogs.find(session);
        if (found == m_catalogs.end())
            return;
        session->destroyingNotification()->unsubscribe(this);
        if (session->dataCatalog() == found->second.get())
            session->dataCatalog(nullptr);
        // Out of the map before its wrappers go, whose goodbyes may end another session.
        const std::unique_ptr<Pw::DataCatalog> catalog = std::move(found->second);
        m_catalogs.erase(found);
    }

    std::map<Kv::AssetSession*, std::unique_ptr<Pw::DataCatalog>> m_catalogs;
};

/// An add-in that the host drives, and what it brought with it.
struct AddedAddIn {
    Kr::IAddIn* addIn = nullptr;
    /// The library it came from, if any, which is closed after it.
    void* library = nullptr;
    /// Its library's path, or its own name, for what the host says of it.
    std::wstring name;
    /// The preset sets registered before it was initialised: every later one may be its, made
    /// when one of its commands first ran as well as by its `initialize`.
    std::vector<std::pair<const Kv::CommandPresets*, boost::uuids::uuid>> presetsBefore;
};

std::wstring wide(const std::filesystem::path& path)
{
    return Kr::fromUtf8(path.string());
}

/// Runs one step of the host's end whose listeners and commands are client code. What that code
/// throws is caught as a line's would be and said in FAILURES as "STEP threw: what", and the end
/// goes on. Answers whether the step ran through.
template <class Step>
bool guarded(std::vector<std::wstring>& failures, const std::wstring& step, Step&& run)
{
    try {
        run();
        return true;
    } catch (...) {
        failures.push_back(step + L" threw: " + thrownText());
        return false;
    }
}

/// Says in FAILURES that STEP threw WHAT ("STEP threw: WHAT"). The same throw said there already is
/// counted in its line instead ("STEP threw 3 times: WHAT"), so that a task that keeps leaving one
/// that throws makes one line.
void sayThrown(std::vector<std::wstring>& failures, const std::wstring& step, const std::wstring& what)
{
    const std::wstring once = step + L" threw: " + what;
    const std::wstring countedFrom = step + L" threw ";
    const std::wstring countedTo = L" times: " + what;
    for (std::wstring& failure : failures) {
        std::size_t times = 0;
        if (failure == once)
            times = 1;
        else if (failure.size() > countedFrom.size() + countedTo.size() && failure.starts_with(countedFrom)
                 && failure.ends_with(countedTo)) {
            const std::wstring_view count = std::wstring_view(failure).substr(
                countedFrom.size(), failure.size() - countedFrom.size() - countedTo.size());
            if (count.size() < 10 && std::all_of(count.begin(), count.end(), [](wchar_t digit) {
                    return digit >= L'0' && digit <= L'9';
                }))
                times = std::stoul(std::wstring(count));
        }
        if (times > 0) {
            failure = countedFrom + std::to_wstring(times + 1) + countedTo;
            return;
        }
    }
    failures.push_back(once);
}

/// Cancels the messages left open, as closing the application's message panel does: the message
/// manager is the process's, and a message would outlive the host into the next one. A listener of
/// a cancellation may post another message; so many rounds end it. What a listener throws is said
/// in FAILURES; the message, marked cancelled, goes in the next round.
void cancelOpenMessages(std::vector<std::wstring>& failures)
{
    constexpr int rounds = 1000;
    auto& messages = Kv::MessageManager::get();
    for (int round = 0; round < rounds && messages.front(); ++round) {
        Kv::Message* message = messages.front();
        guarded(failures, L"cancelling the message " + message->key(), [message] { message->cancel(); });
    }
}

/// Says, while it lives, why the process ends when a library's load-time constructor throws: the
/// exception cannot pass the loader, and the process cannot go on from inside it.
class ThrowingConstructorReport {
public:
    explicit ThrowingConstructorReport(const std::filesystem::path& library)
    {
        s_library = library.string();
        m_previous = std::set_terminate(&report);
    }
    ~ThrowingConstructorReport() { std::set_terminate(m_previous); }
    ThrowingConstructorReport(const ThrowingConstructorReport&) = delete;
    ThrowingConstructorReport& operator=(const ThrowingConstructorReport&) = delete;

private:
    [[noreturn]] static void report()
    {
        std::string why = "an exception that is not a std::exception";
        if (const std::exception_ptr thrown = std::current_exception())
            try {
                std::rethrow_exception(thrown);
            } catch (const std::exception& exception) {
                why = exception.what();
            } catch (...) {
            }
        const std::string line = "kvhost: cannot load the add-in " + s_library + ": " + why + "\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
        std::_Exit(2);
    }

    static inline std::string s_library;
    std::terminate_handler m_previous = nullptr;
};

/// The paths of the add-in libraries that the host loaded, by the name the loader knows each by.
std::map<std::filesystem::path, std::filesystem::path>& loadedAddInPaths()
{
    static std::map<std::filesystem::path, std::filesystem::path> paths;
    return paths;
}

/// The file of the library, or the program, whose code the definition's class is, by the path the
/// user gave for an add-in's library.
std::filesystem::path definingFile(const Kv::CommandDefinition* definition)
{
    const std::filesystem::path file = Kr::OS::platformLibraryFileOf(&typeid(*definition));
    const auto loaded = loadedAddInPaths().find(file);
    return loaded == loadedAddInPaths().end() ? file : loaded->second;
}

/// The registered preset sets, each by its address and id, which together tell it from a later set.
std::vector<std::pair<const Kv::CommandPresets*, boost::uuids::uuid>> registeredPresets()
{
    std::vector<std::pair<const Kv::CommandPresets*, boost::uuids::uuid>> sets;
    for (const auto& set : Kv::CommandPresetsOptions::get().commandPresets())
        sets.emplace_back(set.get(), set->id());
    return sets;
}

/// What of the library is still registered where the host's framework would call it, or nothing:
/// a command definition, a listener subscribed to an event source, a companion creator, a task
/// left in a list of the idle loop (one that waits, run again at each later pass), or a browser-tree
/// wrapper factory.
std::wstring heldPart(void* library)
{
    const auto inLibrary = [library](const void* code) { return Kr::OS::platformLibraryHolds(library, code); };
    for (Kv::CommandDefinition* definition : Kv::CommandDefinitionMgr::get()->commandDefinitions(false))
        if (inLibrary(&typeid(*definition)))
            return L"its command definition " + definition->id() + L" is still registered";
    if (Kr::EventSource::anySubscribedSite([&](const Kr::EventSite& site) { return inLibrary(&typeid(site)); }))
        return L"a listener of it is still subscribed";
    if (Kv::CompanionCreators::any(inLibrary))
        return L"a companion creator of it is still registered";
    for (const Kr::Task* task : Kr::Application::get()->queuedTasks())
        if (inLibrary(&typeid(*task)))
            return L"a task of it is still queued";
    // A command of it that stayed open when the end cancelled it ends with its design, later, in
    // its own code.
    for (const Kv::CommandMgr* manager : commandManagers()) {
        const auto ofLibrary = [&inLibrary](const Kv::CommandBase* command) { return inLibrary(&typeid(*command)); };
        if (std::any_of(manager->commandStack().begin(), manager->commandStack().end(), ofLibrary)
            || std::any_of(manager->nonStackedCommands().begin(), manager->nonStackedCommands().end(), ofLibrary))
            return L"a command of it is still open";
    }
    if (Kv::EntityManager::anyFactory(inLibrary))
        return L"a browser-tree wrapper factory of it is still registered";
    return {};
}

/// The command definitions registered now, by id, with the file their class comes from.
std::map<std::wstring, std::filesystem::path> definedIds()
{
    std::map<std::wstring, std::filesystem::path> ids;
    for (Kv::CommandDefinition* definition : Kv::CommandDefinitionMgr::get()->commandDefinitions(false))
        if (Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(definition->id()) == definition)
            ids[definition->id()] = definingFile(definition);
    return ids;
}

/// The first id that a definition registered since BEFORE takes from a definition of another
/// library, with that library; nothing when there is none. A library may define its own ids again.
std::optional<std::pair<std::wstring, std::filesystem::path>>
takenId(const std::unordered_set<const Kv::CommandDefinition*>& before,
        const std::map<std::wstring, std::filesystem::path>& definedBefore)
{
    for (Kv::CommandDefinition* definition : Kv::CommandDefinitionMgr::get()->commandDefinitions(false)) {
        if (before.count(definition))
            continue;
        const auto earlier = definedBefore.find(definition->id());
        if (earlier != definedBefore.end() && earlier->second != definingFile(definition))
            return std::pair(definition->id(), earlier->second);
    }
    return std::nullopt;
}

/// Whether the open file is the one of the running framework library, whatever its name.
bool isFrameworkFile(const struct stat& file)
{
    struct stat framework {};
    const std::filesystem::path path = Kr::OS::platformLibraryFileOf(reinterpret_cast<const void*>(&GetIAddIn));
    return !path.empty() && ::stat(path.c_str(), &framework) == 0 && framework.st_dev == file.st_dev
        && framework.st_ino == file.st_ino;
}

/// The name of the framework's identifier, which every build and version of the framework
/// library exports for its host, and no other library.
const std::string& frameworkIdentifier()
{
    static const std::string name =
        Kr::OS::platformSymbolNameOf(reinterpret_cast<const void*>(&Kr::KvClientAddInIdentifier));
    return name;
}

/// The libraries of add-ins that are loaded: those that a host opened and has not closed, and those
/// that an add-in loaded itself.
std::vector<std::filesystem::path> addInLibrariesLoaded()
{
    const std::filesystem::path framework = Kr::OS::platformLibraryFileOf(reinterpret_cast<const void*>(&GetIAddIn));
    std::vector<std::filesystem::path> libraries;
    for (const auto& file : Kr::OS::platformLoadedLibraries())
        if (file != framework && Kr::OS::platformLoadedLibraryDefines(file, "GetIAddIn"))
            libraries.push_back(file);
    return libraries;
}

/// The first library loaded since BEFORE that is a framework library of its own: another build or
/// version, or a copy.
std::filesystem::path secondFramework(const std::vector<std::filesystem::path>& before)
{
    if (frameworkIdentifier().empty())
        return {};
    for (const auto& file : Kr::OS::platformLoadedLibraries())
        if (std::find(before.begin(), before.end(), file) == before.end()
            && Kr::OS::platformLoadedLibraryDefines(file, frameworkIdentifier().c_str()))
            return file;
    return {};
}

/// The file of an add-in's library, opened once: every check looks at this open file and the
/// loader reads it through the descriptor, so that a file put in the path's place meanwhile is
/// neither checked nor loaded. A name is a path like any other of the command line, relative to
/// the working folder; the loader's search for a bare name, which would find a library already
/// loaded, the framework among them, is never asked.
class LibraryFile {
public:
    explicit LibraryFile(const std::filesystem::path& path)
        // Opened without waiting, so that a FIFO or a device is refused rather than waited on.
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
        , m_error(errno)
    {
    }
    ~LibraryFile()
    {
        for (const int descriptor : m_spares)
            ::close(descriptor);
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    /// Why the file cannot be loaded, or nothing.
    std::wstring refusal() const
    {
        struct stat file {};
        if (m_descriptor < 0)
            return Kr::fromUtf8(std::strerror(m_error));
        if (::fstat(m_descriptor, &file) != 0)
            return Kr::fromUtf8(std::strerror(errno));
        if (!S_ISREG(file.st_mode))
            return L"it is not a regular file";
        if (isFrameworkFile(file))
            return L"it is the framework library itself";
        // Loading another framework library would run all of its registrations a second time.
        if (!frameworkIdentifier().empty()
            && Kr::OS::platformLibraryFileDefines(nameOf(m_descriptor), frameworkIdentifier().c_str()))
            return L"it is another copy of the framework library";
        // Built against headers of another version, its classes may be laid out otherwise than the
        // framework's: nothing of it may run, not even its constructors. A file without an entry is
        // left to the loader and the entry's own check, which say why it is no add-in.
        if (Kr::OS::platformLibraryFileDefines(nameOf(m_descriptor), "GetIAddIn")
            && !Kr::OS::platformLibraryFileDefines(nameOf(m_descriptor), Kr::addInHeadersMark))
            return L"it was built against the headers of another version than this host's, "
                 + Kr::fromUtf8(Kr::addInHeadersVersion);
        return {};
    }

    /// The name under which the loader reads the open file. The loader answers every name that a
    /// library still loaded was ever opened under with that library, whatever the name reaches
    /// now, so the name is one of a copy of the descriptor that was never given to the loader.
    std::filesystem::path loaderName()
    {
        static std::set<std::filesystem::path> given;
        const std::vector<std::filesystem::path> loaded = Kr::OS::platformLoadedLibraries();
        const auto taken = [&](int descriptor) {
            return given.count(nameOf(descriptor))
                || std::find(loaded.begin(), loaded.end(), nameOf(descriptor)) != loaded.end();
        };
        int descriptor = m_descriptor;
        while (descriptor >= 0 && taken(descriptor)) {
            descriptor = ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
            if (descriptor >= 0)
                m_spares.push_back(descriptor);
        }
        if (descriptor < 0)
            return {};
        given.insert(nameOf(descriptor));
        return nameOf(descriptor);
    }

private:
    static std::filesystem::path nameOf(int descriptor)
    {
        return std::filesystem::path("/proc/self/fd") / std::to_string(descriptor);
    }

    int m_descriptor;
    int m_error;
    std::vector<int> m_spares;
};

} // namespace

struct Host::Parts {
    std::unique_ptr<QCoreApplication> qt = ensureQtApplication();
    Kr::IAddIn* addIn = GetIAddIn();
    // The application state lives in the replicated data, where the busy context finds it.
    Kv::ApplicationState applicationState;
    HostCommands commands;
    InputReplayCommands inputReplay;
    SessionCatalogs catalogs;
    std::vector<AddedAddIn> addIns;
    /// What client code threw while the host cancelled its commands or closed, for `close` to answer.
    std::vector<std::wstring> failures;
    KeptOpenDocuments keptOpen;
    /// The closes of the host's end past those of the documents open as it began, which listeners
    /// that open a document at each close would keep going for ever. Counted over the whole end.
    Kv::SwitchBound closes{L"Documents opened by listeners as the host closes its documents"};
    std::size_t closesBeforeTheBound = 0;
    /// The commands that stayed open when the host cancelled them, which it does not ask again.
    /// Each is kept, so that no later command comes at its address while the host knows it; one
    /// that went since is let go, and freed, by `forgetWhatWent`.
    std::map<const Kv::CommandBase*, std::unique_ptr<Kv::Lifetime::MaybeCall>> stayedOpen;
    /// What the listeners of each window's leaving at the end threw, by window, and of the primary
    /// window's switch and deactivation there: each is said once, however often the end leaves the
    /// windows.
    std::map<int, std::set<std::wstring>> windowsThrown;
    std::set<std::wstring> primaryThrown;
    /// While the end leaves the windows past the bound of its switches: the host brings no window
    /// forward for a listener (`switchWindow`).
    bool pastTheBound = false;

    /// Lets go of the commands that stayed open and went since. Their code may be an add-in's, so
    /// this runs before the add-in's library may close.
    void forgetWhatWent()
    {
        std::erase_if(stayedOpen, [](const auto& stayed) { return stayed.second->destroyed(); });
    }

    /// Terminates the add-in and closes its library, unless something of the library is still
    /// held; answers what went wrong, or nothing. While the host CLOSES, what the terminate opened
    /// or started is ended first. A task that closes the host on the way frees these parts: the
    /// end stops there (`closedUnder`).
    std::wstring end(const AddedAddIn& added, Host& host, bool closes);

    /// The end of an add-in whose host closed under it, once these parts have gone: its library,
    /// which the framework's end may still reach, stays loaded, and the log says so.
    static std::wstring closedUnder(const AddedAddIn& added, const std::wstring& failure,
                                    const std::wstring& why = L"the host closed as the add-in ended")
    {
        if (added.library)
            Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Warning,
                                        L"The library of the add-in " + added.name + L" stays loaded: " + why);
        return failure;
    }
};

std::wstring Host::Parts::end(const AddedAddIn& added, Host& host, bool closes)
{
    std::wstring failure;
    try {
        added.addIn->terminate();
    } catch (...) {
        failure = L"cannot terminate the add-in " + added.name + L": " + thrownText();
    }
    host.settle();
    // A task that closed the host meanwhile has taken these parts with it, and the framework's work.
    if (!host.m_parts)
        return closedUnder(added, failure);
    // What its terminate opened, started or posted ends before its code may go: a message left
    // open would outlive the host, with what of the library it holds.
    if (closes)
        host.endLateWorkAndMessages();
    if (!added.library)
        return failure;
    // The registry would release a set through the code that shared it, after the library went.
    // Which library shared a set cannot be told, so every set registered since the add-in came is
    // released: the add-ins that came later have ended, and no command runs any more.
    for (const std::shared_ptr<Kv::CommandPresets>& set :
         std::vector(Kv::CommandPresetsOptions::get().commandPresets()))
        if (std::find(added.presetsBefore.begin(), added.presetsBefore.end(),
                      std::pair<const Kv::CommandPresets*, boost::uuids::uuid>(set.get(), set->id()))
            == added.presetsBefore.end())
            Kv::CommandPresetsOptions::get().removePresets(set.get());
    host.settle();
    if (!host.m_parts)
        return closedUnder(added, failure);
    forgetWhatWent();
    keptOpen.forgetClosed();
    // What is left of a terminate that threw may still be held, and what of the library is still
    // registered would be called after its code has gone.
    const std::wstring held = failure.empty() ? heldPart(added.library) : L"its terminate failed";
    if (!held.empty())
        Kr::AppLogMgr::get().appLog(2, L"The library of the add-in " + added.name + L" stays loaded: " + held);
    else
        Kr::OS::platformCloseLibrary(added.library);
    return failure;
}

AddInLibrariesLoaded::AddInLibrariesLoaded()
    : m_libraries(addInLibrariesLoaded())
{
}

bool AddInLibrariesLoaded::anyLoadedSince() const
{
    const std::vector<std::filesystem::path> now = addInLibrariesLoaded();
    return std::any_of(now.begin(), now.end(), [this](const std::filesystem::path& library) {
        return std::find(m_libraries.begin(), m_libraries.end(), library) == m_libraries.end();
    });
}

Host::Host()
{
    openApplicationLog();
    Kr::OS::platformSetUIThread();
    // What an earlier host's work left once that host closed is that host's, not this one's, also
    // where it was not there to hear it as it went: a throw that a caller of a definition queued
    // again once a task of the start's work had destroyed it, or while it was still there, closed.
    // It runs before this host starts anything, as the closed host would have run it, its throws
    // said in the log.
    if (aHostClosed)
        settle();
    Kr::AppMgr::setRunningHeadlessApp(true);
    Kr::Application::get()->name("kvhost");
    m_parts = std::make_unique<Parts>();

    m_parts->addIn->initialize();
    Kv::AnalyticsMgr::get().initialize();
    Pw::DataCatalog* root = Pw::DataRegistry::get()->primaryRootData();
    root->setVariable("applicationState",
                      QVariant(Pw::QObjectDataCategory::get().addObject(root, &m_parts->applicationState)));

    Kv::CommandDefinitionMgr::get()->initialize();
    if (Kv::SessionMgr* window = primaryWindow())
        window->activate();
    // Commands that run without a session go to the global manager, which only the host starts.
    Kv::CommandMgr::get()->begin();
    Kr::Application::get()->initComplete(true);
    settle();
}

Host::~Host()
{
    close();
    // What this host's work left once it closed is this host's to hear, as a line that closed it
    // hears its work: a throw that a caller of a definition queued again after a task of the start's
    // work closed the host. It runs now, its throws said in the log, and no later host meets it.
    settle();
}

void Host::closeDocuments()
{
    auto& documents = Kr::DocumentMgr::get();
    // The last opened first; a listener that refuses to let a document go, or throws as it goes,
    // keeps it open and is not asked again by this close: it cannot hold the host open.
    // Past the bound, what is still open is left as a document kept open is, and the log names it.
    const Kv::SwitchBound::Call counted(m_parts->closes);
    for (;;) {
        Kr::Document* last = nullptr;
        for (std::size_t i = documents.documents(); i-- > 0 && !last;)
            if (!m_parts->keptOpen.holds(documents.document(i)))
                last = documents.document(i);
        if (!last)
            break;
        if (m_parts->closesBeforeTheBound > 0)
            --m_parts->closesBeforeTheBound;
        else if (!m_parts->closes.admits()) {
            Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Warning,
                                        L"The host leaves the document " + last->displayName() + L" open");
            m_parts->keptOpen.keep(last);
            continue;
        }
        // Kept open only when it never closed: a document that the close's own work opened once
        // it had gone (a task run as it closed) may have come at its address.
        const WatchedDocument watched(last);
        guarded(m_parts->failures, L"closing the document " + last->displayName(), [&] { closeDocument(last); });
        if (watched.open())
            m_parts->keptOpen.keep(last);
    }
    settle();
    m_parts->keptOpen.forgetClosed();
}

void Host::endLateWork()
{
    // Each end may open a document or start a command again; the rounds are bounded.
    for (int round = 0; round < 3; ++round) {
        const bool commands = !askOpenCommandsToCancel().empty();
        const std::size_t before = Kr::DocumentMgr::get().documents();
        closeDocuments();
        if (!commands && Kr::DocumentMgr::get().documents() == before)
            return;
    }
}

void Host::endLateWorkAndMessages()
{
    // A listener of a message cancelled here may open a design or start a command again, which is
    // closed or ended as the others were; the rounds are bounded.
    for (int round = 0; round < 3; ++round) {
        endLateWork();
        const std::vector<const Kv::CommandBase*> leftOpen = openCommands();
        cancelOpenMessages(m_parts->failures);
        settle();
        if (!documentsLeftToClose() && !startedSince(leftOpen))
            break;
    }
    // The windows were left before: a design that was shown since, one opened and kept open or one
    // whose window was brought forward, would still run once the end returns. The primary window is
    // named active all the same.
    if (!runningDesigns().empty())
        leaveEveryWindow(openCommands());
    else
        namePrimaryWindowActive();
}

void Host::leaveEveryWindow(const std::vector<const Kv::CommandBase*>& leftOpen)
{
    // A design that a listener kept open is still shown, and what the listeners of its leaving
    // throw does not stop the end. What they throw is said once, as what a window's leaving throws is.
    const auto tried = [this](const std::wstring& step, const std::function<void()>& run) {
        std::vector<std::wstring> failure;
        if (!guarded(failure, step, run) && m_parts->primaryThrown.insert(failure.front()).second)
            m_parts->failures.push_back(failure.front());
    };
    tried(L"bringing the primary window forward", [this] { switchWindow(0); });
    tried(L"deactivating the primary window", [] {
        if (Kv::SessionMgr* window = primaryWindow())
            window->deactivate();
    });
    leaveTheWindows(leftOpen);
    // A switch that threw may also have left another window the active one. The windows are left
    // by now, unless listeners kept bringing them forward past the bound.
    namePrimaryWindowActive();
}

bool Host::documentsLeftToClose() const
{
    auto& documents = Kr::DocumentMgr::get();
    for (std::size_t i = 0; i < documents.documents(); ++i)
        if (!m_parts->keptOpen.holds(documents.document(i)))
            return true;
    return false;
}

void Host::leaveTheWindows(std::vector<const Kv::CommandBase*> leftOpen)
{
    // A listener that threw on the way stopped the switch or the deactivation where it was: the
    // window being left, or the primary window, may still run its design's commands. The end
    // leaves what they still show, as a switch leaves a window; a window left already is untouched.
    // A listener of that leaving may bring yet another window forward, which resumes its design,
    // even the one being left, show a design again in any window, close a window whose design it
    // brought forward, open a design, which the closing of the documents has passed, start a
    // command, or throw, which stops the leaving of that window where it was: each is left again,
    // or closed or cancelled, in another round, until no design runs. Listeners that keep doing so
    // are stopped at the bound of switches, as are those that throw the same at each leaving.
    Kv::SwitchBound rounds(L"Window switches asked by listeners as the host leaves its windows");
    const Kv::SwitchBound::Call counted(rounds);
    // What a window's leaving throws is said once, however often the end leaves the windows.
    Parts& parts = *m_parts;
    const auto tried = [&parts](int index, const std::function<void()>& leaving) {
        std::vector<std::wstring> failure;
        if (!guarded(failure, L"leaving the windows", leaving)
            && parts.windowsThrown[index].insert(failure.front()).second)
            parts.failures.push_back(failure.front());
    };
    const auto leave = [&tried](int index) {
        if (Kv::SessionMgr* window = Kv::SessionMgr::get(index, false))
            tried(index, [window] { window->leaveShownSessions(); });
    };
    // Leaves the design as its window would, wherever it is shown.
    const auto leaveAlone = [&tried](Kv::AssetSession* session) {
        // A listener that throws out of the environment's leaving leaves the commands suspended all
        // the same, as a window's leaving does; the first throw goes on once both are done.
        tried(windowOf(*session), [session] {
            const Kv::Lifetime::Call kept(*session);
            Kr::FirstThrow thrown;
            if (auto* state = session->activeEnvironmentState())
                thrown.run([state] { state->deactivate(); });
            if (auto* stack = kept.lives() ? session->commandManager() : nullptr)
                thrown.run([stack] { stack->suspend(); });
            thrown.rethrow();
        });
    };
    // A design that runs in another window is left by its window, and one that no window shows, its
    // window closed under it, as its window would leave it.
    const auto leaveDesign = [&leave, &leaveAlone](Kv::AssetSession* session) {
        const int index = windowOf(*session);
        const Kv::SessionMgr* window = Kv::SessionMgr::get(index, false);
        if (window && window->activeAssetSession() == session)
            return leave(index);
        leaveAlone(session);
    };
    bool settled = false;
    while (!settled && rounds.admits()) {
        const int active = Kv::SessionMgr::activeSessionMgrIndex();
        leave(active);
        if (active != 0)
            leave(0);
        // What a listener of those leavings brought forward or showed again in any other window; each
        // such leaving counts toward the bound as a round does.
        Kv::Lifetime::Walk<Kv::AssetSession> designs;
        for (Kv::AssetSession* session : runningDesigns())
            designs.keep(session);
        designs.tell([&leaveDesign, &rounds](Kv::AssetSession* session) {
            if (runs(*session) && rounds.admits())
                leaveDesign(session);
        });
        settled = runningDesigns().empty();
        if (documentsLeftToClose() || startedSince(leftOpen)) {
            endLateWork();
            leftOpen = openCommands();
            settled = false;
        }
    }
    if (settled)
        return;
    // Past the bound the listeners' switches are no longer followed, nor made: no window comes
    // forward for them until this leaving is done, through the host or through the windows
    // themselves, so that the leavings below resume nothing.
    // Each window of a design that is still activated is deactivated, once, so that a window brought
    // forward afterwards resumes nothing: the window of a design left already too, which a listener
    // of a later leaving would otherwise bring forward running again. What the listeners open or
    // start meanwhile is closed or cancelled; and a design that runs even so, shown again as its
    // window was deactivated or shown in no window, is left as its window would leave it, once.
    const Kr::RaisedFlag pastTheBound(m_parts->pastTheBound);
    const Kv::WindowActivationsHeld held;
    std::set<int> deactivated;
    const auto windowStillActivated = [&deactivated]() -> Kv::SessionMgr* {
        std::vector<Kv::AssetSession*> designs;
        Kv::SessionMgr::assetSessions(designs);
        for (const Kv::AssetSession* session : designs) {
            const int index = windowOf(*session);
            if (deactivated.count(index))
                continue;
            Kv::SessionMgr* window = Kv::SessionMgr::get(index, false);
            if (window && window->active()) {
                deactivated.insert(index);
                return window;
            }
        }
        return nullptr;
    };
    while (Kv::SessionMgr* window = windowStillActivated())
        tried(window->wndIndex(), [window] { window->deactivate(); });
    if (documentsLeftToClose() || startedSince(leftOpen))
        endLateWork();
    Kv::Lifetime::Walk<Kv::AssetSession> designs;
    for (Kv::AssetSession* session : runningDesigns())
        designs.keep(session);
    designs.tell([&leaveAlone](Kv::AssetSession* session) {
        if (runs(*session))
            leaveAlone(session);
    });
}

std::vector<std::wstring> Host::close()
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    // A listener that closes the host while it closes leaves the close under way to finish. A close
    // that a throw cut short may be asked again.
    if (!m_parts || m_closing)
        return {};
    m_closing = true;
    struct UnderWay {
        bool& closing;
        ~UnderWay() { closing = false; }
    } const underWay{m_closing};
    auto closes = std::make_unique<Kv::SwitchBound::Call>(m_parts->closes);
    m_parts->closesBeforeTheBound = Kr::DocumentMgr::get().documents();
    closeDocuments();
    // Commands that run without a document end with the manager that the host began, before the
    // add-ins whose code they are go; what their ends opened is closed again.
    guarded(m_parts->failures, L"ending the commands without a document", [] { Kv::CommandMgr::get()->end(); });
    settle();
    endLateWork();

    // What a listener starts from here on is cancelled too; what stayed open is not asked again.
    leaveEveryWindow(openCommands());
    Kv::SessionMgr::shutdown();
    settle();
    endLateWorkAndMessages();
    // The wrappers of a document that a listener kept open may be of an add-in's classes. A wrapper's
    // goodbye may open a design or start a command, which no add-in's end may come after to close.
    m_parts->catalogs.releaseAll();
    settle();
    endLateWorkAndMessages();

    std::vector<std::wstring> failures = std::move(m_parts->failures);
    m_parts->failures.clear();
    for (auto added = m_parts->addIns.rbegin(); added != m_parts->addIns.rend(); ++added)
        if (std::wstring failure = m_parts->end(*added, *this, true); !failure.empty())
            failures.push_back(std::move(failure));
    m_parts->addIns.clear();
    failures.insert(failures.end(), m_parts->failures.begin(), m_parts->failures.end());

    Pw::DataCatalog* root = Pw::DataRegistry::get()->primaryRootData();
    root->variableCleared("applicationState");
    root->removeItem(&m_parts->applicationState);
    Kv::AnalyticsMgr::get().terminate();
    m_parts->addIn->terminate();
    Kr::Application::get()->initComplete(false);
    // Every document open by now was left by this end, whoever opened it: one that a listener kept
    // open, and one that the end's last work opened once the documents were closed.
    m_documentsLeftOpen = Kr::DocumentMgr::get().documents() != 0;
    closes.reset();
    m_parts.reset();
    aHostClosed = true;
    // The log's file stays open: what is said once the host has closed (by an add-in whose
    // initialize closed it, by the work left after a close under a call, by a library as the
    // process ends) reaches it as what was said before. A later host of the process opens it anew.
    // Only what this host's run loaded is its to answer for: a library that an earlier host of the
    // process left is not.
    m_librariesLeftLoaded = m_librariesBefore.anyLoadedSince();
    return failures;
}

std::wstring Host::addAddIn(Kr::IAddIn* addIn)
{
    return addAddIn(addIn, nullptr, addIn->toString());
}

std::wstring Host::addAddIn(Kr::IAddIn* addIn, void* library, const std::wstring& name)
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    // The end terminates the add-ins it has, in order: one given meanwhile, or after, would never be.
    if (m_closing || !m_parts) {
        if (library)
            Kr::OS::platformCloseLibrary(library);
        return m_parts ? L"the host is closing" : L"the host has closed";
    }
    // The same add-in given again, by another path or through a link, keeps its first place: it
    // is initialised and terminated once, in its first place's order. The loader counted the
    // library opened again.
    if (std::any_of(m_parts->addIns.begin(), m_parts->addIns.end(),
                    [addIn](const AddedAddIn& added) { return added.addIn == addIn; })) {
        if (library)
            Kr::OS::platformCloseLibrary(library);
        return {};
    }
    std::unordered_set<const Kv::CommandDefinition*> before;
    for (Kv::CommandDefinition* definition : Kv::CommandDefinitionMgr::get()->commandDefinitions(false))
        before.insert(definition);
    const std::map<std::wstring, std::filesystem::path> definedBefore = definedIds();
    AddedAddIn added{addIn, library, name, registeredPresets()};
    std::wstring refusal;
    try {
        addIn->initialize();
    } catch (...) {
        refusal = thrownText();
    }
    // An initialize that closed the host came before the add-in was among those that the end
    // terminates: it is terminated now, what that throws, and what the initialize threw once it had
    // closed the host, going to the log, and its library, which the framework's end may still reach,
    // stays loaded.
    if (!m_parts) {
        if (!refusal.empty())
            Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Warning, L"initialising the add-in " + name + L" threw: "
                                                                    + refusal + L" after the host closed");
        attempt(L"terminating the add-in " + name, [addIn] { addIn->terminate(); });
        settle();
        return Parts::closedUnder(added, L"the host has closed", L"the host closed as the add-in began");
    }
    // Among the add-ins while the work it left runs: a task that closes the host meanwhile ends it
    // with the others, in its place, and its library after it.
    m_parts->addIns.push_back(added);
    settle();
    if (!m_parts)
        return L"the host has closed";
    if (refusal.empty())
        if (const auto taken = takenId(before, definedBefore))
            refusal = L"its command " + taken->first + L" is already defined by " + wide(taken->second);
    if (refusal.empty())
        return {};
    const auto given = std::find_if(m_parts->addIns.rbegin(), m_parts->addIns.rend(),
                                    [addIn](const AddedAddIn& each) { return each.addIn == addIn; });
    if (given != m_parts->addIns.rend())
        m_parts->addIns.erase(std::next(given).base());
    // What it made is taken back; a failure to do so is not what the caller is told.
    m_parts->end(added, *this, false);
    return refusal;
}

std::wstring Host::loadAddIn(const std::filesystem::path& path)
{
    if (m_closing || !m_parts)
        return m_parts ? L"the host is closing" : L"the host has closed";
    if (path.empty())
        return L"no path was given";
    LibraryFile file(path);
    if (std::wstring refusal = file.refusal(); !refusal.empty())
        return refusal;
    const std::filesystem::path loaderName = file.loaderName();
    if (loaderName.empty())
        return Kr::fromUtf8(std::strerror(errno));
    const std::vector<std::filesystem::path> loadedBefore = Kr::OS::platformLoadedLibraries();
    std::wstring error;
    void* library = nullptr;
    {
        const ThrowingConstructorReport report(path);
        library = Kr::OS::platformOpenLibrary(loaderName, error);
    }
    if (!library) {
        // The loader names the file by the name it was given; the user knows it by the path.
        const std::wstring name = wide(loaderName);
        const std::wstring given = wide(path);
        for (auto at = error.find(name); at != std::wstring::npos; at = error.find(name, at + given.size()))
            error.replace(at, name.size(), given);
        return error;
    }
    // The loader answers a library it holds already when the file is one of them: the framework
    // would be driven a second time as an add-in.
    if (Kr::OS::platformLibraryHolds(library, reinterpret_cast<const void*>(&GetIAddIn))) {
        Kr::OS::platformCloseLibrary(library);
        return L"it is the framework library itself";
    }
    // A second copy of the framework would register everything of it twice in the process.
    if (const std::filesystem::path second = secondFramework(loadedBefore); !second.empty()) {
        Kr::OS::platformCloseLibrary(library);
        return L"it brings a second copy of the framework library into the process (" + wide(second) + L")";
    }
    // A library that was loaded already keeps the name it was first opened under, and its path.
    loadedAddInPaths()[loaderName] = path;
    auto* entry = reinterpret_cast<Kr::GetIAddInFunction>(Kr::OS::platformLibraryOwnSymbol(library, "GetIAddIn"));
    Kr::IAddIn* addIn = nullptr;
    std::wstring thrown;
    try {
        addIn = entry ? entry() : nullptr;
    } catch (...) {
        thrown = thrownText();
    }
    if (!addIn) {
        Kr::OS::platformCloseLibrary(library);
        return !thrown.empty() ? thrown
             : entry           ? L"its entry GetIAddIn answers no add-in"
                               : L"it exports no entry GetIAddIn of its own";
    }
    return addAddIn(addIn, library, wide(path));
}

Kr::Document* Host::openDocument(const std::wstring& name)
{
    Kr::FirstThrow thrown;
    Kr::Document* document = openDocument(name, thrown);
    thrown.rethrow();
    return document;
}

Kr::Document* Host::openDocument(const std::wstring& name, Kr::FirstThrow& thrown)
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    // The closed host opens nothing: a document opened now would outlive it, shown and running in
    // a window that its end had left, and would never be closed.
    if (!m_parts)
        return nullptr;
    Kr::Document* document = Kr::DocumentMgr::get().createDocument(name);
    // Null when a listener closed it while its creation was announced.
    if (!document) {
        settle();
        return nullptr;
    }
    // A listener of each step may close the document, or the host, which writes nothing more into a
    // design that a listener kept open.
    const WatchedDocument watched(document);
    const auto gone = [&] {
        if (watched.open() && m_parts)
            return false;
        settle();
        return true;
    };
    if (gone())
        return nullptr;
    Kr::Asset* design = document->createAsset(L"Design", kAssetType);
    if (gone())
        return nullptr;
    design->adapter(std::make_unique<DesignAdapter>());
    settle();
    if (gone())
        return nullptr;
    makeCurrent(document, thrown);
    return gone() ? nullptr : document;
}

Kr::Document* Host::openSampleDesign(const std::wstring& name)
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    // A listener's throw as the design is made current leaves it open there: the sample is made
    // whole before the throw goes on.
    Kr::FirstThrow thrown;
    Kr::Document* document = openDocument(name, thrown);
    if (!document) {
        thrown.rethrow();
        return nullptr;
    }
    // A listener of the plate's coming or of its values may close the design, or the host, which
    // writes nothing more into it; one that throws out of a value keeps the others from nothing.
    const WatchedDocument watched(document);
    const auto open = [&] { return watched.open() && m_parts; };
    // Built in the document's session transaction: the sample is where the user starts, not a step
    // to undo.
    Kr::StrongRef<Kr::Entity> plate;
    thrown.run([&] { plate = document->activeAsset()->createEntity(Kr::EntityMetaType::find(plateType())); });
    const std::pair<const char*, Kr::EntityValue> values[] = {{"name", std::wstring(L"Base")}, {"thickness", 5.0}};
    for (const auto& entry : values)
        if (plate && open())
            thrown.run([&] { plate->setValue(entry.first, entry.second); });
    settle();
    thrown.rethrow();
    return open() ? document : nullptr;
}

bool Host::closeDocument(Kr::Document* document)
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    auto& documents = Kr::DocumentMgr::get();
    if (!documents.isValid(document))
        return false;
    // Only the sessions that this close marks are given back when it does not happen: a listener
    // that closes the document again while it closes is refused, and the close under way goes on.
    std::vector<const Kr::Asset*> marked;
    for (const auto& asset : document->assets())
        if (Kv::AssetSession* session = Kv::SessionMgr::assetSession(asset.get()); session && !session->isClosing()) {
            session->setClosing(true);
            marked.push_back(asset.get());
        }
    // A listener that throws out of the close keeps the rest of this call from nothing, and the
    // first throw goes on once it is done. Whether the document closed is told by the document
    // itself then, where what went with it (a design's adapter, say) may have opened another one at
    // its address since.
    const WatchedDocument watched(document);
    Kr::FirstThrow thrown;
    bool closed = false;
    try {
        closed = documents.closeDocument(document);
    } catch (...) {
        thrown.keepCurrent();
        closed = !watched.open();
    }
    if (!closed)
        for (const auto& asset : document->assets())
            if (Kv::AssetSession* session = Kv::SessionMgr::assetSession(asset.get());
                session && std::find(marked.begin(), marked.end(), asset.get()) != marked.end())
                session->setClosing(false);
    settle();
    // A close of the host meanwhile has left the designs it kept open: none is made current again.
    // The window shows the next open design, as the application's tabs would. A listener that
    // throws out of the switch to its window keeps it from nothing: the throw goes on once it is
    // shown. A listener of a design tried that shows another one in the window instead ends the
    // search there, the window showing a design, as does one that brings forward another window
    // showing one.
    if (m_parts && closed && !activeSession()) {
        // Each open one is tried once, the last opened first, whatever a listener closes or opens on
        // the way.
        std::vector<WatchedDocument> open;
        for (std::size_t i = 0; i < documents.documents(); ++i)
            open.emplace_back(documents.document(i));
        // The window is known by its place: one that a listener makes there in place of it is the
        // window too.
        const int window = Kv::SessionMgr::activeSessionMgrIndex();
        // The showing brings the design's own window forward itself, where a listener's throw may
        // leave the design that window showed: that window ends the search only where a listener
        // closed the design tried once it was shown there in place of that one, which leaves the
        // window showing what a listener showed since. A listener may close a window without making
        // it again.
        const auto aListenerShowedOne = [window](int home, bool closedWhereShown) {
            const auto shows = [](int index) {
                const Kv::SessionMgr* manager = Kv::SessionMgr::get(index, false);
                return manager && manager->currentAssetSession();
            };
            const int active = Kv::SessionMgr::activeSessionMgrIndex();
            return shows(window) || ((active != home || closedWhereShown) && shows(active));
        };
        for (auto next = open.rbegin(); next != open.rend(); ++next) {
            // One closed before its turn, or that may not be shown, tells no listener: it is passed.
            const Kv::AssetSession* session = sessionToShow(next->get());
            if (!session)
                continue;
            const int home = windowOf(*session);
            bool asked = false;
            if (makeCurrent(next->get(), thrown, &asked) || aListenerShowedOne(home, asked && !next->open()))
                break;
        }
    }
    thrown.rethrow();
    return closed;
}

bool Host::setCurrent(Kr::Document* document)
{
    Kr::FirstThrow thrown;
    const bool current = makeCurrent(document, thrown);
    thrown.rethrow();
    return current;
}

bool Host::makeCurrent(Kr::Document* document, Kr::FirstThrow& thrown, bool* asked)
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    // Once the host has closed, a design kept open is shown nowhere.
    Kv::AssetSession* session = m_parts ? sessionToShow(document) : nullptr;
    if (!session)
        return false;
    // A session is shown in one window only: made current in a second one as well, it would stay
    // inactive there while its commands ran, and leaving it would not suspend them. A listener of
    // that window switch may close the document.
    // Asked for by a listener of a switch under way, the switch to its window waits for that one to
    // finish: the session is made current in its own window all the same.
    const Kv::Lifetime::Call kept(*session);
    const int home = session->workspaceIndex();
    if (home >= 0 && home != Kv::SessionMgr::activeSessionMgrIndex())
        thrown.run([this, home] { switchWindow(home); });
    // The switch's drain may have closed the host, which shows the design nowhere: showing it now
    // would run its commands on the closed host.
    if (!kept.lives() || !m_parts)
        return false;
    // A companion of the window's manager, made for it, may delete it again: the work it left is
    // drained all the same.
    Kv::SessionMgr* window = Kv::SessionMgr::get(home >= 0 ? home : -1, true);
    if (!window) {
        settle();
        return false;
    }
    const Kv::Lifetime::Call keptWindow(*window);
    // What the window shows past a listener's throw out of the showing is the window's to say; the
    // rest is made by what it shows, and the throw goes on once the work left has run. A window that
    // the listener closed still names what it showed, but activates and leaves nothing more, and the
    // answer reads whether it stands; one that stands names no session that went.
    bool current = false;
    if (asked)
        *asked = true;
    try {
        current = window->currentAssetSession(session);
    } catch (...) {
        thrown.keepCurrent();
        current = window->currentAssetSession() == session;
    }
    // A window activated while it showed nothing stays inactive until it has a session to show. A
    // listener's throw out of that activation is kept as one out of the showing is.
    if (current && !window->active())
        thrown.run([window] { window->activate(); });
    // Its window may not be the active one yet: the switch to it waits for one under way, which a
    // later switch may overtake; nor may it be any more, a listener of the showing having brought
    // another forward, also where the session names no window and was shown in the one active then.
    // Shown, the session is left meanwhile, so that no commands run but those of the active window,
    // and the switch that comes to its window resumes them. What a listener of its showing or of its
    // leaving shows in the window instead, the session made current or not, is left with it, as a
    // window switch leaves it. The window is known by its place: one that a listener made there in
    // place of it, showing the session or another, is left too. A listener's throw out of that
    // leaving is kept as one out of the showing is.
    if (Kv::SessionMgr* shownIn = Kv::SessionMgr::get(window->wndIndex(), false);
        shownIn && shownIn->wndIndex() != Kv::SessionMgr::activeSessionMgrIndex())
        thrown.run([shownIn] { shownIn->leaveShownSessions(); });
    // A listener of its activation or of its leaving may have closed the document on the way, or
    // the window, which then shows it nowhere, or shown another design there in its place, and so may
    // the work they left: that is drained whether it came or not, and the answer is what the window
    // shows then.
    settle();
    return current && keptWindow.lives() && window->currentAssetSession() == session && m_parts;
}

void Host::switchWindow(int index)
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    // The closed host brings no window forward: its end named the primary window active, where a
    // later host of the process starts. Nor does an end that has stopped following its listeners.
    if (!m_parts || m_parts->pastTheBound)
        return;
    // What a listener throws out of the switch goes on once the work it left has run.
    Kr::FirstThrow thrown;
    thrown.run([index] { Kv::SessionMgr::activate(index); });
    settle();
    thrown.rethrow();
}

Kv::AssetSession* Host::activeSession() const
{
    Kv::SessionMgr* window = Kv::SessionMgr::get(-1, false);
    return window ? window->activeAssetSession() : nullptr;
}

Kv::CommandMgr* Host::commandManager() const
{
    Kv::AssetSession* session = activeSession();
    return session ? session->commandManager() : nullptr;
}

/// The work queued before a line that answers for its own work alone, while that line runs: the
/// earlier work's, whose drain would have run it. A task or a delayed event of it that throws is
/// handed over by the task lists or the delayed events, which tell it by when it was queued. A
/// queued call tells nothing of when it was posted: a mark posted as the line begins, after those
/// of the same priority posted before it, is delivered after them, so that a call which throws
/// while the mark is still to come is one of them. Timers are not ordered against posted calls,
/// and stay the work of the drain that meets them. Made on the stack of the line's run, inside
/// those of the lines around it.
class Host::EarlierWork {
public:
    /// Answers the throw being handled with TAKE. Innermost while it lives.
    EarlierWork(EarlierWork*& innermost, std::function<void()> take)
        : m_take(std::move(take))
        , m_tasks([this] { m_take(); })
        , m_innermost(innermost)
        , m_outer(std::exchange(innermost, this))
    {
        QMetaObject::invokeMethod(
            &m_mark, [this] { m_callsPending = false; }, Qt::QueuedConnection);
    }
    ~EarlierWork() { m_innermost = m_outer; }
    EarlierWork(const EarlierWork&) = delete;
    EarlierWork& operator=(const EarlierWork&) = delete;

    /// Hands the throw being handled, of a queued call just delivered, to the outermost one living
    /// whose mark is still to come, as the call was posted before its line; false when there is none.
    static bool took(const EarlierWork* innermost)
    {
        const EarlierWork* owner = nullptr;
        for (const EarlierWork* each = innermost; each; each = each->m_outer)
            if (each->m_callsPending)
                owner = each;
        if (!owner)
            return false;
        owner->m_take();
        return true;
    }

private:
    const std::function<void()> m_take;
    const Kr::ThrowsOfEarlierTasks m_tasks;
    EarlierWork*& m_innermost;
    EarlierWork* const m_outer;
    bool m_callsPending = true;
    /// The receiver of the mark, which goes with it unread when the line ends first.
    QObject m_mark;
};

Kr::TextCommandResult Host::run(std::wstring_view line, bool* recorded)
{
    // The closed host runs nothing more: a command that the line started would stay on a manager
    // that its end ended, and would never be ended.
    if (!m_parts) {
        const std::wstring reason = L"the host has closed";
        Kr::Status status;
        status.addError(reason);
        return Kr::TextCommandResult(1, reason, std::move(status));
    }
    Kr::TextCommandMgr::Options options;
    options.echo = false;
    bool ranRecorded = false;
    options.recorded = &ranRecorded;
    // A call of the host that the line's command makes drains the work the line left so far: what
    // that work throws there fails the line, as it does in the drain after it.
    std::vector<std::wstring> thrown;
    // A line run by the work of another line or of a drain, or by a listener inside another call of
    // the host, answers for its own work alone: what a task queued before it throws, where its
    // command runs the task lists or in its own drain or that of a call of the host that its command
    // makes, and what a call or a delayed event queued before it throws in those drains, is the
    // earlier work's, said where the drain of that work or that call says it, and the line keeps its
    // command's own answer.
    // What was queued before is said as the drain that answers into OUTER says it, while the host is
    // open and not closing, and as a drain of the host's own calls says it otherwise.
    const auto sayAsDrainedInto = [this](Answering outer) {
        return [this, outer] {
            const bool answered = outer.thrown && m_parts && !m_closing;
            sayLeftThrown(answered ? outer.thrown : nullptr, answered ? *outer.step : kTasksLeft, thrownText());
        };
    };
    std::optional<EarlierWork> earlier;
    if (m_answering.thrown || m_inACall)
        earlier.emplace(m_earlierWork, sayAsDrainedInto(m_answering));
    Kr::TextCommandResult result;
    answerInto(thrown, kLineLeft, [&] {
        // Any other line answers for what was queued before it, as its drain meets it. A task of that
        // work that throws where the line's command runs the task lists, once the command has
        // started, says nothing of the start: it fails the line as it would in the line's drain,
        // and the command keeps its answer.
        std::optional<Kr::ThrowsOfEarlierTasks> earlierTasks;
        if (!earlier)
            earlierTasks.emplace(sayAsDrainedInto(m_answering));
        result = Kr::TextCommandMgr::get().executeCommand(line, options);
    });
    // The work the line left is the line's, as its command's is: where it begins a new script or
    // clears the lines, the line handed over before is none of those kept, unless that work wrote
    // lines since, which stand for what the line did, or the line is held back by a line still to
    // come, which stands for it among the lines kept once it is written, or by a guard that silences
    // it whatever the script.
    Kr::ScriptMark kept;
    kept.set(true);
    const auto answerRecorded = [recorded, ranRecorded, &kept] {
        if (recorded && ranRecorded
            && (kept.holds() || Kr::TranscriptMgr::get().lineCount() > 0
                || Kr::TranscriptTrigger::linesMadeNowStandWithoutTheirOwn()))
            *recorded = true;
    };
    // A line that closed the host has nobody but the log to hear what its work throws from then on;
    // while the host closes, its close answers it. A task that the line left stands for the line, as
    // a listener it told does: what it throws fails the line with its reason, counted with what the
    // same work threw while the command ran.
    if (!m_parts || m_closing)
        settle();
    else
        drainInto(&thrown, kLineLeft);
    answerRecorded();
    if (thrown.empty())
        return result;
    std::wstring reason = result.succeeded() ? thrown.front() : result.message() + L"; " + thrown.front();
    Kr::Status status;
    status.addError(reason);
    return Kr::TextCommandResult(result.succeeded() ? 1 : result.exitCode(), std::move(reason), std::move(status));
}

void Host::cancelRunningCommand()
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    // Once the host has closed, no command is left to end.
    if (!m_parts)
        return;
    // A listener of the first command's end may close the host, and the global manager's command
    // with it.
    for (Kv::CommandMgr* manager : {commandManager(), Kv::CommandMgr::get()})
        if (m_parts && manager && isOpen(*manager, manager->activeCommand())) {
            Kv::CommandBase* command = manager->activeCommand();
            attempt(L"cancelling " + named(command), [command] { command->destroy(Kv::CommandBase::eCancelled); });
        }
    settle();
}

std::vector<std::wstring> Host::cancelOpenCommands()
{
    std::vector<std::wstring> ended;
    for (CancelledCommand& command : askOpenCommandsToCancel())
        if (!command.stayedOpen)
            ended.push_back(std::move(command.id));
    return ended;
}

std::vector<CancelledCommand> Host::askOpenCommandsToCancel()
{
    const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
    std::vector<CancelledCommand> cancelled;
    if (!m_parts)
        return cancelled;
    m_parts->forgetWhatWent();
    // A listener of a command's end may close any design, its own among them, and its manager
    // goes with it: each design is kept across the walk, skipped once it went, and its stack is
    // left as soon as it goes. A listener or a task may close the host: the walk stops with it.
    const auto cancelStack = [this, &cancelled](Kv::CommandMgr& manager, const Kv::AssetSession* design) {
        // Each end resumes the command below; a stack holds only so many.
        for (std::size_t ended = 0, most = manager.commandStack().size(); ended < most && m_parts; ++ended) {
            Kv::CommandBase* top = manager.activeCommand();
            if (!isOpen(manager, top) || m_parts->stayedOpen.count(top))
                return;
            cancelled.push_back({top->commandDefinition() ? top->commandDefinition()->id() : std::wstring()});
            // Kept across its cancel and the work it leaves, so that a command started meanwhile,
            // which may come where a freed one was, is never taken for it.
            auto kept = std::make_unique<Kv::Lifetime::MaybeCall>(top);
            attempt(L"cancelling " + named(top), [top] { top->destroy(Kv::CommandBase::eCancelled); });
            settle();
            if (!m_parts || (design && design->destroyed()))
                return;
            if (kept->destroyed())
                continue;
            // A command that stays on the stack, refusing to go or throwing as it is cancelled, is
            // not asked again, as a document whose close threw is not.
            if (manager.activeCommand() == top && isOpen(manager, top)) {
                m_parts->stayedOpen.emplace(top, std::move(kept));
                cancelled.back().stayedOpen = true;
                return;
            }
        }
    };
    Kv::Lifetime::Walk<Kv::AssetSession> designs;
    for (Kv::CommandMgr* manager : commandManagers())
        designs.keep(manager->assetSession());
    designs.tell([this, &cancelStack](Kv::AssetSession* design) {
        if (Kv::CommandMgr* manager = m_parts ? design->commandManager() : nullptr)
            cancelStack(*manager, design);
    });
    if (m_parts)
        cancelStack(*Kv::CommandMgr::get(), nullptr);
    return cancelled;
}

void Host::drain()
{
    // Asked for once the host has closed, the drain has its caller alone to hear a throw.
    if (!m_parts) {
        QCoreApplication::processEvents();
        Kr::Application::get()->runUntilIdle();
        return;
    }
    settle();
}

void Host::settle()
{
    drainInto(nullptr, kTasksLeft);
}

std::vector<std::wstring> Host::runTasksLeft()
{
    std::vector<std::wstring> thrown;
    if (m_closing || !m_parts)
        drain();
    else
        drainInto(&thrown, kLineLeft);
    return thrown;
}

void Host::drainInto(std::vector<std::wstring>* answered, const std::wstring& step)
{
    // Nothing else would run the work left after a throw: what a queued call or a task throws is
    // said as a listener's throw is, the task is gone with it, and the rest still run. Work that
    // keeps leaving work that throws is followed so far. Client code may close the host, before
    // the drain or during it: the work left still runs, as it does when nothing throws, and what is
    // thrown after the close has only the log to hear it, unless the caller takes it.
    // A call of the host made by the work that a line left, drained for the line's answer, drains the
    // rest of that work, which stands for the line there too: what it throws fails the line, unless
    // the host has begun to close, whose own failures its close answers.
    if (!answered && m_parts && !m_closing && m_answering.thrown)
        return drainInto(m_answering.thrown, *m_answering.step);
    const auto drainAll = [&] {
        const Kr::RaisedFlag inACall(m_inACall, Kr::RaisedFlag::OnExit::Restore);
        constexpr int throwsFollowed = 100;
        for (int each = 0; each < throwsFollowed; ++each)
            try {
                QCoreApplication::processEvents();
                Kr::Application::get()->runUntilIdle();
                return;
            } catch (...) {
                // A call posted before a line under way is the earlier work's, as a task is. The tasks
                // run once the events were delivered, the marks of the lines under way among them.
                if (!EarlierWork::took(m_earlierWork))
                    sayLeftThrown(answered, step, thrownText());
            }
    };
    if (answered)
        answerInto(*answered, step, drainAll);
    else
        drainAll();
}

void Host::sayLeftThrown(std::vector<std::wstring>* answered, const std::wstring& step, const std::wstring& what)
{
    if (answered)
        sayThrown(*answered, step, what);
    else if (m_parts)
        sayThrown(m_parts->failures, step, what);
    else
        Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Warning, step + L" threw after the host closed: " + what);
}

void Host::answerInto(std::vector<std::wstring>& thrown, const std::wstring& step, const std::function<void()>& run)
{
    struct Restored {
        Answering& answering;
        const Answering outer;
        ~Restored() { answering = outer; }
    } const restored{m_answering, std::exchange(m_answering, Answering{&thrown, &step})};
    run();
}

bool Host::attempt(const std::wstring& step, const std::function<void()>& run)
{
    std::vector<std::wstring> failure;
    const bool ran = guarded(failure, step, run);
    if (!failure.empty()) {
        if (m_parts)
            m_parts->failures.push_back(failure.front());
        else
            Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Warning, failure.front() + L" after the host closed");
    }
    return ran;
}

namespace {

/// The listing of the document, each line handed to LINE in UTF-8 without its line break.
template <class Line>
void listDesign(const Kr::Document* document, Line&& line)
{
    std::string text = "Design " + Kr::toUtf8(document->displayName()) + ":";
    line(std::string_view(text));
    bool empty = true;
    // One text for every line, written straight from each entity.
    for (const auto& asset : document->assets()) {
        // Made once: the list is a copy.
        for (const Kr::Entity* entity : asset->entities()) {
            text.assign("  ");
            Kr::DesignSnapshot::appendLine(text, *asset, *entity);
            line(std::string_view(text));
            empty = false;
        }
    }
    if (empty)
        line(std::string_view("  (empty)"));

    line(std::string_view("Undo:"));
    const auto steps = document->transactionMgr()->sessionTransaction()->steps();
    if (steps.empty())
        line(std::string_view("  (none)"));
    for (const auto& [step, undone] : steps) {
        text.assign("  ");
        text += Kr::toUtf8(step->userName());
        if (undone)
            text += " (undone)";
        line(std::string_view(text));
    }
}

} // namespace

void Host::describe(const Kr::Document* document, const std::function<void(std::wstring_view)>& line)
{
    std::wstring wide;
    listDesign(document, [&](std::string_view text) {
        wide = Kr::fromUtf8(text);
        line(wide);
    });
}

void Host::describeUtf8(const Kr::Document* document, const std::function<void(std::string_view)>& write)
{
    // Pieces of about this size: few writes, and never a copy of the whole design.
    constexpr std::size_t piece = 64 * 1024;
    std::string text;
    text.reserve(piece + 1024);
    listDesign(document, [&](std::string_view line) {
        text += line;
        text += '\n';
        if (text.size() >= piece) {
            write(text);
            text.clear();
        }
    });
    if (!text.empty())
        write(text);
}

std::wstring Host::describe(const Kr::Document* document)
{
    std::wstring text;
    describe(document, [&text](std::wstring_view line) {
        text += line;
        text += L'\n';
    });
    return text;
}

} // namespace KvHost
