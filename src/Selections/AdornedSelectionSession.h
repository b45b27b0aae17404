#pragma once

#include "Common/Export.h"
#include "Selections/Adorner.h"
#include "Selections/SelectionEvents.h"

#include <map>
#include <mutex>
#include <vector>

namespace Kv {

class SelectionMgr;

/// A selection session that carries an adorner drawing the selection and one drawing its
/// highlight. The getters return copies of the held references.
class KV_API AdornedSelectionSession : public SelectionSession {
    KR_INTERFACE(Kv::AdornedSelectionSession, SelectionSession)

public:
    Kr::StrongRef<Adorner> selectionAdorner() const { return m_selectionAdorner; }
    void selectionAdorner(Kr::StrongRef<Adorner> adorner) { m_selectionAdorner = std::move(adorner); }
    Kr::StrongRef<Adorner> highlightAdorner() const { return m_highlightAdorner; }
    void highlightAdorner(Kr::StrongRef<Adorner> adorner) { m_highlightAdorner = std::move(adorner); }

protected:
    AdornedSelectionSession(SelectionMgr* manager, Kr::StrongRef<Kr::LogicalSelection> selection);
    ~AdornedSelectionSession() override;

private:
    Kr::StrongRef<Adorner> m_selectionAdorner;
    Kr::StrongRef<Adorner> m_highlightAdorner;
};

/// Makes selection sessions for the selections it knows. A factory registers itself with the
/// factory manager while it lives. A static factory decides by the kind of selection alone, so the
/// manager remembers which static factory answered for each kind.
class KV_API AdornedSelectionSessionFactoryBase {
public:
    /// A copy has the flag and is not registered.
    AdornedSelectionSessionFactoryBase(const AdornedSelectionSessionFactoryBase& other);
    AdornedSelectionSessionFactoryBase& operator=(const AdornedSelectionSessionFactoryBase& other);

    bool isStatic() const { return m_isStatic; }
    SelectionSession* getSelectionSession(SelectionMgr* manager, const Kr::StrongRef<Kr::Selection>& selection)
    {
        return onGetSelectionSession(manager, selection);
    }

protected:
    explicit AdornedSelectionSessionFactoryBase(bool isStatic);
    virtual ~AdornedSelectionSessionFactoryBase();

    /// A new session for the selection, or null when this factory does not make one.
    virtual SelectionSession* onGetSelectionSession(SelectionMgr* manager,
                                                    const Kr::StrongRef<Kr::Selection>& selection) = 0;

private:
    bool m_isStatic;
};

/// The registry of selection-session factories. Dynamic factories are asked first, the last
/// registered first; then the static factory remembered for the selection's kind; then the other
/// static factories, the last registered first. Any change of the factories forgets what was
/// remembered.
class KV_API AdornedSelectionSessionFactoryMgr {
public:
    static AdornedSelectionSessionFactoryMgr& get();

    /// Null when no factory makes a session for the selection.
    SelectionSession* getSelectionSession(SelectionMgr* manager, const Kr::StrongRef<Kr::Selection>& selection) const;

private:
    friend class AdornedSelectionSessionFactoryBase;

    AdornedSelectionSessionFactoryMgr() = default;
    ~AdornedSelectionSessionFactoryMgr() = default;

    void registerFactory(AdornedSelectionSessionFactoryBase* factory);
    void unregisterFactory(AdornedSelectionSessionFactoryBase* factory);
    void forgetKinds();

    using Factories = std::vector<AdornedSelectionSessionFactoryBase*>;

    Factories m_dynamicFactories;
    Factories m_staticFactories;
    mutable std::map<const Kr::UniqueString*, AdornedSelectionSessionFactoryBase*> m_cache;
    mutable std::mutex m_cacheMutex;
};

} // namespace Kv
