/*
 * Makes the handles for value inputs and reads their values back, so that the inputs can work with
 * handle classes they know only by forward declaration. Calls that name a ValueHandleKind go
 * through a constant table in which the kind's number is the row index and each row pairs a maker
 * with a reader. The other methods each serve one handle class: some make a handle and may bind
 * its input, some narrow a Manipulator pointer and give null for a different class, and the rest
 * forward to the handle or its record.
 */
#include "Manipulators/ManipulatorValueHandles.h"

#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CoupledAngleValueCommandInput.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/Angle/CoupledAngleManipulator.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/LinearCountManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Planar/CircleSizeManipulators.h"
#include "Manipulators/Point/FlipManipulator.h"
#include "Manipulators/Scale/ScaleLinearManipulator.h"

#include <array>
#include <type_traits>

namespace Kv {

namespace {

using Shown = Kr::Parameters::ParameterValue<double>;

/// What one kind makes and what it shows.
struct KindEntry {
    // Read only by the compile-time order check; the lookup goes by index and does not look at it.
    ValueHandleKind kind;
    // May return null. Makers whose kind binds no input ignore boundInput, and the others accept
    // null for it.
    Manipulator* (*make)(InteractiveCommandBase& command, CommandInputBase* boundInput);
    // Gives an empty result when the handle is not of the class this row reads.
    std::optional<Shown> (*shown)(Manipulator& handle);
};

/// Makes a `Handle` for the command; `Input` is the input class it binds, void for a kind that
/// binds none.
template <class Handle, class Input>
Manipulator* makeFor(InteractiveCommandBase& command, CommandInputBase* boundInput)
{
    // The factory may return null, so binding is guarded. An input of a class other than Input
    // comes out of the cast as null and is passed to commandInput as null. For a void Input the
    // whole branch is discarded at compile time, so such a handle needs no commandInput.
    Handle* handle = Handle::make(&command);
    if constexpr (!std::is_void_v<Input>)
        if (handle && boundInput)
            handle->commandInput(dynamic_cast<Input*>(boundInput));
    return handle;
}

// Fills the linear row, so that the lookup can call the maker without testing the pointer. Callers
// get null for that kind; makeDistance is the way to a distance handle.
Manipulator* makesNone(InteractiveCommandBase&, CommandInputBase*)
{
    return nullptr;
}

// A checked cast, so that kinds without an interface id of their own are found too.
template <class Handle, auto read>
std::optional<Shown> shownBy(Manipulator& handle)
{
    // The reader is a template argument, which gives each row a plain function pointer with the
    // class and the reader built in. A reader may return a double or a finished Shown: a distance
    // of 2.5 is wrapped as Shown(2.5), an angle is already one.
    if (const auto* kind = dynamic_cast<const Handle*>(&handle))
        return Shown(read(*kind));
    return std::nullopt;
}

double distance(const LinearManipulator& handle)
{
    return handle.distance();
}
// Passes on the whole parameter value, whereas ManipulatorValueHandles::angle returns just its
// number.
Shown angleOf(const AngleManipulator& handle)
{
    return handle.angle();
}
// The count parameter is converted into a double parameter, because all rows must share one result
// type.
Shown countOf(const CircularCountManipulator& handle)
{
    return Kr::Parameters::ParameterUtil::toParameterDoubleValue(handle.countParam());
}
double scale(const ScaleLinearManipulator& handle)
{
    return handle.scale();
}
double radius(const FilletManipulator& handle)
{
    return handle.radius();
}
double depth(const HoleDepthManipulator& handle)
{
    return handle.depth();
}
double chamferDistance(const SingleDistanceChamferManipulator& handle)
{
    return handle.chamferDistance();
}
double diameter(const DiameterManipulator& handle)
{
    return handle.diameter();
}
// A count of 5 is shown as 5.0.
double count(const LinearCountManipulator& handle)
{
    return static_cast<double>(handle.count());
}

// In the order of the kinds.
constexpr std::array<KindEntry, valueHandleKindCount> kinds{{
    {ValueHandleKind::linear, makesNone, shownBy<LinearManipulator, distance>},
    {ValueHandleKind::angle, makeFor<AngleManipulator, AngleValueCommandInput>, shownBy<AngleManipulator, angleOf>},
    {ValueHandleKind::circularAngle, makeFor<CircularAngleManipulator, AngleValueCommandInput>,
     shownBy<AngleManipulator, angleOf>},
    {ValueHandleKind::circularCount, makeFor<CircularCountManipulator, void>,
     shownBy<CircularCountManipulator, countOf>},
    {ValueHandleKind::scaleLinear, makeFor<ScaleLinearManipulator, RealValueCommandInput>,
     shownBy<ScaleLinearManipulator, scale>},
    {ValueHandleKind::fillet, makeFor<FilletManipulator, RealValueCommandInput>, shownBy<FilletManipulator, radius>},
    {ValueHandleKind::holeDepth, makeFor<HoleDepthManipulator, void>, shownBy<HoleDepthManipulator, depth>},
    {ValueHandleKind::singleDistanceChamfer, makeFor<SingleDistanceChamferManipulator, void>,
     shownBy<SingleDistanceChamferManipulator, chamferDistance>},
    {ValueHandleKind::diameter, makeFor<DiameterManipulator, void>, shownBy<DiameterManipulator, diameter>},
    {ValueHandleKind::linearCount, makeFor<LinearCountManipulator, LinearCountCommandInput>,
     shownBy<LinearCountManipulator, count>},
}};

// Compares each row's kind with its index. With the fillet row missing, holeDepth, which is kind
// 6, would stand at index 5 and the build would stop; two swapped rows are caught in the same way.
constexpr bool inKindOrder()
{
    // A line left out leaves a value-initialised entry at the end, whose kind is the first one.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (static_cast<std::size_t>(kinds[i].kind) != i)
            return false;
    return true;
}
static_assert(inKindOrder(), "one entry per kind, in the order of the kinds");

// The kind must be one of those in the table, since the index is not range-checked. The diameter
// kind is 8 and so picks the ninth row.
const KindEntry& entryOf(ValueHandleKind kind)
{
    return kinds[static_cast<std::size_t>(kind)];
}

// Takes the concrete handle type, because commandInput is called on it before the pointer is
// widened to Manipulator. A null handle is passed through unbound.
template <class Handle>
Manipulator* boundTo(Handle* handle, auto& input)
{
    if (handle)
        handle->commandInput(&input);
    return handle;
}

} // namespace

Manipulator* ManipulatorValueHandles::make(ValueHandleKind kind, InteractiveCommandBase& command,
                                           CommandInputBase* boundInput) const
{
    return entryOf(kind).make(command, boundInput);
}

// The kind has to match the handle, otherwise the result is empty. The angle and circularAngle
// kinds share one reader, so either of them reads an angle handle.
std::optional<Kr::Parameters::ParameterValue<double>> ManipulatorValueHandles::shown(ValueHandleKind kind,
                                                                                     Manipulator& handle) const
{
    return entryOf(kind).shown(handle);
}

// Distance handles are made from the record of the linear kind; no separate record class is used
// for them.
Manipulator* ManipulatorValueHandles::makeDistance(LinearManipulatorPlacementData& record,
                                                   RealValueCommandInput& input) const
{
    return boundTo(DistanceManipulator::make(&record), input);
}

Manipulator* ManipulatorValueHandles::makeDistance(InteractiveCommandBase& command, RealValueCommandInput& input) const
{
    return boundTo(DistanceManipulator::make(&command, 0, 0), input);
}

// Binds no input itself, unlike makeDistance.
Manipulator* ManipulatorValueHandles::makeAngle(AngleManipulatorPlacementData& record) const
{
    return AngleManipulator::make(&record);
}

// Null in gives null out, and so does a handle of a different class.
AngleManipulator* ManipulatorValueHandles::asAngle(Manipulator* handle) const
{
    return dynamic_cast<AngleManipulator*>(handle);
}

void ManipulatorValueHandles::cacheTransactionStep(AngleManipulator& handle,
                                                   std::shared_ptr<AngleValueCommandStepCache>& cache,
                                                   Kr::ITransactionStepCacher::CacheContext context) const
{
    // The cache pointer is passed by reference, which lets the handle fill or replace the caller's
    // pointer. Restoring takes a raw pointer instead, so ownership stays with the caller.
    handle.cacheTransactionStep(cache, context);
}

void ManipulatorValueHandles::restoreCache(AngleManipulator& handle, AngleValueCommandStepCache* cache) const
{
    handle.restoreCache(cache);
}

double ManipulatorValueHandles::angle(const AngleManipulator& handle) const
{
    return handle.angle().value();
}

std::optional<double> ManipulatorValueHandles::circularCount(const AngleManipulator& handle) const
{
    // An empty result means that this is not a count handle, which differs from a count of 0.
    if (const auto* count = dynamic_cast<const CircularCountManipulator*>(&handle))
        return static_cast<double>(count->countParam().value());
    return std::nullopt;
}

// Passes on a reference; copy the vector if it is needed after the record is gone.
const OvGeVector3d& ManipulatorValueHandles::initialPlaneNormal(const AngleManipulatorPlacementData& record) const
{
    return record.initialPlaneNormal();
}

// Making and binding are separate steps for this handle: the result is unbound as far as this call
// goes, and bindCoupledAngle attaches the input afterwards.
Manipulator* ManipulatorValueHandles::makeCoupledAngle(AngleManipulatorPlacementData& record) const
{
    return CoupledAngleManipulator::make(&record);
}

void ManipulatorValueHandles::bindCoupledAngle(Manipulator& handle, CoupledAngleValueCommandInput& input) const
{
    // The cast is unchecked, so the handle must really be a CoupledAngleManipulator, such as a
    // non-null result of makeCoupledAngle or one that asCoupledAngle has recognised. Passing a
    // different handle is undefined behaviour.
    static_cast<CoupledAngleManipulator&>(handle).commandInput(&input);
}

CoupledAngleManipulator* ManipulatorValueHandles::asCoupledAngle(Manipulator* handle) const
{
    return dynamic_cast<CoupledAngleManipulator*>(handle);
}

OvGeVector3d ManipulatorValueHandles::currentOrigin(const CoupledAngleManipulator& handle) const
{
    return handle.getCurrentOrigin();
}

OvGeMatrix3d ManipulatorValueHandles::initialPivot(const CoupledAngleManipulator& handle) const
{
    return handle.getInitialPivot();
}

void ManipulatorValueHandles::currentPivotOrigin(CoupledAngleManipulator& handle, const OvGeMatrix3d& frame) const
{
    handle.setCurrentPivotOrigin(frame);
}

const OvGeMatrix3d& ManipulatorValueHandles::pivotMatrix(const CoupledAngleManipulator& handle) const
{
    return handle.pivotMatrix();
}

// The input goes into the factory itself and is not attached afterwards as boundTo does, so there
// is no second step for the caller.
Manipulator* ManipulatorValueHandles::makeFlip(FlipManipulatorPlacementData& record, FlipCommandInput& input) const
{
    return FlipManipulator::make(&record, &input);
}

Manipulator* ManipulatorValueHandles::makeFlip(InteractiveCommandBase& command, FlipCommandInput& input) const
{
    return FlipManipulator::make(&command, &input);
}

FlipManipulator* ManipulatorValueHandles::asFlip(Manipulator* handle) const
{
    // Goes by interface id, which works because FlipManipulator has an identity of its own. The
    // fillet and chamfer lookups below rely on the same.
    return Kr::queryInterface<FlipManipulator>(handle);
}

FilletManipulator* ManipulatorValueHandles::asFillet(Manipulator* handle) const
{
    return Kr::queryInterface<FilletManipulator>(handle);
}

SingleDistanceChamferManipulator* ManipulatorValueHandles::asSingleDistanceChamfer(Manipulator* handle) const
{
    return Kr::queryInterface<SingleDistanceChamferManipulator>(handle);
}

Manipulator* ManipulatorValueHandles::makeOneDGrid(InteractiveCommandBase& command, Info* distanceInfo, Info* countInfo,
                                                   Info* directionTypeInfo, Info* groupInfo, bool withSeparator) const
{
    return OneDGridManipulator::make(&command, distanceInfo, countInfo, directionTypeInfo, groupInfo, withSeparator);
}

OneDGridManipulator* ManipulatorValueHandles::asOneDGrid(Manipulator* handle) const
{
    // The grid handle has no identity of its own in the registrations, so the query can only
    // establish that the handle is some kind of distance handle. The dynamic_cast then separates
    // the two: a plain DistanceManipulator passes the first test, fails the second and gives null.
    return Kr::queryInterface<DistanceManipulator>(handle) ? dynamic_cast<OneDGridManipulator*>(handle) : nullptr;
}

// Nothing here pairs this call with end; that is left to the caller.
void ManipulatorValueHandles::begin(OneDGridManipulator& handle) const
{
    handle.begin();
}

void ManipulatorValueHandles::end(OneDGridManipulator& handle) const
{
    handle.end();
}

void ManipulatorValueHandles::enable(OneDGridManipulator& handle) const
{
    handle.enable();
}

void ManipulatorValueHandles::disable(OneDGridManipulator& handle) const
{
    handle.disable();
}

void ManipulatorValueHandles::childCommandInputs(const OneDGridManipulator& handle,
                                                 std::vector<CommandInputBase*>& inputs) const
{
    // The vector is not cleared here, so what the caller already has in it reaches the handle
    // unchanged.
    handle.childCommandInputs(inputs);
}

const OneDGridData& ManipulatorValueHandles::gridData(const OneDGridManipulator& handle) const
{
    return handle.gridData();
}

bool ManipulatorValueHandles::visible(const OneDGridManipulator& handle) const
{
    return handle.visible();
}

void ManipulatorValueHandles::visible(OneDGridManipulator& handle, bool show, bool flag) const
{
    handle.visible(show, flag);
}

} // namespace Kv
