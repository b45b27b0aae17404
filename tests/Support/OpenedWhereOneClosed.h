#pragma once
// A document opened at the address of one that closed, for the tests of what tells a newcomer from
// the document that lay there before. Only an allocator that hands freed memory straight back puts
// one there: such a test plays in an instance whose allocator does (`KvTest::freedMemoryHandedBack`).

#include "Model/Documents/Document.h"

#include <cstdint>
#include <vector>

namespace KvTest {

/// Opens documents through OPEN until one lands at the address CLOSED, where a closed document lay,
/// and closes the others again: the one found there, or null when none of TRIES did.
template <class Open>
Kr::Document* openWhereOneClosed(const void* closed, Open open, int tries = 32)
{
    const auto closedAt = reinterpret_cast<std::uintptr_t>(closed);
    Kr::Document* fresh = nullptr;
    std::vector<Kr::Document*> elsewhere;
    for (int attempt = 0; attempt < tries && !fresh; ++attempt) {
        Kr::Document* opened = open();
        if (reinterpret_cast<std::uintptr_t>(opened) == closedAt)
            fresh = opened;
        else
            elsewhere.push_back(opened);
    }
    for (Kr::Document* opened : elsewhere)
        Kr::DocumentMgr::get().closeDocument(opened);
    return fresh;
}

} // namespace KvTest
