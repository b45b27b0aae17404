/*
 * Plays the graphics side of a handle by observing its notifications and writing back to its
 * state. The observers set up in the constructor record what the handle announces, and activation
 * goes back into the handle's state bits. Installation must come before the handle is made, since
 * the companion comes from the creator it adds.
 */
#include "Support/ManipulatorGraphics.h"

#include "Manipulators/Linear/LinearManipulator.h"
#include "Support/CompanionCreatorForATest.h"

namespace KvTest {

ManipulatorGraphics::ManipulatorGraphics(Kv::Manipulator* manipulator)
    : Kv::ScCompanion<Kv::Manipulator>(manipulator)
{
    if (!manipulator)
        return;
    observe(manipulator->m_visibilityNotification, [this](Kv::Manipulator::structVisiblity visibility) {
        m_shown = visibility.show;
        ++m_visibilityRequests;
    });
    // Answers through the reference: false until a visibility request has asked to show the
    // handle.
    observe(manipulator->m_visibleQueryNotification, [this](bool& visible) { visible = m_shown; });
    observe(manipulator->m_activeNotification, [this](bool on) { active(on); });
    observe(manipulator->m_placementDataNotification, [this](Kv::ManipulatorPlacementData* record) {
        const auto* linear = record ? record->query<Kv::LinearManipulatorPlacementData>() : nullptr;
        // A null, non-linear or unfetched record leaves the last placement as it was.
        if (!linear || !linear->isPlacementDataFetched)
            return;
        m_placed = true;
        m_origin = linear->initialPosition;
        m_direction = linear->direction;
    });
}

ManipulatorGraphics* ManipulatorGraphics::of(const Kv::Manipulator* manipulator)
{
    if (!manipulator)
        return nullptr;
    for (const auto& companion : manipulator->companions())
        if (auto* graphics = dynamic_cast<ManipulatorGraphics*>(companion.get()))
            return graphics;
    return nullptr;
}

void ManipulatorGraphics::active(bool on)
{
    auto* manipulator = getNotifier();
    const auto states = manipulator->states();
    // Changes one bit of the states just read, so the others survive.
    manipulator->states(on ? states | Kv::Manipulator::activeStateBit : states & ~Kv::Manipulator::activeStateBit);
}

void ManipulatorGraphics::drag(std::initializer_list<double> distances)
{
    auto* linear = dynamic_cast<Kv::LinearManipulator*>(getNotifier());
    if (!linear)
        return;
    linear->activateManipulator();
    linear->beginChanges();
    // For {1.0, 2.5} this sets two distances within one begin and end; an empty list sets none.
    for (double distance : distances)
        linear->distance(distance);
    linear->endChanges();
}

void installManipulatorGraphics()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    addCompanionCreatorForThisTest<Kv::Manipulator>(
        [](Kv::Manipulator* manipulator) { return Kv::createCompanionOnce<ManipulatorGraphics>(manipulator); });
    // Without this reset, a later test's install would return early and add no creator.
    restoreAfterThisTest([] { installed = false; });
}

} // namespace KvTest
