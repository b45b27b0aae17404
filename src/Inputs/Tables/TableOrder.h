#pragma once

// Reordering shared by the table wrapper, its rows and its columns.

#include <cstddef>
#include <vector>

namespace Kv::TableOrder {

/// Whether the order names each of 0 … count-1 exactly once.
inline bool isPermutation(const std::vector<unsigned int>& order, std::size_t count)
{
    if (order.size() != count)
        return false;
    std::vector<bool> seen(count, false);
    for (const unsigned int entry : order) {
        if (entry >= count || seen[entry])
            return false;
        seen[entry] = true;
    }
    return true;
}

/// Keeps the first `fixed` entries and puts, at each place fixed + i, the entry that stood at
/// `fixed + order[i]`; entries past the reordered run stay. False, leaving the items alone, unless
/// the order is a permutation of `count` places that all lie within the items.
template <class T>
bool reorderAfter(std::vector<T>& items, std::size_t fixed, std::size_t count, const std::vector<unsigned int>& order)
{
    if (order.empty() || fixed + count > items.size() || !isPermutation(order, count))
        return false;
    std::vector<T> reordered;
    reordered.reserve(items.size());
    reordered.insert(reordered.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(fixed));
    for (const unsigned int entry : order)
        reordered.push_back(items[fixed + entry]);
    reordered.insert(reordered.end(), items.begin() + static_cast<std::ptrdiff_t>(fixed + count), items.end());
    items = std::move(reordered);
    return true;
}

} // namespace Kv::TableOrder
