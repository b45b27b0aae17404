#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace Kv {

class ScCompanionBase;

/// The process-wide list of companion creators of notifier class X. User-interface and graphics
/// libraries append their creators while they load; the companion-creation step of class level X
/// calls them, in list order, for every notifier it post-creates. Nothing removes a creator.
///
/// Each notifier class names its factory with an alias beside the class
/// (`CompanionClassFactoryForCommandBase`). The instance must exist once across libraries, so the
/// members that hold it are defined only in `CompanionClassFactoryImpl.h`, and the library that
/// defines X instantiates the factory there with `KV_COMPANION_CLASS_FACTORY_INSTANCE(X)`.
template <class X>
class KV_API CompanionClassFactoryFor {
public:
    /// Makes a companion for the notifier (carrying one strong reference), or nothing when the
    /// notifier already has one of its class.
    using Creator = std::function<Kr::StrongRefCreator<ScCompanionBase>(X*)>;

    CompanionClassFactoryFor(const CompanionClassFactoryFor&) = default;
    CompanionClassFactoryFor& operator=(const CompanionClassFactoryFor&) = default;
    CompanionClassFactoryFor(CompanionClassFactoryFor&& other) noexcept
        : m_creators(std::exchange(other.m_creators, {}))
    {
    }
    CompanionClassFactoryFor& operator=(CompanionClassFactoryFor&& other) noexcept
    {
        m_creators = std::exchange(other.m_creators, {});
        return *this;
    }
    ~CompanionClassFactoryFor() = default;

    /// The one instance, made on first use from any thread.
    static CompanionClassFactoryFor& get();

    /// A copy: appending to it leaves the factory as it is.
    std::vector<Creator> getCreators() const { return m_creators; }
    void addCreator(Creator creator) { m_creators.push_back(std::move(creator)); }
    std::size_t creatorCount() const { return m_creators.size(); }

private:
    CompanionClassFactoryFor() = default;
    static CompanionClassFactoryFor* _get();

    static std::mutex s_mutex;
    static std::atomic<CompanionClassFactoryFor*> s_published;

    std::vector<Creator> m_creators;
};

} // namespace Kv
