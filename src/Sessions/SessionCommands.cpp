/*
 * Links the standing notes into a chain, innermost first, through which a manager's throw reaches
 * those made for it.
 */
#include "Sessions/SessionCommands.h"

#include <utility>

namespace Kv {

template class InstalledHooks<SessionCommands>;

namespace {
HeldBeginsThrowNote* innermostNote = nullptr;
}

HeldBeginsThrowNote::HeldBeginsThrowNote(const CommandMgr* manager)
    : m_manager(manager)
    , m_outer(std::exchange(innermostNote, this))
{
}

HeldBeginsThrowNote::~HeldBeginsThrowNote()
{
    // Notes must go in reverse order of their making.
    innermostNote = m_outer;
}

void HeldBeginsThrowNote::name(const CommandMgr* manager, const std::exception_ptr& thrown)
{
    // No stop at a match: nested notes may share one manager.
    for (HeldBeginsThrowNote* note = innermostNote; note; note = note->m_outer)
        if (note->m_manager == manager)
            note->m_named = thrown;
}

} // namespace Kv
