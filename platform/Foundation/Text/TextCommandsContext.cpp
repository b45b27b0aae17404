#include "Foundation/Text/TextCommandsContext.h"

namespace Kr {

TextCommandsContext& TextCommandsContext::get()
{
    static TextCommandsContext context;
    return context;
}

void TextCommandsContext::setCurrentWorkspace(int index)
{
    std::lock_guard lock(m_mutex);
    m_workspace = index;
}

void TextCommandsContext::setCurrentObject(UniqueString* key, void* object, int workspaceIndex)
{
    std::lock_guard lock(m_mutex);
    m_objects[{workspaceIndex, key}] = object;
}

void TextCommandsContext::clearCurrentObject(UniqueString* key, void* object, int workspaceIndex)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_objects.find({workspaceIndex, key});
    if (found != m_objects.end() && found->second == object)
        m_objects.erase(found);
}

void* TextCommandsContext::currentObject(UniqueString* key, int workspaceIndex) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_objects.find({workspaceIndex < 0 ? m_workspace : workspaceIndex, key});
    return found == m_objects.end() ? nullptr : found->second;
}

} // namespace Kr
