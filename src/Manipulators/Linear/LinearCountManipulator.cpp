/*
 * Keeps a whole-number count in step with a real-valued input and with a drag handled elsewhere.
 * The count arrives by three paths: the setter, a value change of the bound input, and a fetched
 * record, which makes the handle reread the input. The first two report through changed with the
 * current drag flag, while the third stores silently. Binding lasts until another input is bound,
 * the input goes away or the handle is destroyed.
 */
#include "Manipulators/Linear/LinearCountManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/SaturatingCast.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::LinearCountManipulator);

namespace Kv {

namespace {

using LinearCount = LinearCountManipulatorPlacementData;

const PlacementFields::Field<LinearCount> linearCountFields[] = {
    {"initialPosition", &LinearCount::initialPosition},
    {"currentPosition", &LinearCount::currentPosition},
    {"direction", &LinearCount::direction},
};

} // namespace

LinearCountManipulatorPlacementData::~LinearCountManipulatorPlacementData() = default;

void LinearCountManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, linearCountFields);
}

bool LinearCountManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, linearCountFields);
    return true;
}

LinearCountManipulator::LinearCountManipulator(InteractiveCommandBase* command)
    : Manipulator(command)
    , BoundInputManipulator({})
{
    queueCompanionCreation<LinearCountManipulator>();
}

LinearCountManipulator::LinearCountManipulator(Manipulator* parent)
    : Manipulator(parent)
    , BoundInputManipulator({})
{
    queueCompanionCreation<LinearCountManipulator>();
}

LinearCountManipulator::~LinearCountManipulator()
{
    // Ends the subscription while this object is still whole, so no value change can call into a
    // half-destroyed handle.
    bindInput(nullptr);
}

LinearCountManipulator* LinearCountManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new LinearCountManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

LinearCountManipulator* LinearCountManipulator::make(Manipulator* parent)
{
    auto* manipulator = new LinearCountManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

LinearCountManipulator* LinearCountManipulator::make(LinearCountManipulatorPlacementData* record)
{
    // A child takes its command from its parent; a record without one cannot place a handle.
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator = new LinearCountManipulator(record->parentManipulator);
    // The record that supplied the parent also places the new child, so no separate query is made
    // here.
    return placedByRecord(manipulator, record);
}

void LinearCountManipulator::count(std::int32_t count)
{
    // Stored before the report, so code that runs inside changed already reads the new count.
    // Negative and zero counts are accepted as they come.
    m_count = count;
    changed(m_isDragging);
}

LinearCountCommandInput* LinearCountManipulator::commandInput() const
{
    // Only a linear count input is ever bound.
    return static_cast<LinearCountCommandInput*>(boundInput());
}

void LinearCountManipulator::commandInput(LinearCountCommandInput* input)
{
    // The narrower parameter type is what makes the downcast in the getter valid: binding another
    // kind of real-value input to this handle would break it.
    bindInput(input);
}

void LinearCountManipulator::requeryPlacementData()
{
    requery<LinearCountManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void LinearCountManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // The count is reread only if the record is of this kind, is marked as fetched and an input is
    // bound; otherwise the old count stays. Assigning m_count directly, not through the setter, is
    // what keeps this silent.
    if (const auto* linearCount = record ? record->query<LinearCountManipulatorPlacementData>() : nullptr)
        if (linearCount->isPlacementDataFetched && boundInput())
            m_count = saturatingInt32(boundInput()->value());
    Manipulator::onFetchedPlacementData(record);
}

void LinearCountManipulator::onFollowedValueChange(RealValueCommandInput& input,
                                                   const CommandInputValueChangeEvent& /*event*/)
{
    // For example, 3.7 gives 3, -2.9 gives -2 and 5e9 gives 2147483647. The input itself keeps its
    // unrounded value, since nothing is written back here.
    m_count = saturatingInt32(input.value());
    changed(m_isDragging);
}

} // namespace Kv
