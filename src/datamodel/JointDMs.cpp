/*
 * Keeps a joint wrapper's leaf children in step with the degrees of freedom the joint has at the
 * moment. `init` and `notify` both end in one routine, which matches existing leaves to degrees of
 * freedom, makes missing leaves, takes stale ones out of the catalog and passes the ordered list
 * on. A leaf stores its type, not a pointer to its degree of freedom, and finds that again through
 * its parent. Refreshing sends signals midway, so the routine checks afterwards what is still
 * alive.
 */
#include "datamodel/JointDMs.h"

#include "datamodel/EntityDMUtils.h"

#include "Replication/DataCatalog.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <unordered_map>

namespace Kv {

namespace {
Pw::DataCatalog* catalogOf(const QObject* object)
{
    return object ? qobject_cast<Pw::DataCatalog*>(object->parent()) : nullptr;
}

QString displayName(const Kr::Comp::JointDOF& dof)
{
    // The joint's target names the degree of freedom by type; without a target its own user name
    // serves.
    const auto joint = dof.parent();
    return QString::fromStdWString(joint.getTarget() ? joint.getTarget()->getDOFUserName(dof.type()) : dof.userName());
}
} // namespace

JointDOFDM::JointDOFDM(Kr::Comp::JointDOF::EType type, JointDM* joint)
    : Pw::StandardLeafObject(joint)
    , m_type(type)
{
}

JointDOFDM::~JointDOFDM() = default;

JointDOFDM* JointDOFDM::make(Kr::Comp::JointDOF::EType type, JointDM* joint)
{
    auto* wrapper = new JointDOFDM(type, joint);
    // Initialised before it enters the catalog, so the name and object-path text are already
    // filled in there.
    wrapper->init();
    if (auto* catalog = catalogOf(joint))
        catalog->addObject(wrapper);
    return wrapper;
}

Kr::Comp::JointDOF* JointDOFDM::jointDOF() const
{
    auto* owner = qobject_cast<JointDM*>(parent());
    auto* joint = owner ? owner->joint() : nullptr;
    return joint ? joint->dof(m_type) : nullptr;
}

void JointDOFDM::init()
{
    const auto* dof = jointDOF();
    if (!dof)
        return;
    m_name = displayName(*dof);
    // Set here and nowhere else, which is what lets the property be CONSTANT.
    m_onk = EntityDMUtils::getObjectOnkString(dof);
}

void JointDOFDM::notify()
{
    const auto* dof = jointDOF();
    if (!dof)
        return;
    const QString fresh = displayName(*dof);
    if (fresh == m_name)
        return;
    // Stored before the signal, so a slot that reads `name()` sees the new text; nothing touches
    // the leaf afterwards, as a slot may delete it.
    m_name = fresh;
    emit nameChanged(m_name);
}

KV_DEFINE_ENTITY_DM_BASICS(JointDM, EntityDM, Kr::Comp::Joint, joint)

void JointDM::init()
{
    EntityDM::init();
    if (const auto* target = joint()) {
        m_rename = RenameState::read(target);
        updateDOFChildren(false);
    }
}

void JointDM::notify()
{
    EntityDM::notify();
    if (const auto* target = joint()) {
        refreshRename<JointDM>(m_rename, target);
        updateDOFChildren(true);
    }
}

bool JointDM::updateDOFChildren(bool notifyExisting)
{
    Pw::ModelObjectList children;
    // Three rotational and three translational axes give at most six children.
    children.reserve(6);
    std::vector<JointDOFDM*> kept;
    kept.reserve(size_t(childCount()));
    std::vector<JointDOFDM*> current;
    std::unordered_map<const Kr::Comp::JointDOF*, JointDOFDM*> byDOF;
    for (auto* child : childObjects())
        if (auto* wrapper = qobject_cast<JointDOFDM*>(child)) {
            // A leaf whose degree of freedom is gone still enters `current` but not `byDOF`, so it
            // can't be kept and is removed below.
            current.push_back(wrapper);
            if (const auto* dof = wrapper->jointDOF())
                byDOF[dof] = wrapper;
        }
    if (const auto* target = joint()) {
        std::vector<Kr::Comp::JointDOF*> dofs;
        // This order is the display order: a joint with rotation about axis 2 and translation
        // along axis 0 lists the rotation first, then the translation.
        for (int i = 0; i < 3; ++i)
            if (auto* dof = target->rotationalDOF(i))
                dofs.push_back(dof);
        for (int i = 0; i < 3; ++i)
            if (auto* dof = target->translationalDOF(i))
                dofs.push_back(dof);
        for (auto* dof : dofs) {
            const auto found = byDOF.find(dof);
            if (found != byDOF.end()) {
                children.push_back(found->second);
                kept.push_back(found->second);
            } else {
                children.push_back(JointDOFDM::make(dof->type(), this));
            }
        }
    }
    if (auto* catalog = catalogOf(this))
        for (auto* wrapper : current)
            if (std::find(kept.begin(), kept.end(), wrapper) == kept.end())
                catalog->removeItem(wrapper);
    if (notifyExisting) {
        // A slot of a degree of freedom's signal may delete it, or this joint's wrapper: each is
        // told while it lives, and one deleted on the way is no child any more.
        std::vector<std::pair<JointDOFDM*, QPointer<JointDOFDM>>> told;
        told.reserve(kept.size());
        for (auto* wrapper : kept)
            told.emplace_back(wrapper, wrapper);
        for (const auto& [address, wrapper] : told)
            if (wrapper && !Lifetime::destroyed())
                wrapper->notify();
        // From here on members would belong to a dead object, so the children are left alone.
        if (Lifetime::destroyed())
            return false;
        // `address` may dangle by now; it is compared as a value and not followed.
        for (const auto& [address, wrapper] : told)
            if (!wrapper)
                children.removeAll(address);
    }
    return EntityDMUtils::updateChildren(this, children, -1);
}

} // namespace Kv
