#include "Model/Design/DesignEntity.h"

#include "Model/Documents/Document.h"

#include <algorithm>

namespace Kr {

IScriptableObject::~IScriptableObject() = default;

UniqueString* IScriptableObject::interfaceId()
{
    static UniqueString* const id = UniqueString::find("Kr::IScriptableObject");
    return id;
}

namespace DataModel {
IRenameTarget::~IRenameTarget() = default;

UniqueString* IRenameTarget::interfaceId()
{
    static UniqueString* const id = UniqueString::find("Kr::DataModel::IRenameTarget");
    return id;
}
} // namespace DataModel

namespace CommonData {
IVisibilityToggle::~IVisibilityToggle() = default;

UniqueString* IVisibilityToggle::interfaceId()
{
    static UniqueString* const id = UniqueString::find("Kr::CommonData::IVisibilityToggle");
    return id;
}

ISelectabilityToggle::~ISelectabilityToggle() = default;

UniqueString* ISelectabilityToggle::interfaceId()
{
    static UniqueString* const id = UniqueString::find("Kr::CommonData::ISelectabilityToggle");
    return id;
}
} // namespace CommonData

namespace Managed {
ICustomGroupParent::~ICustomGroupParent() = default;

UniqueString* ICustomGroupParent::interfaceId()
{
    static UniqueString* const id = UniqueString::find("Kr::Managed::ICustomGroupParent");
    return id;
}

Entity* ManagedGroupEntity::child(int index) const
{
    const auto& members = liveChildren();
    return index >= 0 && index < int(members.size()) ? members[size_t(index)] : nullptr;
}
} // namespace Managed

namespace Design {

std::wstring DesignEntity::text(const std::string& name) const
{
    const auto* value = _getValue<std::wstring>(name);
    return value ? *value : std::wstring();
}

bool DesignEntity::flag(const std::string& name, bool fallback) const
{
    const auto* value = _getValue<bool>(name);
    return value ? *value : fallback;
}

long long DesignEntity::number(const std::string& name, long long fallback) const
{
    const auto* value = _getValue<long long>(name);
    return value ? *value : fallback;
}

double DesignEntity::real(const std::string& name, double fallback) const
{
    if (const auto* value = _getValue<double>(name))
        return *value;
    // A length set as 5 is stored as a whole number; it is still the number 5.
    const auto* whole = _getValue<long long>(name);
    return whole ? static_cast<double>(*whole) : fallback;
}

Entity* DesignEntity::reference(const std::string& name) const
{
    const auto index = number(name, 0);
    if (index <= 0 || index > (long long)m_referenced.size())
        return nullptr;
    auto* target = m_referenced[size_t(index - 1)].get();
    return target && target->isAlive() ? target : nullptr;
}

void DesignEntity::reference(const std::string& name, Entity* target)
{
    if (!target) {
        setValue(name, EntityValue{});
        return;
    }
    auto found = std::find_if(m_referenced.begin(), m_referenced.end(),
                              [target](const StrongRef<Entity>& held) { return held.get() == target; });
    if (found == m_referenced.end())
        found = m_referenced.insert(m_referenced.end(), StrongRef<Entity>(target));
    setValue(name, (long long)(found - m_referenced.begin()) + 1);
}

} // namespace Design
} // namespace Kr
