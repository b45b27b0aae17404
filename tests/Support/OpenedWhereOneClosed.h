#pragma once
// A document opened at the address of one that closed, for the tests of what tells a newcomer from
// the document that lay there before. Only an allocator that hands freed memory straight back puts
// one there: such a test plays in an instance whose allocator does (`KvTest::freedMemoryHandedBack`).

#include "Model/Documents/Document.h"

#include <cstdint>
#include <vector>

namespace KvTest {

/// Makes things through MAKE until one lands at the address WENT, where one that went lay: the one
/// found there, or null when none of TRIES did. What lands elsewhere is left as it is.
template <class Make>
auto madeWhereOneWent(const void* went, Make make, int tries = 32) -> decltype(make())
{
    const auto wentAt = reinterpret_cast<std::uintptr_t>(went);
    for (int attempt = 0; attempt < tries; ++attempt) {
        auto made = make();
        if (reinterpret_cast<std::uintptr_t>(made) == wentAt)
            return made;
    }
    return nullptr;
}

/// Opens documents through OPEN until one lands at the address CLOSED, where a closed document lay,
/// and closes the others again: the one found there, or null when none of TRIES did.
template <class Open>
Kr::Document* openWhereOneClosed(const void* closed, Open open, int tries = 32)
{
    std::vector<Kr::Document*> opened;
    Kr::Document* fresh = madeWhereOneWent(
        closed,
        [&] {
            opened.push_back(open());
            return opened.back();
        },
        tries);
    for (Kr::Document* other : opened)
        if (other != fresh)
            Kr::DocumentMgr::get().closeDocument(other);
    return fresh;
}

} // namespace KvTest
