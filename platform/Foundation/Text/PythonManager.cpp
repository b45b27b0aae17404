#include "Foundation/Text/PythonManager.h"

namespace Kr {

PythonManager& PythonManager::get()
{
    static PythonManager manager;
    return manager;
}

PythonManager::RunningScript::RunningScript()
{
    get().m_running.fetch_add(1);
}

PythonManager::RunningScript::~RunningScript()
{
    get().m_running.fetch_sub(1);
}

} // namespace Kr
