#pragma once

#include "Common/Export.h"

#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/Entity.h"
#include "Model/Paths/ObjectPath.h"

#include <map>
#include <vector>

namespace Kv {

/// The application's in-process clipboard for copy and cut of design objects. It holds only the
/// paths of the objects, in the order they were added, and whether they were copied or cut; it
/// keeps itself clean: a path leaves when an entity it passes through is deleted or when the asset
/// holding such an entity closes. Adding with the other kind of operation empties it first.
///
/// Made with `make` and ended with `destroy`; used on the user-interface thread.
class KV_API Clipboard : public Kr::Object, private Kr::AssetEventSite {
    // Its own id, then the object's, then those of the entity observer that it holds as a part.
    KR_INTERFACE_WITH_PART(Kv::Clipboard, Kr::Object, Kr::INonTxdEntityObserver, m_observer)

public:
    static Clipboard* make();
    virtual void destroy();

    /// Empties the clipboard first when `cut` differs from the current kind.
    void add(const Kr::ObjectPath& path, bool cut);
    /// Takes the first equal path off; nothing when none is held.
    void remove(const Kr::ObjectPath& path);
    /// Empties the clipboard and ends all observation; the kind stays.
    void clear();

    const std::vector<Kr::ObjectPath>& paths() const { return m_paths; }
    bool copyOperation() const { return !m_cut; }
    /// True for a new clipboard.
    bool cutOperation() const { return m_cut; }

private:
    Clipboard();
    ~Clipboard() override;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    void assetClosing(Kr::AssetEvent* event) override;
    void assetDeleting(Kr::AssetEvent* event) override;
    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact);

    /// The clipboard's entity-observer part, which answers the interface queries as the clipboard
    /// does.
    class Observer final : public Kr::INonTxdEntityObserver {
    public:
        explicit Observer(Clipboard& clipboard)
            : m_clipboard(clipboard)
        {
        }
        void* queryInterface(const Kr::UniqueString* id) const override { return m_clipboard.queryInterface(id); }
        void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact) override
        {
            m_clipboard.onObservedEntityPreDeletion(std::move(entity), transact);
        }

    private:
        Clipboard& m_clipboard;
    };

    void forgetAsset(Kr::AssetEvent* event);
    /// Removes, in one pass over the paths, the first occurrence of each listed path (a path listed
    /// twice removes two).
    void eraseFirstOccurrences(std::vector<Kr::ObjectPath> doomed);
    Kr::IEntityObserver* observer() { return &m_observer; }

    Observer m_observer{*this};
    std::vector<Kr::ObjectPath> m_paths;
    std::multimap<Kr::PassiveRef<Kr::Entity>, Kr::ObjectPath> m_observed;
    bool m_cut = true;
};

} // namespace Kv
