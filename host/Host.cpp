#include "Host.h"

#include "Analytics/AnalyticsMgr.h"
#include "HostCommands.h"
#include "InputReplayCommands.h"

#include "AddIn/KvClientAddIn.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Application/ApplicationState.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/AppLog.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Object.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Transactions/Transaction.h"
#include "Replication/DataCatalog.h"
#include "Scene/SceneAssetAdapter.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>
#include <vector>

namespace KvHost {

namespace {

const char* const kAssetType = "TalvexAssetType";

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

/// The documents closed while it lives, known by address only: a listener of a new document's
/// sessions may close it again before the host has opened it.
class ClosedDocuments final : private Kr::DocumentEventSite {
public:
    ClosedDocuments() { Kr::DocumentEventSource::get().subscribe(this, {}, true); }
    ~ClosedDocuments() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
    ClosedDocuments(const ClosedDocuments&) = delete;
    ClosedDocuments& operator=(const ClosedDocuments&) = delete;

    bool holds(const Kr::Document* document) const
    {
        return std::find(m_closed.begin(), m_closed.end(), document) != m_closed.end();
    }

private:
    void documentClosed(Kr::DocumentEvent* event) override { m_closed.push_back(event->document()); }

    std::vector<const Kr::Document*> m_closed;
};

/// An add-in that the host drives, and the library it came from, if any, which is closed after it.
struct AddedAddIn {
    Kr::IAddIn* addIn = nullptr;
    void* library = nullptr;
};

} // namespace

struct Host::Parts {
    std::unique_ptr<QCoreApplication> qt = ensureQtApplication();
    Kr::IAddIn* addIn = GetIAddIn();
    // The application state lives in the replicated data, where the busy context finds it.
    Kv::ApplicationState applicationState;
    HostCommands commands;
    InputReplayCommands inputReplay;
    std::vector<AddedAddIn> addIns;
};

Host::Host()
{
    openApplicationLog();
    Kr::OS::platformSetUIThread();
    Kr::AppMgr::setRunningHeadlessApp(true);
    Kr::Application::get()->name("kvhost");
    m_parts = std::make_unique<Parts>();

    m_parts->addIn->initialize();
    Kv::AnalyticsMgr::get().initialize();
    Pw::DataCatalog* root = Pw::DataRegistry::get()->primaryRootData();
    root->setVariable("applicationState",
                      QVariant(Pw::QObjectDataCategory::get().addObject(root, &m_parts->applicationState)));

    Kv::CommandDefinitionMgr::get()->initialize();
    primaryWindow()->activate();
    // Commands that run without a session go to the global manager, which only the host starts.
    Kv::CommandMgr::get()->begin();
    Kr::Application::get()->initComplete(true);
    drain();
}

Host::~Host()
{
    auto& documents = Kr::DocumentMgr::get();
    while (documents.documents() > 0) {
        const std::size_t before = documents.documents();
        closeDocument(documents.document(documents.documents() - 1));
        // A listener that refuses to let a document go cannot hold the host open.
        if (documents.documents() == before)
            break;
    }
    documents.closeAll();
    drain();

    switchWindow(0);
    primaryWindow()->deactivate();
    Kv::SessionMgr::shutdown();
    drain();

    for (auto added = m_parts->addIns.rbegin(); added != m_parts->addIns.rend(); ++added) {
        added->addIn->terminate();
        drain();
        Kr::OS::platformCloseLibrary(added->library);
    }
    m_parts->addIns.clear();

    Pw::DataCatalog* root = Pw::DataRegistry::get()->primaryRootData();
    root->variableCleared("applicationState");
    root->removeItem(&m_parts->applicationState);
    Kv::AnalyticsMgr::get().terminate();
    m_parts->addIn->terminate();
    Kr::Application::get()->initComplete(false);
    m_parts.reset();
    Kr::AppLogMgr::get().closeFile();
}

void Host::addAddIn(Kr::IAddIn* addIn)
{
    m_parts->addIns.push_back({addIn, nullptr});
    addIn->initialize();
    drain();
}

std::wstring Host::loadAddIn(const std::filesystem::path& path)
{
    std::wstring error;
    void* library = Kr::OS::platformOpenLibrary(path, error);
    if (!library)
        return error;
    auto* entry = reinterpret_cast<Kr::GetIAddInFunction>(Kr::OS::platformLibraryOwnSymbol(library, "GetIAddIn"));
    Kr::IAddIn* addIn = entry ? entry() : nullptr;
    if (!addIn) {
        Kr::OS::platformCloseLibrary(library);
        return entry ? L"its entry GetIAddIn answers no add-in" : L"it exports no entry GetIAddIn of its own";
    }
    addAddIn(addIn);
    m_parts->addIns.back().library = library;
    return {};
}

Kr::Document* Host::openDocument(const std::wstring& name)
{
    const ClosedDocuments closed;
    const auto gone = [&](const Kr::Document* document) {
        if (!closed.holds(document))
            return false;
        drain();
        return true;
    };
    Kr::Document* document = Kr::DocumentMgr::get().createDocument(name);
    if (gone(document))
        return nullptr;
    Kr::Asset* design = document->createAsset(L"Design", kAssetType);
    if (gone(document))
        return nullptr;
    design->adapter(std::make_unique<DesignAdapter>());
    drain();
    if (gone(document))
        return nullptr;
    setCurrent(document);
    drain();
    return gone(document) ? nullptr : document;
}

Kr::Document* Host::openSampleDesign(const std::wstring& name)
{
    Kr::Document* document = openDocument(name);
    if (!document)
        return nullptr;
    // Built in the document's session transaction: the sample is where the user starts, not a step
    // to undo.
    Kr::Asset* asset = document->activeAsset();
    Kr::StrongRef<Kr::Entity> plate = asset->createEntity(Kr::EntityMetaType::find(plateType()));
    plate->setValue("name", std::wstring(L"Base"));
    plate->setValue("thickness", 5.0);
    drain();
    return document;
}

bool Host::closeDocument(Kr::Document* document)
{
    auto& documents = Kr::DocumentMgr::get();
    if (!documents.isValid(document))
        return false;
    for (const auto& asset : document->assets())
        if (Kv::AssetSession* session = Kv::SessionMgr::assetSession(asset.get()))
            session->setClosing(true);
    const bool closed = documents.closeDocument(document);
    if (!closed)
        for (const auto& asset : document->assets())
            if (Kv::AssetSession* session = Kv::SessionMgr::assetSession(asset.get()))
                session->setClosing(false);
    drain();
    if (closed && !activeSession()) {
        // The window shows the next open design, as the application's tabs would.
        for (std::size_t i = documents.documents(); i-- > 0;)
            if (setCurrent(documents.document(i)))
                break;
    }
    return closed;
}

bool Host::setCurrent(Kr::Document* document)
{
    // A document that is closing stays out of the window, even for the listeners of its closing.
    if (!Kr::DocumentMgr::get().isValid(document) || document->isClosing() || !document->activeAsset())
        return false;
    Kv::AssetSession* session = Kv::SessionMgr::assetSession(document->activeAsset());
    if (!session || session->isClosing())
        return false;
    // A session is shown in one window only: made current in a second one as well, it would stay
    // inactive there while its commands ran, and leaving it would not suspend them.
    if (const int home = session->workspaceIndex(); home >= 0 && home != Kv::SessionMgr::activeSessionMgrIndex())
        switchWindow(home);
    Kv::SessionMgr* window = Kv::SessionMgr::get(-1, true);
    if (!window->currentAssetSession(session))
        return false;
    // A window activated while it showed nothing stays inactive until it has a session to show.
    if (!window->active())
        window->activate();
    drain();
    return true;
}

void Host::switchWindow(int index)
{
    Kv::SessionMgr::activate(index);
    drain();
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

Kr::TextCommandResult Host::run(std::wstring_view line)
{
    Kr::TextCommandMgr::Options options;
    options.echo = false;
    Kr::TextCommandResult result = Kr::TextCommandMgr::get().executeCommand(line, options);
    drain();
    return result;
}

void Host::cancelRunningCommand()
{
    for (Kv::CommandMgr* manager : {commandManager(), Kv::CommandMgr::get()}) {
        Kv::CommandBase* top = manager ? manager->activeCommand() : nullptr;
        if (top && top->commandDefinition()
            && top->commandDefinition()->id() != Kv::CommandDefinition::selectCommandId())
            top->destroy(Kv::CommandBase::eCancelled);
    }
    drain();
}

void Host::drain()
{
    QCoreApplication::processEvents();
    Kr::Application::get()->runUntilIdle();
}

void Host::describe(const Kr::Document* document, const std::function<void(std::wstring_view)>& line)
{
    line(L"Design " + document->displayName() + L":");
    bool empty = true;
    for (const auto& asset : document->assets())
        for (const Kr::Entity* entity : asset->entities()) {
            // The design's own listing, written one entity at a time.
            Kr::DesignSnapshot one;
            one.items.push_back({asset->name(), entity->id(), entity->metaType()->name(),
                                 entity->parent() ? entity->parent()->id() : 0u, entity->values()});
            std::string written = one.toString();
            if (!written.empty() && written.back() == '\n')
                written.pop_back();
            line(L"  " + Kr::fromUtf8(written));
            empty = false;
        }
    if (empty)
        line(L"  (empty)");

    line(L"Undo:");
    const auto steps = document->transactionMgr()->sessionTransaction()->steps();
    if (steps.empty())
        line(L"  (none)");
    for (const auto& [step, undone] : steps)
        line(L"  " + step->userName() + (undone ? L" (undone)" : L""));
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
