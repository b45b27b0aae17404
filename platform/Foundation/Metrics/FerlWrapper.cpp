/*
 * Holds one process-wide object, which `make` creates on demand, and lists the commands recorded
 * on it.
 */
#include "Foundation/Metrics/FerlWrapper.h"

#include <memory>

namespace Kr {

namespace {
std::unique_ptr<FerlWrapper>& instance()
{
    static std::unique_ptr<FerlWrapper> wrapper;
    return wrapper;
}
} // namespace

FerlWrapper* FerlWrapper::get()
{
    return instance().get();
}

FerlWrapper* FerlWrapper::make()
{
    if (!instance())
        instance() = std::make_unique<FerlWrapper>();
    return instance().get();
}

void FerlWrapper::destroy()
{
    // Pointers handed out earlier dangle from here on; a later `make` starts with an empty list.
    instance().reset();
}

void FerlWrapper::recordCommand(const std::wstring& command)
{
    m_commands.push_back(command);
}

} // namespace Kr
