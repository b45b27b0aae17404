#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Selections/Adorner.h"

#include <map>
#include <set>

namespace Kv {

class AssetSession;

/// The active adorners of one asset session, and an index of adorners by id. Adding activates an
/// adorner and removing deactivates it; the manager's references keep adorners alive. Made and
/// destroyed with its session; destroying it releases every reference without deactivating.
class KV_API AdornerMgr {
public:
    using AdornerSet = std::set<Kr::StrongRef<Adorner>>;

    static AdornerMgr* make(AssetSession* session);
    /// Null is ignored.
    static void destroy(AdornerMgr* manager);

    AdornerMgr(const AdornerMgr& other) = default;
    AdornerMgr& operator=(const AdornerMgr& other) = default;

    AssetSession* assetSession() const { return m_assetSession; }

    /// Activates the adorner the first time it is added; null is ignored.
    void add(const Kr::StrongRef<Adorner>& adorner);
    /// Deactivates an added adorner, drops the index entry under its id and releases it.
    void remove(const Kr::StrongRef<Adorner>& adorner);
    bool contains(const Kr::StrongRef<Adorner>& adorner) const;
    /// Null when the id is not indexed.
    Kr::StrongRef<Adorner> find(const Kr::UniqueString* id) const;
    /// Drops the entry under OLDID (whichever adorner it names) and indexes the adorner under
    /// NEWID unless that id is taken.
    void changeId(const Kr::StrongRef<Adorner>& adorner, const Kr::UniqueString* oldId, const Kr::UniqueString* newId);

    /// The added adorners in address order.
    AdornerSet::const_iterator begin() const { return m_adorners.begin(); }
    AdornerSet::const_iterator end() const { return m_adorners.end(); }

    bool getInWindowSelection() const { return m_inWindowSelection; }
    void setInWindowSelection(bool value) { m_inWindowSelection = value; }

    /// The manager of the active asset session of the active window; null without one.
    static AdornerMgr* getSessionAdornerManager();

private:
    explicit AdornerMgr(AssetSession* session);
    ~AdornerMgr();

    AssetSession* m_assetSession;
    AdornerSet m_adorners;
    std::map<const Kr::UniqueString*, Kr::StrongRef<Adorner>> m_idIndex;
    bool m_inWindowSelection = false;
};

} // namespace Kv
