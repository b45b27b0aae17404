#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Kv {

class ScCompanionBase;

/// What every companion-class factory answers of its creators, whatever its notifier class: a
/// library about to be closed asks whether a creator it added is still there. A factory is listed
/// while it lives, so that the factory of a class of a library that is closed leaves the list.
class KV_API CompanionCreators {
public:
    /// Whether a creator of any factory is one that TEST accepts of its code: TEST is given the
    /// function that a plain function creator is, or else the type description of the callable.
    static bool any(const std::function<bool(const void*)>& test);

protected:
    CompanionCreators();
    CompanionCreators(const CompanionCreators&);
    CompanionCreators& operator=(const CompanionCreators&) = default;
    virtual ~CompanionCreators();

private:
    virtual bool anyOfThis(const std::function<bool(const void*)>& test) const = 0;
};

/// The process-wide list of companion creators of notifier class X. User-interface and graphics
/// libraries append their creators while they load; the companion-creation step of class level X
/// calls them, in list order, for every notifier it post-creates. Nothing removes a creator.
///
/// Each notifier class names its factory with an alias beside the class
/// (`CompanionClassFactoryForCommandBase`). The instance must exist once across libraries, so the
/// members that hold it are defined only in `CompanionClassFactoryImpl.h`, and the library that
/// defines X instantiates the factory there with `KV_COMPANION_CLASS_FACTORY_INSTANCE(X)`.
template <class X>
class KV_API CompanionClassFactoryFor final : public CompanionCreators {
public:
    /// Makes a companion for the notifier (carrying one strong reference), or nothing when the
    /// notifier already has one of its class.
    using Creator = std::function<Kr::StrongRefCreator<ScCompanionBase>(X*)>;

    CompanionClassFactoryFor(const CompanionClassFactoryFor&) = default;
    CompanionClassFactoryFor& operator=(const CompanionClassFactoryFor&) = default;
    CompanionClassFactoryFor(CompanionClassFactoryFor&& other) noexcept
        : CompanionCreators(other)
        , m_creators(std::exchange(other.m_creators, {}))
    {
    }
    CompanionClassFactoryFor& operator=(CompanionClassFactoryFor&& other) noexcept
    {
        m_creators = std::exchange(other.m_creators, {});
        return *this;
    }
    ~CompanionClassFactoryFor() override = default;

    /// The one instance, made on first use from any thread.
    static CompanionClassFactoryFor& get();

    /// A copy: appending to it leaves the factory as it is.
    std::vector<Creator> getCreators() const { return m_creators; }
    void addCreator(Creator creator) { m_creators.push_back(std::move(creator)); }
    std::size_t creatorCount() const { return m_creators.size(); }

private:
    CompanionClassFactoryFor() = default;
    static CompanionClassFactoryFor* _get();
    bool anyOfThis(const std::function<bool(const void*)>& test) const override
    {
        using Function = Kr::StrongRefCreator<ScCompanionBase> (*)(X*);
        return std::any_of(m_creators.begin(), m_creators.end(), [&](const Creator& creator) {
            if (const auto* function = creator.template target<Function>())
                return test(reinterpret_cast<const void*>(*function));
            return creator && test(&creator.target_type());
        });
    }

    static std::mutex s_mutex;
    static std::atomic<CompanionClassFactoryFor*> s_published;

    std::vector<Creator> m_creators;
};

} // namespace Kv
