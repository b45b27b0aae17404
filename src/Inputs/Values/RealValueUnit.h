#pragma once

#include "Common/Export.h"

#include <memory>

namespace Kr::Units {
class ComplexUnit;
}

namespace Kv {

/// The unit of a real-value input: one the input owns, or the process-wide default unit (a plain
/// number), which no input owns and none destroys. Never null.
class KV_API RealValueUnit {
public:
    /// Takes over `unit`; null stands for the default unit.
    explicit RealValueUnit(Kr::Units::ComplexUnit* unit);
    ~RealValueUnit();
    RealValueUnit(const RealValueUnit&) = delete;
    RealValueUnit& operator=(const RealValueUnit&) = delete;

    Kr::Units::ComplexUnit* get() const { return m_unit; }

    /// Takes over `unit` (null: the default unit) when it is not the pointer held, destroying an
    /// owned earlier one; answers whether it did.
    bool reset(Kr::Units::ComplexUnit* unit);

private:
    struct Destroy {
        void operator()(Kr::Units::ComplexUnit* unit) const;
    };

    std::unique_ptr<Kr::Units::ComplexUnit, Destroy> m_owned;
    Kr::Units::ComplexUnit* m_unit;
};

} // namespace Kv
