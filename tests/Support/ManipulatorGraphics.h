#pragma once

// The graphics side of the on-canvas handles, as far as tests need it: without it no handle is
// ever visible (nobody answers the visibility query) or active (nobody sets the active state bit).

#include "Common/StateChangeNotifyUtil.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Manipulators/Manipulator.h"

namespace KvTest {

/// A companion of every handle made, in the same test, after `installManipulatorGraphics`. It keeps the visibility
/// the handle asks for and answers the handle's visibility query with it; activation sets the
/// handle's active state bit and deactivation clears it. It reads where each fetched linear record
/// puts the handle.
class ManipulatorGraphics : public Kv::ScCompanion<Kv::Manipulator> {
public:
    explicit ManipulatorGraphics(Kv::Manipulator* manipulator);

    /// The companion of a handle, or null when the handle has none.
    static ManipulatorGraphics* of(const Kv::Manipulator* manipulator);

    bool shown() const { return m_shown; }
    /// How often the handle asked to change its visibility.
    int visibilityRequests() const { return m_visibilityRequests; }
    /// Whether a fetched linear record placed the handle, and where it put it.
    bool placed() const { return m_placed; }
    const OvGePoint3d& origin() const { return m_origin; }
    const OvGeVector3d& direction() const { return m_direction; }

    /// A whole drag as the graphics side runs it: activate, begin, one move per distance, end.
    /// The handle must be a linear one.
    void drag(std::initializer_list<double> distances);

private:
    void active(bool on);

    bool m_shown = false;
    int m_visibilityRequests = 0;
    bool m_placed = false;
    OvGePoint3d m_origin;
    OvGeVector3d m_direction;
};

/// Adds the companion's creator to the handles' companion factory, once, for the running test.
void installManipulatorGraphics();

} // namespace KvTest
