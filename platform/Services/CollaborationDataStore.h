#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace Kr {

class Document;

/// The project member who holds a design: the member's id, which this library does not read, and
/// the name shown to other members.
struct ReservingMemberRecord {
    std::string memberId;
    std::wstring displayName;
};

/// What the project service knows about who is editing which design. There is a store only while
/// the user works in a shared project: `get` answers null otherwise, and callers take no store to
/// mean that nobody else holds anything.
class KR_PLATFORM_API ICollaborationDataStore {
public:
    virtual ~ICollaborationDataStore() = default;

    /// The installed store, or null.
    static ICollaborationDataStore* get();
    /// Installs the store (null removes it) and answers the one it replaces.
    static std::unique_ptr<ICollaborationDataStore> install(std::unique_ptr<ICollaborationDataStore> store);

    /// Whether another project member holds the design with that lineage address (UTF-8).
    virtual bool isReservedByOtherMember(const std::string& lineageUrl) const = 0;
    /// The same for the document's lineage; false for null or a document without one.
    bool isReservedByOtherMember(const Document* document) const;
    /// Fills `member` with the member who holds the design and answers true; answers false and
    /// leaves `member` alone when nobody else holds it.
    virtual bool reservingMember(const std::string& lineageUrl, ReservingMemberRecord& member) const = 0;
};

/// A store kept in memory: reservations are made and dropped by calls, as the project service's
/// notices would. Counts its queries, so that a caller can tell whether it was asked.
class KR_PLATFORM_API InMemoryCollaborationDataStore final : public ICollaborationDataStore {
public:
    /// Another member takes the design; a later call for the same lineage replaces the holder.
    void reserve(const std::string& lineageUrl, ReservingMemberRecord member);
    void release(const std::string& lineageUrl);

    bool isReservedByOtherMember(const std::string& lineageUrl) const override;
    bool reservingMember(const std::string& lineageUrl, ReservingMemberRecord& member) const override;

    /// The number of queries answered so far.
    std::size_t queries() const { return m_queries; }

private:
    std::map<std::string, ReservingMemberRecord> m_reservations;
    mutable std::size_t m_queries = 0;
};

} // namespace Kr
