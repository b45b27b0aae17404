/*
 * Loads and saves the placement records of three scale handles and gives those handles their
 * common ratio arithmetic. A fetched record sets the initial scale and puts the ratio back to 1; a
 * driver then moves the ratio through scalingRatio, which reports the change and lets onChanged
 * correct a ratio that is too small. A value arriving from the bound input takes a silent path
 * that bypasses both. The kinds differ here in their record fields and in whether a reset by a
 * record is reported. Their constructors and factories come from one macro, so a change to it
 * reaches all three.
 */
#include "Manipulators/Scale/ScaleRatioManipulators.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/JSON.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/PlacementRecordFields.h"

// Each concrete kind has its own instance, matching the type its constructors queue companions
// for. The shared ratio base has none.
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ScaleNonPropManipulator);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ScalePlaneManipulator);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ScaleUniformManipulator);

namespace Kv {

namespace {

/// A ratio below this is taken for a slip of the drag, unless zero is allowed.
constexpr double smallestRatio = 0.001;

// One table serves both writing and reading, so a key cannot differ between the two directions. A
// new record member takes part in JSON only once it has a row here.
const PlacementFields::Field<ScaleNonPropManipulatorPlacementData> scaleNonPropFields[] = {
    {"uAxis", &ScaleNonPropManipulatorPlacementData::uAxis},
    {"vAxis", &ScaleNonPropManipulatorPlacementData::vAxis},
    {"scale", &ScaleNonPropManipulatorPlacementData::scale},
    {"showU", &ScaleNonPropManipulatorPlacementData::showU},
    {"showV", &ScaleNonPropManipulatorPlacementData::showV},
    {"isAllowZero", &ScaleNonPropManipulatorPlacementData::isAllowZero},
};

const PlacementFields::Field<ScalePlaneManipulatorPlacementData> scalePlaneFields[] = {
    {"uAxis", &ScalePlaneManipulatorPlacementData::uAxis},
    {"vAxis", &ScalePlaneManipulatorPlacementData::vAxis},
    {"scale", &ScalePlaneManipulatorPlacementData::scale},
    {"isAllowZero", &ScalePlaneManipulatorPlacementData::isAllowZero},
};

// No axes here: one ratio applies in every direction.
const PlacementFields::Field<ScaleUniformManipulatorPlacementData> scaleUniformFields[] = {
    {"scale", &ScaleUniformManipulatorPlacementData::scale},
    {"isAllowZero", &ScaleUniformManipulatorPlacementData::isAllowZero},
};

} // namespace

// --- Records -------------------------------------------------------------------------------

ScaleNonPropManipulatorPlacementData::~ScaleNonPropManipulatorPlacementData() = default;

// The linear part goes out first, then the rows of the table in their order.
void ScaleNonPropManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    LinearManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, scaleNonPropFields);
}

bool ScaleNonPropManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    // Own fields are read before the linear ones, the reverse of writing. The result is the linear
    // record's alone, and a false one does not undo what was read here.
    PlacementFields::readAll(in, *this, scaleNonPropFields);
    return LinearManipulatorPlacementData::onFromJSON(in);
}

ScalePlaneManipulatorPlacementData::~ScalePlaneManipulatorPlacementData() = default;

void ScalePlaneManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    LinearManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, scalePlaneFields);
}

bool ScalePlaneManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, scalePlaneFields);
    return LinearManipulatorPlacementData::onFromJSON(in);
}

ScaleUniformManipulatorPlacementData::~ScaleUniformManipulatorPlacementData() = default;

void ScaleUniformManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    LinearManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, scaleUniformFields);
}

bool ScaleUniformManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, scaleUniformFields);
    return LinearManipulatorPlacementData::onFromJSON(in);
}

// --- The shared ratio behaviour ------------------------------------------------------------

ScaleRatioManipulator::ScaleRatioManipulator(InteractiveCommandBase* command)
    : LinearManipulator(command, 0, 0)
    , BoundInputManipulator<RealValueCommandInput>(FollowedValueChanges{})
{
}

// Reached through makeFromRecord, which passes the record's parent manipulator. It must set up the
// input binding exactly as the command constructor does, or handles made from a record would treat
// their input differently.
ScaleRatioManipulator::ScaleRatioManipulator(Manipulator* parent)
    : LinearManipulator(parent, 0, 0)
    , BoundInputManipulator<RealValueCommandInput>(FollowedValueChanges{})
{
}

// A copy observes the same input but has no subscription of its own.
ScaleRatioManipulator::ScaleRatioManipulator(const ScaleRatioManipulator& other) = default;

ScaleRatioManipulator::~ScaleRatioManipulator()
{
    // Unbinding ends the subscription, so an input that outlives the handle does not call into a
    // destroyed object.
    commandInput(nullptr);
}

void ScaleRatioManipulator::scalingRatio(double ratio)
{
    // The comparison is exact, with no tolerance: 1.5 after 1.5 is silent, while the slightest
    // difference is reported.
    if (ratio == m_scalingRatio)
        return;
    // Stored before the report, so that onChanged and listeners work on the new ratio. With an
    // initial scale of 2, a ratio of 1.5 makes scale() return 3.
    m_scalingRatio = ratio;
    changed(true);
}

// Folds the scale so far into a new starting point. With initial scale 2 and ratio 1.5 the scale
// is 3; a record carrying 3 gives initial scale 3 and ratio 1, still 3. Without the reset of the
// ratio it would become 4.5.
void ScaleRatioManipulator::restartFrom(double recordScale, bool recordAllowsZero, bool reportReset)
{
    // Must come before the reset, so that a listener of the reported change computes the scale
    // from the new record.
    m_initialScale = recordScale;
    // The reported branch goes through scalingRatio and so stays silent when the ratio is already
    // 1, even if the initial scale has just changed.
    if (reportReset)
        scalingRatio(1.0);
    else
        m_scalingRatio = 1.0;
    // Taking the rule after the reset does not affect the snap in onChanged, because a ratio of 1
    // passes under either rule.
    m_isAllowZero = recordAllowsZero;
}

void ScaleRatioManipulator::onChanged()
{
    // Runs inside the change being reported; nothing further is reported.
    if (!m_isAllowZero && m_scalingRatio < smallestRatio)
        m_scalingRatio = 1.0;
}

void ScaleRatioManipulator::onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent&)
{
    // Stores only: the typed value is already the input's, nothing is reported back.
    m_initialScale = 1.0;
    // With the initial scale at 1, scale() equals the typed value: 2.5 gives 1 * 2.5. Had an
    // initial scale of 2 been kept, the same entry would give 5. Assigning the member instead of
    // calling scalingRatio is what keeps this silent.
    m_scalingRatio = input.value();
}

// --- The kinds -----------------------------------------------------------------------------

#define KV_SCALE_RATIO_KIND(Kind)                                                                                      \
    Kind::Kind(InteractiveCommandBase* command)                                                                        \
        : ScaleRatioManipulator(command)                                                                               \
    {                                                                                                                  \
        queueCompanionCreation<Kind>();                                                                                \
    }                                                                                                                  \
    Kind::Kind(Manipulator* parent)                                                                                    \
        : ScaleRatioManipulator(parent)                                                                                \
    {                                                                                                                  \
        queueCompanionCreation<Kind>();                                                                                \
    }                                                                                                                  \
    Kind::Kind(const Kind& other) = default;                                                                           \
    Kind::~Kind() = default;                                                                                           \
    Kind* Kind::make(InteractiveCommandBase* command)                                                                  \
    {                                                                                                                  \
        auto* manipulator = new Kind(command);                                                                         \
        return manipulator->postCreation() ? manipulator : nullptr;                                                    \
    }                                                                                                                  \
    Kind* Kind::make(Kind##PlacementData& record)                                                                      \
    {                                                                                                                  \
        return makeFromRecord<Kind>(record);                                                                           \
    }

// Each kind queues companions from its own constructor, because only there is the concrete type
// known. A kind added here needs a record type named after it with the suffix PlacementData, and
// must befriend ScaleRatioManipulator, whose makeFromRecord calls the protected constructor. The
// factory taking a command returns null when postCreation reports failure, so callers have to
// check it.
KV_SCALE_RATIO_KIND(ScaleNonPropManipulator)
KV_SCALE_RATIO_KIND(ScalePlaneManipulator)
KV_SCALE_RATIO_KIND(ScaleUniformManipulator)

#undef KV_SCALE_RATIO_KIND

void ScaleNonPropManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // A null record, or one of another kind, skips the restart and leaves the current scale, ratio
    // and zero rule alone.
    if (const auto* own = record ? record->query<ScaleNonPropManipulatorPlacementData>() : nullptr)
        restartFrom(own->scale, own->isAllowZero, false);
    // Called for any record, null included, and after the restart, so the linear part already
    // finds the new scale in place.
    LinearManipulator::onFetchedPlacementData(record);
}

void ScalePlaneManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // The only kind that passes true: a ratio other than 1 is reset as a reported change, and this
    // happens before the linear part of the record is taken.
    if (const auto* own = record ? record->query<ScalePlaneManipulatorPlacementData>() : nullptr)
        restartFrom(own->scale, own->isAllowZero, true);
    LinearManipulator::onFetchedPlacementData(record);
}

void ScaleUniformManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // An untouched record has scale 1, so after this restart scale() equals the ratio itself until
    // another scale is set.
    if (const auto* own = record ? record->query<ScaleUniformManipulatorPlacementData>() : nullptr)
        restartFrom(own->scale, own->isAllowZero, false);
    LinearManipulator::onFetchedPlacementData(record);
}

} // namespace Kv
