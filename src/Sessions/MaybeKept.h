#pragma once
// A session or a window that may be null, kept across a step that may reach a listener.

#include "Common/Lifetime.h"

#include <optional>

namespace Kv {

/// Keeps an object that may be null by a `Lifetime::Call` for as long as it stands.
class MaybeKept {
public:
    explicit MaybeKept(const Lifetime* object)
    {
        if (object)
            m_call.emplace(*object);
    }
    /// False for none, and once a listener has destroyed the object.
    bool lives() const { return m_call && m_call->lives(); }
    /// Lets the object go before the scope ends.
    void reset() { m_call.reset(); }

private:
    std::optional<Lifetime::Call> m_call;
};

} // namespace Kv
