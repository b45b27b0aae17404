/*
 * Keeps workflows in a map from internal key to workflow, beside a list of key groups through
 * which a workflow can be found under its other names. A caller's key is resolved to a shared
 * pointer under lock; the work on that workflow, its events and its report then run with no lock
 * held. One spin flag guards the map and another the groups. Where both are needed the map's flag
 * is taken first, and a thread that holds a flag must not call a method that takes it again,
 * because it would spin forever. Loading fills both containers from a JSON file; saving writes
 * them back and empties them, and does nothing until a load has succeeded.
 */
#include "Analytics/WorkflowTrackManager.h"

#include "Analytics/AnalyticsMgr.h"
#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"

#include <algorithm>

namespace Kv::Analytics {

using Kr::Analytics::ExecuteStatus;
using Kr::Analytics::WorkflowEventSource;

const std::wstring WorkflowTrackManager::m_localFileName = L"_analytic-workflows.json";

namespace {

void log(int infoType, const std::wstring& text)
{
    Kr::AppLogMgr::get().appLog(infoType, text);
}

} // namespace

// The language lets one thread build a function-local static while others wait, so concurrent
// first calls still get one tracker, registered once.
WorkflowTrackManager& WorkflowTrackManager::get()
{
    static WorkflowTrackManager tracker;
    return tracker;
}

WorkflowTrackManager::WorkflowTrackManager()
{
    // A static object that is finished inside this constructor is destroyed after the tracker. If
    // this call is what creates the log manager, it therefore outlives the tracker.
    Kr::AppLogMgr::get();
    // Registration comes last, when all members are already built, because calls may arrive
    // through the analytics API as soon as it is done.
    Kr::Analytics::registerWorkflowTracker(this);
}

WorkflowTrackManager::~WorkflowTrackManager()
{
    // A later call through the analytics API must not reach a dead tracker.
    Kr::Analytics::unregisterWorkflowTracker(this);
}

// The type is part of the name, so one caller key can serve several types at once: key "part" with
// type value 3 gives "part.3", which never matches "part.4". The saved file holds these strings
// too, so a change of format or of the enum's values would orphan saved entries.
std::wstring WorkflowTrackManager::getInternalKey(const std::wstring& key, const WorkflowType& type)
{
    return key + L"." + std::to_wstring(static_cast<int>(type));
}

// Scans the groups one by one and returns an iterator into m_keyHistory. Adding or erasing a group
// can invalidate it, so it must not be used after the lock is released.
std::vector<WorkflowTrackManager::KeyGroup>::iterator WorkflowTrackManager::groupOf(const std::wstring& internalKey)
{
    return std::find_if(m_keyHistory.begin(), m_keyHistory.end(), [&](const KeyGroup& group) {
        return std::find(group.begin(), group.end(), internalKey) != group.end();
    });
}

// Collects the other names in the key's group. The result can be true with an empty list, when the
// key is the sole member of its group. It takes the key-history lock itself and may be called with
// the map's lock held, as searchWorkflow does.
bool WorkflowTrackManager::getAlterKeys(const std::wstring& key, std::vector<std::wstring>& alterKeys,
                                        const WorkflowType& type) const
{
    const std::wstring internalKey = getInternalKey(key, type);
    alterKeys.clear();
    SpinLockGuard guard(m_keyHistoryLock);
    // The cast is needed because groupOf returns a mutable iterator; the group is only read here.
    const auto group = const_cast<WorkflowTrackManager*>(this)->groupOf(internalKey);
    if (group == m_keyHistory.end())
        return false;
    std::copy_if(group->begin(), group->end(), std::back_inserter(alterKeys),
                 [&](const std::wstring& member) { return member != internalKey; });
    return true;
}

// Turns caller keys into internal keys and passes them on. Loading an old file calls the other
// overload directly, since its keys are already internal and a second suffix would make them
// unfindable.
void WorkflowTrackManager::updateKeyHistory(const std::wstring& oldKey, const std::wstring& newKey,
                                            const WorkflowType& type, bool replace)
{
    updateKeyHistory(getInternalKey(oldKey, type), getInternalKey(newKey, type), replace);
}

// Records a new name in the group of the old one. With type value 1, adding B for A gives {A.1,
// B.1}; replacing B by C then gives {A.1, C.1}. A replacement without an existing group starts one
// that holds the new name alone, so the old name is forgotten.
void WorkflowTrackManager::updateKeyHistory(const std::wstring& oldInternalKey, const std::wstring& newInternalKey,
                                            bool replace)
{
    SpinLockGuard guard(m_keyHistoryLock);
    const auto group = groupOf(oldInternalKey);
    if (group == m_keyHistory.end()) {
        if (replace)
            m_keyHistory.push_back({newInternalKey});
        else
            m_keyHistory.push_back({oldInternalKey, newInternalKey});
        return;
    }
    // The search cannot miss, because groupOf chose this group for containing the old key.
    if (replace)
        group->erase(std::find(group->begin(), group->end(), oldInternalKey));
    group->push_back(newInternalKey);
}

// Tries the key itself, then the other names of its group in group order, and returns the first
// stored match or null. The shared pointer keeps the workflow alive for the caller even if another
// thread removes it from the map once the lock is released.
WorkflowTrackManager::WorkflowPtr WorkflowTrackManager::searchWorkflow(const std::wstring& key,
                                                                       const WorkflowType& type)
{
    SpinLockGuard guard(m_workflowsLock);
    if (const auto found = m_workflows.find(getInternalKey(key, type)); found != m_workflows.end())
        return found->second;
    std::vector<std::wstring> alterKeys;
    if (getAlterKeys(key, alterKeys, type))
        for (const std::wstring& alterKey : alterKeys)
            if (const auto found = m_workflows.find(alterKey); found != m_workflows.end())
                return found->second;
    return nullptr;
}

// Replaces the null of a failed search with the factory's dummy workflow, so an unknown key is not
// reported to the caller as null.
WorkflowTrackManager::WorkflowPtr WorkflowTrackManager::getWorkflow(const std::wstring& key, const WorkflowType& type)
{
    if (WorkflowPtr workflow = searchWorkflow(key, type))
        return workflow;
    return Kr::Analytics::WorkflowFactory::get().getDummyWorkflow();
}

// The event lives on this stack frame, so a handler must not keep its address. Call this with no
// spin lock held: a handler that calls back into the tracker would otherwise wait for its own
// thread.
void WorkflowTrackManager::fire(void (WorkflowEventSource::*fire)(Kr::Analytics::WorkflowEvent*),
                                const std::wstring& key, const WorkflowPtr& workflow, const WorkflowType& type)
{
    Kr::Analytics::WorkflowEvent event(key, workflow, type);
    (WorkflowEventSource::get().*fire)(&event);
}

void WorkflowTrackManager::startWorkflow(const std::wstring& key, const std::wstring& text, const WorkflowType& type)
{
    // The search follows key groups, so a key that is merely another name of a stored workflow
    // also counts as started. A finished workflow still counts until it is removed.
    if (searchWorkflow(key, type)) {
        log(Kr::AppLogMgr::Error, L"Analytics: Workflow[" + key + L"] type[" + std::to_wstring(static_cast<int>(type))
                                      + L"] Already Started!");
        return;
    }
    WorkflowPtr workflow = Kr::Analytics::WorkflowFactory::get().createWorkflow(type, text);
    if (!workflow)
        return;
    {
        // The inner scope frees the map before the event fires, and the workflow is stored first
        // so that a handler can already look it up.
        SpinLockGuard guard(m_workflowsLock);
        m_workflows[getInternalKey(key, type)] = workflow;
    }
    fire(&WorkflowEventSource::fireWorkflowStarted, key, workflow, type);
}

// Sets the final status before the event, so handlers see a finished workflow. The entry stays in
// the map, which lets trackWorkflow report it afterwards; removal is a separate call.
void WorkflowTrackManager::endWorkflow(const std::wstring& key, const WorkflowType& type)
{
    if (WorkflowPtr workflow = searchWorkflow(key, type)) {
        workflow->finish(static_cast<std::int32_t>(ExecuteStatus::Succeeded));
        fire(&WorkflowEventSource::fireWorkflowSucceed, key, workflow, type);
    }
}

void WorkflowTrackManager::failWorkflow(const std::wstring& key, const WorkflowType& type)
{
    if (WorkflowPtr workflow = searchWorkflow(key, type)) {
        workflow->finish(static_cast<std::int32_t>(ExecuteStatus::Failed));
        fire(&WorkflowEventSource::fireWorkflowFailed, key, workflow, type);
    }
}

// Fires before removing, so handlers can still find the workflow by its key. The removal runs even
// when no workflow was found, which clears a key group left without one.
void WorkflowTrackManager::cancelWorkflow(const std::wstring& key, const WorkflowType& type)
{
    if (WorkflowPtr workflow = searchWorkflow(key, type))
        fire(&WorkflowEventSource::fireWorkflowCanceled, key, workflow, type);
    removeWorkflow(key, type);
}

// Forgets the workflow together with its whole key group, whichever of its names is given.
void WorkflowTrackManager::removeWorkflow(const std::wstring& key, const WorkflowType& type)
{
    const std::wstring internalKey = getInternalKey(key, type);
    SpinLockGuard mapGuard(m_workflowsLock);
    const bool erased = m_workflows.erase(internalKey) > 0;
    SpinLockGuard historyGuard(m_keyHistoryLock);
    const auto group = groupOf(internalKey);
    if (group == m_keyHistory.end())
        return;
    // The key held nothing itself, so the workflow may be stored under another name. With the
    // group {A.1, B.1} and the workflow under A.1, removing B finds nothing at B.1 and erases A.1
    // here.
    if (!erased)
        for (const std::wstring& member : *group)
            m_workflows.erase(member);
    m_keyHistory.erase(group);
}

// Forcing skips the workflow's own shouldTrack test, but a missing workflow still sends nothing.
// The workflow is told it was tracked only after the report has been handed over.
void WorkflowTrackManager::trackWorkflow(const std::wstring& key, const WorkflowType& type, bool force)
{
    WorkflowPtr workflow = searchWorkflow(key, type);
    if (!workflow || !(force || workflow->shouldTrack()))
        return;
    Kr::Analytics::Report report;
    workflow->fillReport(report);
    AnalyticsMgr::get().track(report);
    workflow->onTracked();
}

// An added name changes only the groups, and the workflow stays where it is stored. A replacement
// also moves the map entry to the new name. An old key that finds no workflow changes nothing.
void WorkflowTrackManager::addAlterKey(const std::wstring& oldKey, const std::wstring& newKey, const WorkflowType& type,
                                       const bool& replace)
{
    if (!searchWorkflow(oldKey, type))
        return;
    updateKeyHistory(oldKey, newKey, type, replace);
    if (!replace)
        return;
    const std::wstring oldInternal = getInternalKey(oldKey, type);
    const std::wstring newInternal = getInternalKey(newKey, type);
    // A key renamed to itself keeps its workflow where it is.
    if (oldInternal == newInternal)
        return;
    // The key-history lock was already released inside updateKeyHistory, so taking the map's lock
    // here keeps the order of map first.
    SpinLockGuard guard(m_workflowsLock);
    const auto stored = m_workflows.find(oldInternal);
    // The old key may itself have been an additional name. The workflow is then stored under
    // another member of the group, through which the new name finds it, and nothing has to move.
    if (stored == m_workflows.end())
        return;
    // This copy keeps the workflow alive while its old entry is erased.
    WorkflowPtr workflow = stored->second;
    m_workflows.erase(stored);
    m_workflows.emplace(newInternal, std::move(workflow));
}

void WorkflowTrackManager::enterWorkflowStep(const std::wstring& key, const WorkflowType& type,
                                             const std::wstring& step)
{
    if (WorkflowPtr workflow = searchWorkflow(key, type))
        workflow->enterStep(step);
}

// Any status other than Succeeded and Cancelled ends in the last branch, including values added to
// the enum later.
void WorkflowTrackManager::leaveWorkflowStep(const std::wstring& key, const WorkflowType& type,
                                             const std::wstring& step, ExecuteStatus status)
{
    WorkflowPtr workflow = searchWorkflow(key, type);
    if (!workflow)
        return;
    if (status == ExecuteStatus::Succeeded)
        workflow->leaveStepStatus1(step);
    else if (status == ExecuteStatus::Cancelled)
        workflow->leaveStepStatus3(step);
    else
        workflow->leaveStepStatusOther(step);
}

// An entry already stored under the key is kept and the given workflow ignored, whereas
// startWorkflow assigns over it.
void WorkflowTrackManager::addWorkflow(const std::wstring& key, const WorkflowType& type, const WorkflowPtr& workflow)
{
    SpinLockGuard guard(m_workflowsLock);
    m_workflows.emplace(getInternalKey(key, type), workflow);
}

// Returns a copy made under the lock, so the caller can walk it while other threads change the
// groups.
std::vector<std::vector<std::wstring>> WorkflowTrackManager::keyHistory() const
{
    SpinLockGuard guard(m_keyHistoryLock);
    return m_keyHistory;
}

std::vector<std::wstring> WorkflowTrackManager::storedKeys() const
{
    SpinLockGuard guard(m_workflowsLock);
    std::vector<std::wstring> keys;
    for (const auto& entry : m_workflows)
        keys.push_back(entry.first);
    return keys;
}

void WorkflowTrackManager::initialize()
{
    if (m_initialized)
        return;
    // Worked out at each load, so reInitialize uses the cache directory as it is at that moment.
    m_filePath = Kr::toWidePath(Kr::PathInfo::cloudCacheDirectory(true) / Kr::toPath(m_localFileName));
    m_file = Kr::SettingsFile(Kr::toPath(m_filePath));
    std::string text;
    if (m_file.read(text) == Kr::FileUtil::ReadResult::Unreadable) {
        log(Kr::AppLogMgr::Error, L"WorkflowTrackManager::initialize failed");
        return;
    }
    // Empty text counts as a successful load of nothing. Text that fails to parse is handed to the
    // file object, and the tracker still becomes loaded, so a later terminate will write.
    if (!text.empty() && !loadFrom(text))
        m_file.damaged(std::move(text));
    m_initialized = true;
}

bool WorkflowTrackManager::loadFrom(const std::string& text)
{
    const Kr::JSONNode root(text);
    if (!root.isObject())
        return false;
    // A missing or non-integer version becomes 0 and so selects the older layout of key pairs.
    const int version = root["_ver_"].isInteger() ? root["_ver_"].asInt() : 0;
    SpinLockGuard mapGuard(m_workflowsLock);
    const Kr::JSONRef keys = root[s_keys];
    if (keys.isArray())
        for (const Kr::JSONRef element : keys) {
            if (version >= 2) {
                KeyGroup group;
                for (const Kr::JSONRef member : element)
                    group.push_back(member.asIString());
                SpinLockGuard historyGuard(m_keyHistoryLock);
                m_keyHistory.push_back(std::move(group));
            } else {
                // Older files list pairs, which are merged into groups: (A, B) followed by (A, C)
                // first makes {A, B} and then extends it to {A, B, C}.
                updateKeyHistory(element[s_key1].asIString(), element[s_key2].asIString(), false);
            }
        }
    for (const Kr::JSONRef element : root[s_workflows]) {
        const int type = element["type"].isInteger() ? element["type"].asInt() : 0;
        WorkflowPtr workflow =
            Kr::Analytics::WorkflowFactory::get().createWorkflow(static_cast<WorkflowType>(type), std::wstring());
        if (!workflow)
            continue;
        workflow->fromJson(element);
        const Kr::JSONRef storedKeys = element[s_keys];
        // Only the first key is used, matching the single key that terminate writes for a
        // workflow. A key already in the map keeps its present workflow, so loading does not
        // overwrite one started earlier.
        if (storedKeys.isArray() && !storedKeys.empty())
            m_workflows.emplace(storedKeys[0].asIString(), std::move(workflow));
    }
    log(Kr::AppLogMgr::Information,
        L"WorkflowTrackManager Initialized with:" + std::to_wstring(m_workflows.size()) + L" items");
    return true;
}

void WorkflowTrackManager::terminate()
{
    if (!m_initialized)
        return;
    Kr::JSONNode root("{}");
    {
        // The map's lock, and below it the groups' lock, are held until both containers are
        // cleared, so no change can slip in between what is written and what is discarded.
        SpinLockGuard mapGuard(m_workflowsLock);
        log(Kr::AppLogMgr::Information,
            L"WorkflowTrackManager Terminating with:" + std::to_wstring(m_workflows.size()) + L" items");
        root["_ver_"] = m_version;
        Kr::JSONRef workflows = root[s_workflows];
        workflows.makeEmptyArray();
        SpinLockGuard historyGuard(m_keyHistoryLock);
        std::vector<std::wstring> leftOut;
        for (const auto& [internalKey, workflow] : m_workflows) {
            // All three conditions must hold for a workflow to be saved. The keys of the others
            // are remembered, because their groups must be left out too.
            if (workflow->persistent && !workflow->blocksPersistence() && workflow->permitsPersistence()) {
                Kr::JSONNode entry("{}");
                entry[s_keys].makeEmptyArray();
                entry[s_keys].push_back(std::wstring_view(internalKey));
                workflow->toJson(entry);
                workflows.push_back(entry);
            } else {
                leftOut.push_back(internalKey);
            }
        }
        Kr::JSONRef keys = root[s_keys];
        keys.makeEmptyArray();
        for (const KeyGroup& group : m_keyHistory) {
            // One unsaved member drops the whole group: if A.1 was not saved, {A.1, B.1} is not
            // written, as after the next load B would lead to a workflow that is gone.
            const bool hasLeftOut = std::any_of(group.begin(), group.end(), [&](const std::wstring& member) {
                return std::find(leftOut.begin(), leftOut.end(), member) != leftOut.end();
            });
            if (hasLeftOut)
                continue;
            Kr::JSONRef written = keys.push_back(Kr::JSONNode("[]"));
            for (const std::wstring& member : group)
                written.push_back(std::wstring_view(member));
        }
        // A failed write leaves the saved workflows as they were; the tracker is emptied all the
        // same, since the next user to sign in must not inherit this one's workflows.
        m_file.write(root.stringify(true));
        m_workflows.clear();
        m_keyHistory.clear();
    }
    m_initialized = false;
}

// If the last load failed, terminate does nothing and this simply tries the load again, keeping
// whatever workflows are held.
void WorkflowTrackManager::reInitialize()
{
    terminate();
    initialize();
}

} // namespace Kv::Analytics
