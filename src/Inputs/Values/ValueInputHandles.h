#pragma once

// What the value inputs ask of the handles they make and read. The handles are built on top of
// the inputs (a bound handle knows its input's class), so the inputs reach the handle kinds only
// through this interface, which the handle framework fills while the library loads.

#include "Common/Export.h"
#include "Common/InstalledHooks.h"
#include "Inputs/Values/ValueHandleKind.h"
#include "Model/Transactions/Transaction.h"
#include "Units/ParameterValue.h"

#include <memory>
#include <optional>
#include <vector>

class OvGeMatrix3d;
class OvGeVector3d;

namespace Kv {

class AngleManipulator;
class AngleManipulatorPlacementData;
struct AngleValueCommandStepCache;
class CommandInputBase;
class CoupledAngleManipulator;
class CoupledAngleValueCommandInput;
class FilletManipulator;
class FlipCommandInput;
class FlipManipulator;
class FlipManipulatorPlacementData;
class Info;
class InteractiveCommandBase;
class LinearManipulatorPlacementData;
class Manipulator;
class OneDGridData;
class OneDGridManipulator;
class RealValueCommandInput;
class SingleDistanceChamferManipulator;

class ValueInputHandles;
extern template class KV_API InstalledHooks<ValueInputHandles, WhenNotInstalled::NoDefaults>;

/// Every function that takes a reference or a handle pointer forwards to that handle; a handle
/// pointer may be null only where a function says so. Made handles are handed over unowned: the
/// caller gives them their owner.
class KV_API ValueInputHandles : public InstalledHooks<ValueInputHandles, WhenNotInstalled::NoDefaults> {
public:
    // --- By kind -------------------------------------------------------------------------------

    /// A handle of KIND for COMMAND, bound to BOUNDINPUT unless it is null; null when the command
    /// makes none. BOUNDINPUT must be of the input class that the kind binds; the linear kind
    /// makes nothing.
    virtual Manipulator* make(ValueHandleKind kind, InteractiveCommandBase& command,
                              CommandInputBase* boundInput) const = 0;
    /// The quantity HANDLE shows when it is of KIND (an angle with its expression, a count as a
    /// number), else nothing.
    virtual std::optional<Kr::Parameters::ParameterValue<double>> shown(ValueHandleKind kind,
                                                                        Manipulator& handle) const = 0;

    // --- Distance handles of real-value inputs, bound to INPUT ---------------------------------

    /// Null when the record makes no handle; the record stays the caller's.
    virtual Manipulator* makeDistance(LinearManipulatorPlacementData& record, RealValueCommandInput& input) const = 0;
    virtual Manipulator* makeDistance(InteractiveCommandBase& command, RealValueCommandInput& input) const = 0;

    // --- Angle handles -------------------------------------------------------------------------

    /// An unbound angle handle made from the record, which stays the caller's; may be null.
    virtual Manipulator* makeAngle(AngleManipulatorPlacementData& record) const = 0;
    /// HANDLE (which may be null) when it is an angle handle, of whatever kind, else null.
    virtual AngleManipulator* asAngle(Manipulator* handle) const = 0;
    virtual void cacheTransactionStep(AngleManipulator& handle, std::shared_ptr<AngleValueCommandStepCache>& cache,
                                      Kr::ITransactionStepCacher::CacheContext context) const = 0;
    virtual void restoreCache(AngleManipulator& handle, AngleValueCommandStepCache* cache) const = 0;
    /// The handle's angle without its expression.
    virtual double angle(const AngleManipulator& handle) const = 0;
    /// The count of a circular count handle; nothing for any other angle handle.
    virtual std::optional<double> circularCount(const AngleManipulator& handle) const = 0;

    /// The record's field of that name.
    virtual const OvGeVector3d& initialPlaneNormal(const AngleManipulatorPlacementData& record) const = 0;
    /// An unbound coupled angle handle made from the record, which stays the caller's; may be null.
    virtual Manipulator* makeCoupledAngle(AngleManipulatorPlacementData& record) const = 0;
    /// Binds INPUT to HANDLE, which `makeCoupledAngle` made.
    virtual void bindCoupledAngle(Manipulator& handle, CoupledAngleValueCommandInput& input) const = 0;
    /// HANDLE (which may be null) when it is a coupled angle handle, else null.
    virtual CoupledAngleManipulator* asCoupledAngle(Manipulator* handle) const = 0;
    virtual OvGeVector3d currentOrigin(const CoupledAngleManipulator& handle) const = 0;
    virtual OvGeMatrix3d initialPivot(const CoupledAngleManipulator& handle) const = 0;
    virtual void currentPivotOrigin(CoupledAngleManipulator& handle, const OvGeMatrix3d& frame) const = 0;
    virtual const OvGeMatrix3d& pivotMatrix(const CoupledAngleManipulator& handle) const = 0;

    // --- Flip handles, bound to INPUT ----------------------------------------------------------

    /// Null when the record makes no handle; the record stays the caller's.
    virtual Manipulator* makeFlip(FlipManipulatorPlacementData& record, FlipCommandInput& input) const = 0;
    virtual Manipulator* makeFlip(InteractiveCommandBase& command, FlipCommandInput& input) const = 0;
    /// HANDLE (which may be null) when it answers as a flip handle, else null.
    virtual FlipManipulator* asFlip(Manipulator* handle) const = 0;

    // --- Handles read by a handle-valued input -------------------------------------------------

    /// HANDLE (which may be null) when it is of the kind, else null.
    virtual FilletManipulator* asFillet(Manipulator* handle) const = 0;
    virtual SingleDistanceChamferManipulator* asSingleDistanceChamfer(Manipulator* handle) const = 0;

    // --- One-direction grid handles ------------------------------------------------------------

    /// The Infos are not owned and must outlive the handle; a null group Info makes no group.
    virtual Manipulator* makeOneDGrid(InteractiveCommandBase& command, Info* distanceInfo, Info* countInfo,
                                      Info* directionTypeInfo, Info* groupInfo, bool withSeparator) const = 0;
    /// HANDLE (which may be null) when it answers as a distance handle and is a grid handle.
    virtual OneDGridManipulator* asOneDGrid(Manipulator* handle) const = 0;
    virtual void begin(OneDGridManipulator& handle) const = 0;
    virtual void end(OneDGridManipulator& handle) const = 0;
    virtual void enable(OneDGridManipulator& handle) const = 0;
    virtual void disable(OneDGridManipulator& handle) const = 0;
    virtual void childCommandInputs(const OneDGridManipulator& handle,
                                    std::vector<CommandInputBase*>& inputs) const = 0;
    virtual const OneDGridData& gridData(const OneDGridManipulator& handle) const = 0;
    virtual bool visible(const OneDGridManipulator& handle) const = 0;
    virtual void visible(OneDGridManipulator& handle, bool show, bool flag) const = 0;
};

} // namespace Kv
