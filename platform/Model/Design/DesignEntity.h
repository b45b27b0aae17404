#pragma once
// The mix-ins that the entity types of a design share (renaming, visibility, selectability,
// ordered member lists), and the base class that answers for them.

#include "Model/Documents/Entity.h"

#include <string>
#include <vector>

namespace Kr {

class Asset;

/// The name key of a scriptable object: a kind name and, optionally, a text that tells the
/// object apart among those of its kind.
struct KR_PLATFORM_API Onk {
    std::string strName;
    std::string strRep;

    bool isValid() const { return !strName.empty(); }
};

/// An object that scripts can name without being an entity.
class KR_PLATFORM_API IScriptableObject {
public:
    virtual ~IScriptableObject();
    /// Fills the key; leaves it invalid when the object has no name.
    virtual void getOnk(Onk& onk) const = 0;
    static UniqueString* interfaceId();
};

namespace DataModel {
/// An item the user can rename in place.
class KR_PLATFORM_API IRenameTarget {
public:
    virtual ~IRenameTarget();
    virtual std::wstring userName() const = 0;
    /// The text the rename editor starts with.
    virtual std::wstring renameText() const = 0;
    virtual bool canRename() const = 0;
    static UniqueString* interfaceId();
};
} // namespace DataModel

namespace CommonData {
/// An item the user can show and hide.
class KR_PLATFORM_API IVisibilityToggle {
public:
    virtual ~IVisibilityToggle();
    /// Seen from the context (an occurrence, say); null asks about the item itself.
    virtual bool isVisible(const Object* context) const = 0;
    static UniqueString* interfaceId();
};

/// An item the user can make pickable or not.
class KR_PLATFORM_API ISelectabilityToggle {
public:
    virtual ~ISelectabilityToggle();
    virtual bool isSelectable(const Object* context) const = 0;
    static UniqueString* interfaceId();
};
} // namespace CommonData

namespace Managed {
/// A group parent that lists members of its own choosing instead of its children.
class KR_PLATFORM_API ICustomGroupParent {
public:
    virtual ~ICustomGroupParent();
    virtual int memberCount() const = 0;
    /// Null outside 0..memberCount().
    virtual Object* member(int index) const = 0;
    static UniqueString* interfaceId();
};

} // namespace Managed

namespace Design {

/// Base of the entity types of a design. Its values change through the document's transactions,
/// so every setter is undone with them and reaches the observers. `queryInterface` also answers
/// the mix-ins above that the concrete type derives from.
class KR_PLATFORM_API DesignEntity : public Entity {
    KR_INTERFACE_MIXINS(Kr::Design::DesignEntity, Entity, DataModel::IRenameTarget, CommonData::IVisibilityToggle,
                        CommonData::ISelectabilityToggle, Managed::ICustomGroupParent, IScriptableObject)

public:
    std::wstring text(const std::string& name) const;
    bool flag(const std::string& name, bool fallback) const;
    long long number(const std::string& name, long long fallback) const;
    /// The number, also when it is stored whole (`setValue(name, 5)`); `fallback` when the value
    /// is missing or no number.
    double real(const std::string& name, double fallback) const;

    /// The entity that the value `name` refers to; null when it names none or the entity has left
    /// the design. References are values like any other: transactions undo them.
    Entity* reference(const std::string& name) const;
    void reference(const std::string& name, Entity* target);

    /// The first live child entity of type T, or null.
    template <class T>
    T* childOfType() const
    {
        for (auto* child : liveChildren())
            if (child->isSameOrDerivedFrom(T::interfaceId()))
                return static_cast<T*>(child);
        return nullptr;
    }

protected:
    using Entity::Entity;

private:
    std::vector<StrongRef<Entity>> m_referenced;
};

/// Makes an entity of type T in the asset's current transaction; null when the parent is not a
/// live entity of that asset.
template <class T>
StrongRef<T> createEntity(Asset* asset, Entity* parent = nullptr);

/// Stores its name as the value "name"; "renameLocked" forbids renaming. The rename editor starts
/// from the value "renameText" once one is given (when the name shown carries more than the user
/// typed, say), and from the name until then.
template <class Base>
class Renamable : public Base, public DataModel::IRenameTarget {
public:
    std::wstring userName() const override { return this->text("name"); }
    std::wstring renameText() const override
    {
        const auto* own = this->template _getValue<std::wstring>("renameText");
        return own ? *own : this->text("name");
    }
    bool canRename() const override { return !this->flag("renameLocked", false); }
    void rename(const std::wstring& name) { this->setValue("name", name); }
    void renameText(const std::wstring& text) { this->setValue("renameText", text); }
    void renameLocked(bool value) { this->setValue("renameLocked", value); }

protected:
    using Base::Base;
};

/// Shown unless the value "hidden" says otherwise.
template <class Base>
class Hideable : public Base, public CommonData::IVisibilityToggle {
public:
    bool isVisible(const Object*) const override { return !this->flag("hidden", false); }
    void visible(bool value) { this->setValue("hidden", !value); }

protected:
    using Base::Base;
};

/// Pickable unless the value "unselectable" says otherwise.
template <class Base>
class Pickable : public Base, public CommonData::ISelectabilityToggle {
public:
    bool isSelectable(const Object*) const override { return !this->flag("unselectable", false); }
    void selectable(bool value) { this->setValue("unselectable", !value); }

protected:
    using Base::Base;
};

} // namespace Design

namespace Managed {

/// A group whose members are its live child entities, in order of creation. Making, deleting,
/// undoing or redoing a member tells the group's observers of a structure change.
class KR_PLATFORM_API ManagedGroupEntity : public Design::DesignEntity {
    KR_INTERFACE(Kr::Managed::ManagedGroupEntity, Design::DesignEntity)

public:
    int children() const { return int(liveChildren().size()); }
    /// Null outside 0..children().
    Entity* child(int index) const;

protected:
    using DesignEntity::DesignEntity;
    bool announcesChildren() const override { return true; }
};

} // namespace Managed
} // namespace Kr
