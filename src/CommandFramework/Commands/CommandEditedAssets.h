#pragma once

#include "Foundation/RefCounted.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace Kr {
class Asset;
class Document;
class DocumentLocker;
} // namespace Kr

namespace Kv {

/// The assets a command edits, in the order they were added; the first is the command's main
/// asset. A value held by its command. The assets are observed, never owned: one that dies as its
/// document closes keeps its place and reads null from then on, so that nobody reads it freed. The
/// list holds each asset once.
class CommandEditedAssets {
public:
    /// False for null. An asset already listed keeps its place, yet its referenced assets are
    /// still added when asked.
    bool add(Kr::Asset* asset, bool includeReferenced, bool referencedFlag);
    /// Keeps the order of the rest; an index past the end changes nothing.
    void remove(std::size_t index);
    /// Null past the end, and once the asset listed there has died.
    Kr::Asset* at(std::size_t index) const;
    /// Null when none is listed or the main asset has died.
    Kr::Asset* main() const { return at(0); }
    /// Counts the places, those of assets that died too.
    std::size_t size() const { return m_assets.size(); }
    /// The listed assets that live, in order.
    std::vector<Kr::Asset*> assets() const;
    /// Whether an asset listed has died since it was added.
    bool lostAny() const;

    /// The documents of the listed assets that live, each once.
    std::set<Kr::Document*> documents() const;
    /// Locks those documents and every document they refer to until the locker goes.
    Kr::DocumentLocker lockWithReferencedDocuments(const std::wstring& reason) const;

private:
    std::vector<Kr::PassiveRef<Kr::Asset>> m_assets;
};

} // namespace Kv
