#include "CommandFramework/Commands/CommandContext.h"

#include "CommandFramework/Commands/CommandArgumentText.h"
#include "Foundation/AppLog.h"
#include "Foundation/Status.h"
#include "Foundation/Text/Transcript.h"
#include "Model/Documents/Document.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include <cstring>

namespace Kv {

namespace {

const Kr::UniqueString* wellKnownName(const char* text)
{
    return Kr::UniqueString::find(text, true);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Object-path observer

ObjectPathsObserver::ObjectPathsObserver(CommandContext* context)
    : m_context(context)
{
}

ObjectPathsObserver::~ObjectPathsObserver()
{
    stopObserving();
}

void ObjectPathsObserver::stopObserving()
{
    for (const auto& ref : m_entities)
        if (Kr::Entity* entity = ref.get(); entity && entity->hasEntityObserver(this))
            entity->unsubscribe(this);
    m_entities.clear();
}

void ObjectPathsObserver::observe(const std::vector<Kr::ObjectPath>& paths)
{
    stopObserving();
    for (const auto& path : paths) {
        for (Kr::Object* object : path.stack()) {
            auto* entity = Kr::queryInterface<Kr::Entity>(object);
            if (!entity || entity->hasEntityObserver(this))
                continue;
            entity->subscribe(this);
            m_entities.insert(Kr::PassiveRef<Kr::Entity>(entity));
        }
    }
}

void ObjectPathsObserver::onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact)
{
    if (!entity || !m_entities.count(Kr::PassiveRef<Kr::Entity>(entity.get())))
        return;
    m_context->removePathsThrough(entity.get());
}

// ---------------------------------------------------------------------------------------------
// Context

bool CommandContext::unique_string_lt::operator()(const Kr::UniqueString* a, const Kr::UniqueString* b) const
{
    if (a == b)
        return false;
    if (!a)
        return true;
    if (!b)
        return false;
    return std::strcmp(a->c_str(), b->c_str()) < 0;
}

CommandContext::CommandContext(ECommandAccessPoint accessPoint)
{
    constructorInit();
    m_accessPoint = accessPoint;
}

CommandContext::CommandContext(const CommandContext& other)
{
    constructorInit();
    *this = other;
}

CommandContext& CommandContext::operator=(const CommandContext& other)
{
    if (this == &other)
        return *this;
    m_argumentMap.clear();
    // In the other's order, each goes last: its place is found without a search.
    for (const auto& [name, argument] : other.m_argumentMap)
        m_argumentMap.emplace_hint(m_argumentMap.end(), name, std::unique_ptr<Argument>(new Argument(*argument)));
    m_executeImmediately = other.m_executeImmediately;
    m_postponeToDeferQueue = other.m_postponeToDeferQueue;
    m_runBatchMode = other.m_runBatchMode;
    m_noUI = other.m_noUI;
    m_runAPIMode = other.m_runAPIMode;
    m_stackingCategory = other.m_stackingCategory;
    m_assetSession = other.m_assetSession;
    m_accessPoint = other.m_accessPoint;
    m_executionBehavior = other.m_executionBehavior;
    m_alternateSelectionSetBehavior = other.m_alternateSelectionSetBehavior;
    m_disableScripting = other.m_disableScripting;
    m_objectPaths = other.m_objectPaths;
    updateObjectPathObserver();
    return *this;
}

CommandContext::~CommandContext()
{
    // The observer leaves its entities before the arguments and paths go.
    m_observer.reset();
}

void CommandContext::constructorInit()
{
    m_argumentMap.clear();
    m_executeImmediately = true;
    m_postponeToDeferQueue = true;
    m_runBatchMode = false;
    m_noUI = false;
    m_runAPIMode = false;
    m_stackingCategory = nullptr;
    m_assetSession = nullptr;
    m_accessPoint = eNoAccessPoint;
    m_executionBehavior = eNoExecutionBehavior;
    m_alternateSelectionSetBehavior = eNoAlternateSelectionSetBehavior;
    m_objectPaths.clear();
    m_disableScripting = false;
}

CommandContext CommandContext::activeContext(ECommandAccessPoint accessPoint)
{
    CommandContext context(accessPoint);
    if (SessionMgr* manager = SessionMgr::get(-1, true))
        context.assetSession(manager->activeAssetSession());
    return context;
}

const CommandContext& CommandContext::emptyContext()
{
    static const CommandContext context(eNoAccessPoint);
    return context;
}

std::wstring CommandContext::accessPoint() const
{
    static const wchar_t* const names[] = {
        L"",
        L"BrowserNode",
        L"BrowserContextMenu",
        L"MenuBar",
        L"ShellMenu",
        L"MouseEvent",
        L"HotKey",
        L"CommandDialog",
        L"System",
        L"Dashboard",
        L"Spawned",
        L"Repeat",
        L"SessionDefault",
        L"Testing",
        L"TimelineNode",
        L"TimelineContextMenu",
    };
    if (m_accessPoint < eBrowserNode || m_accessPoint > eTimelineContextMenu)
        return {};
    return names[m_accessPoint];
}

Kr::Asset* CommandContext::asset() const
{
    return m_assetSession ? m_assetSession->editingAsset() : nullptr;
}

Kr::AssetAdapter* CommandContext::assetAdapter() const
{
    Kr::Asset* editing = asset();
    return editing ? editing->adapter() : nullptr;
}

bool CommandContext::isModelingAsset() const
{
    if (!m_assetSession || !m_assetSession->asset())
        return false;
    const Kr::AssetAdapter* adapter = m_assetSession->asset()->adapter();
    return adapter && adapter->isModelingAsset();
}

void CommandContext::executionBehavior(ECommandExecutionBehavior behavior)
{
    m_executionBehavior = behavior;
    if (Kr::TranscriptMgr::get().recording())
        addArgument(executionBehaviorArgumentName(), behavior);
}

CommandContext::ECommandExecutionBehavior CommandContext::executionBehavior() const
{
    // A behaviour that arrived as an argument, from a replayed line, wins over the field.
    const Argument* argument = findArgument(executionBehaviorArgumentName());
    std::int32_t value = 0;
    if (argument && argument->type() == eExecutionBehaviorType && ArgumentText::readInt(argument->text(), value))
        m_executionBehavior = static_cast<ECommandExecutionBehavior>(value);
    return m_executionBehavior;
}

void CommandContext::alternateSelectionSetBehavior(EAlternateSelectionSetBehavior behavior)
{
    m_alternateSelectionSetBehavior = behavior;
    if (Kr::TranscriptMgr::get().recording())
        addArgument(alternateSelectionSetBehaviorArgumentName(), behavior);
}

CommandContext::EAlternateSelectionSetBehavior CommandContext::alternateSelectionSetBehavior()
{
    if (m_alternateSelectionSetBehavior != eNoAlternateSelectionSetBehavior)
        return m_alternateSelectionSetBehavior;
    const Argument* argument = findArgument(alternateSelectionSetBehaviorArgumentName());
    std::int32_t value = 0;
    if (argument && argument->type() == eAlternateSelectionSetBehaviorType
        && ArgumentText::readInt(argument->text(), value))
        m_alternateSelectionSetBehavior = static_cast<EAlternateSelectionSetBehavior>(value);
    return m_alternateSelectionSetBehavior;
}

void CommandContext::alternateSelectionSetObjectPaths(const std::vector<Kr::ObjectPath>& paths)
{
    if (&paths != &m_objectPaths)
        m_objectPaths = paths;
    if (Kr::TranscriptMgr::get().recording())
        addArgument(objectPathArgumentName(), m_objectPaths);
    updateObjectPathObserver();
}

const std::vector<Kr::ObjectPath>& CommandContext::alternateSelectionSetObjectPaths()
{
    if (!m_objectPaths.empty())
        return m_objectPaths;
    const Argument* argument = findArgument(objectPathArgumentName());
    if (argument && argument->type() == eObjectPaths) {
        auto paths = stringToObjectPaths(argument->text(), m_assetSession);
        m_objectPaths.insert(m_objectPaths.end(), paths.begin(), paths.end());
        updateObjectPathObserver();
    }
    return m_objectPaths;
}

void CommandContext::updateObjectPathObserver()
{
    // Most contexts never carry paths; they get no observer.
    if (m_objectPaths.empty()) {
        if (m_observer)
            m_observer->stopObserving();
        return;
    }
    if (!m_observer)
        m_observer = std::make_unique<ObjectPathsObserver>(this);
    m_observer->observe(m_objectPaths);
}

void CommandContext::removePathsThrough(const Kr::Entity* entity)
{
    std::vector<Kr::ObjectPath> kept;
    for (const auto& path : alternateSelectionSetObjectPaths())
        if (!path.contains(entity))
            kept.push_back(path);
    m_objectPaths = std::move(kept);
    if (Kr::TranscriptMgr::get().recording())
        addArgument(objectPathArgumentName(), m_objectPaths);
    updateObjectPathObserver();
}

bool CommandContext::scriptable() const
{
    if (m_executionBehavior & (eBehaviorChained | eBehaviorSpawned))
        return false;
    if (m_accessPoint == eSessionDefault || m_disableScripting)
        return false;
    if (m_accessPoint == eHotKey)
        return !Kr::TranscriptMgr::get().recordKeyEvent();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Well-known argument names

#define KV_ARGUMENT_NAME(FUNCTION, TEXT)                                                                               \
    const Kr::UniqueString* CommandContext::FUNCTION()                                                                 \
    {                                                                                                                  \
        static const Kr::UniqueString* const name = wellKnownName(TEXT);                                               \
        return name;                                                                                                   \
    }

KV_ARGUMENT_NAME(activateAssetNameArgumentName, "activateAssetName")
KV_ARGUMENT_NAME(activateAssetSubTypeArgumentName, "activateSubAssetType")
KV_ARGUMENT_NAME(activateAssetTypeArgumentName, "activateAssetType")
KV_ARGUMENT_NAME(addinNameArgumentName, "AddinName")
KV_ARGUMENT_NAME(alternateSelectionSetBehaviorArgumentName, "AlternateSelectionSetBehavior")
KV_ARGUMENT_NAME(assetSessionArgumentName, "AssetSession")
KV_ARGUMENT_NAME(assetTypeArgumentName, "AssetType")
KV_ARGUMENT_NAME(designExperienceDocumentType, "DesignExperienceDocumentType")
KV_ARGUMENT_NAME(designSubTypeArgumentName, "assetSubType")
KV_ARGUMENT_NAME(documentSessionArgumentClosing, "DocumentSessionClosing")
KV_ARGUMENT_NAME(documentSessionArgumentName, "DocumentSession")
KV_ARGUMENT_NAME(documentStructureType, "documentStructureType")
KV_ARGUMENT_NAME(uuidArgumentName, "Uuid")
KV_ARGUMENT_NAME(executionBehaviorArgumentName, "ExecutingBehavior")
KV_ARGUMENT_NAME(extensionArgumentName, "Extension")
KV_ARGUMENT_NAME(instrumentActiveSessionArgumentName, "InstrumentActiveSession")
KV_ARGUMENT_NAME(lineageArgumentName, "lineage")
KV_ARGUMENT_NAME(markAsCDType, "markAsCDType")
KV_ARGUMENT_NAME(markAsUnidentifiedArgumentName, "markAsUnidentified")
KV_ARGUMENT_NAME(newDocCreationOptions, "NewDocCreationOptions")
KV_ARGUMENT_NAME(objectPathArgumentName, "ObjectPath")
KV_ARGUMENT_NAME(path1ArgumentName, "Path1")
KV_ARGUMENT_NAME(path2ArgumentName, "Path2")
KV_ARGUMENT_NAME(pathArgumentName, "Path")
KV_ARGUMENT_NAME(trackAnalyticsOnlyName, "TrackAnalyticsOnlyName")
KV_ARGUMENT_NAME(waitContentArgumentName, "waitContent")

#undef KV_ARGUMENT_NAME

} // namespace Kv
