#pragma once

#include "Foundation/Export.h"

#include <cstdint>

namespace Kr {

class Entity;

/// What happened to an entity, as its observers hear it.
class KR_PLATFORM_API DataChange {
public:
    /// The kinds of change, as flags. A change of several kinds carries their union.
    enum EChangeType : std::uint32_t {
        eNone = 0,
        eValue = 0x01,
        eGeometry = 0x02,
        eStructureChange = 0x04,
        eAll = 0x07,
    };

    /// Why a change reaches the design: done for the first time, or replayed by the transactions.
    enum ETransact : std::uint32_t {
        eTransactNone = 0,
        eDo = 0x01,
        eCommit = 0x02,
        eAbort = 0x04,
        eUndo = 0x08,
        eRedo = 0x10,
    };

    DataChange(Entity* entity, EChangeType type, ETransact transact)
        : m_entity(entity)
        , m_type(type)
        , m_transact(transact)
    {
    }

    /// True when `value` holds any flag of `flags`.
    static bool test(std::uint32_t value, std::uint32_t flags) { return (value & flags) != 0; }
    /// True for a change that an undo, a redo or an abort replays: it puts the design back as a
    /// step left it, which nobody may refuse.
    static bool replays(std::uint32_t transact) { return test(transact, eAbort | eUndo | eRedo); }
    /// The common kinds of two change types; `eNone` when either is `eNone`.
    static EChangeType intersect(EChangeType a, EChangeType b) { return EChangeType(a & b); }

    Entity* entity() const { return m_entity; }
    EChangeType type() const { return m_type; }
    ETransact transact() const { return m_transact; }

private:
    Entity* m_entity;
    EChangeType m_type;
    ETransact m_transact;
};

inline DataChange::EChangeType operator|(DataChange::EChangeType a, DataChange::EChangeType b)
{
    return DataChange::EChangeType(std::uint32_t(a) | std::uint32_t(b));
}

inline DataChange::ETransact operator|(DataChange::ETransact a, DataChange::ETransact b)
{
    return DataChange::ETransact(std::uint32_t(a) | std::uint32_t(b));
}

} // namespace Kr
