#include "Services/CollaborationDataStore.h"

#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

namespace Kr {

namespace {

std::unique_ptr<ICollaborationDataStore>& installedStore()
{
    static std::unique_ptr<ICollaborationDataStore> store;
    return store;
}

} // namespace

ICollaborationDataStore* ICollaborationDataStore::get()
{
    return installedStore().get();
}

std::unique_ptr<ICollaborationDataStore>
ICollaborationDataStore::install(std::unique_ptr<ICollaborationDataStore> store)
{
    std::swap(installedStore(), store);
    return store;
}

bool ICollaborationDataStore::isReservedByOtherMember(const Document* document) const
{
    if (!document || document->lineageUrl().empty())
        return false;
    return isReservedByOtherMember(ToHString(document->lineageUrl()));
}

void InMemoryCollaborationDataStore::reserve(const std::string& lineageUrl, ReservingMemberRecord member)
{
    m_reservations[lineageUrl] = std::move(member);
}

void InMemoryCollaborationDataStore::release(const std::string& lineageUrl)
{
    m_reservations.erase(lineageUrl);
}

bool InMemoryCollaborationDataStore::isReservedByOtherMember(const std::string& lineageUrl) const
{
    ++m_queries;
    return m_reservations.count(lineageUrl) != 0;
}

bool InMemoryCollaborationDataStore::reservingMember(const std::string& lineageUrl, ReservingMemberRecord& member) const
{
    ++m_queries;
    const auto found = m_reservations.find(lineageUrl);
    if (found == m_reservations.end())
        return false;
    member = found->second;
    return true;
}

} // namespace Kr
