/*
 * Declares the single object through which value inputs create handles, convert them to their
 * concrete kinds, and read or change them, all behind the `ValueInputHandles` interface. The
 * `make` methods answer a plain `Manipulator` pointer; the `as` methods turn such a pointer into
 * the concrete type that the reading and changing methods take. The class adds no fields and its
 * methods are const, so any change goes into the arguments: the handle, the record or the cache
 * passed in.
 */
#pragma once

#include "Common/Export.h"
#include "Inputs/Values/ValueInputHandles.h"

namespace Kv {

/// How the value inputs reach the handle kinds they make and read. The handles' registrations
/// install it while the library loads; the kinds that a command alone makes are one line each in
/// its table.
class KV_API ManipulatorValueHandles final : public ValueInputHandles {
public:
    Manipulator* make(ValueHandleKind kind, InteractiveCommandBase& command,
                      CommandInputBase* boundInput) const override;
    // An empty optional means there is no value, which a caller must keep apart from a value of 0.
    std::optional<Kr::Parameters::ParameterValue<double>> shown(ValueHandleKind kind,
                                                                Manipulator& handle) const override;

    Manipulator* makeDistance(LinearManipulatorPlacementData& record, RealValueCommandInput& input) const override;
    Manipulator* makeDistance(InteractiveCommandBase& command, RealValueCommandInput& input) const override;

    Manipulator* makeAngle(AngleManipulatorPlacementData& record) const override;
    AngleManipulator* asAngle(Manipulator* handle) const override;
    // The cache is a reference to the caller's shared pointer, so the call can replace what that
    // pointer holds. `restoreCache` takes a raw pointer instead and so gets no share in the
    // cache's lifetime.
    void cacheTransactionStep(AngleManipulator& handle, std::shared_ptr<AngleValueCommandStepCache>& cache,
                              Kr::ITransactionStepCacher::CacheContext context) const override;
    void restoreCache(AngleManipulator& handle, AngleValueCommandStepCache* cache) const override;
    double angle(const AngleManipulator& handle) const override;
    std::optional<double> circularCount(const AngleManipulator& handle) const override;

    const OvGeVector3d& initialPlaneNormal(const AngleManipulatorPlacementData& record) const override;
    Manipulator* makeCoupledAngle(AngleManipulatorPlacementData& record) const override;
    void bindCoupledAngle(Manipulator& handle, CoupledAngleValueCommandInput& input) const override;
    CoupledAngleManipulator* asCoupledAngle(Manipulator* handle) const override;
    OvGeVector3d currentOrigin(const CoupledAngleManipulator& handle) const override;
    OvGeMatrix3d initialPivot(const CoupledAngleManipulator& handle) const override;
    // Unlike `currentOrigin`, this takes the handle as non-const and answers nothing: the frame
    // goes into the handle.
    void currentPivotOrigin(CoupledAngleManipulator& handle, const OvGeMatrix3d& frame) const override;
    // Answers a reference where `initialPivot` answers a copy, so copy the matrix if it has to
    // outlast a change to the handle.
    const OvGeMatrix3d& pivotMatrix(const CoupledAngleManipulator& handle) const override;

    Manipulator* makeFlip(FlipManipulatorPlacementData& record, FlipCommandInput& input) const override;
    Manipulator* makeFlip(InteractiveCommandBase& command, FlipCommandInput& input) const override;
    FlipManipulator* asFlip(Manipulator* handle) const override;

    // The fillet and chamfer kinds have only a conversion here, with no maker of their own.
    FilletManipulator* asFillet(Manipulator* handle) const override;
    SingleDistanceChamferManipulator* asSingleDistanceChamfer(Manipulator* handle) const override;

    Manipulator* makeOneDGrid(InteractiveCommandBase& command, Info* distanceInfo, Info* countInfo,
                              Info* directionTypeInfo, Info* groupInfo, bool withSeparator) const override;
    OneDGridManipulator* asOneDGrid(Manipulator* handle) const override;
    void begin(OneDGridManipulator& handle) const override;
    void end(OneDGridManipulator& handle) const override;
    void enable(OneDGridManipulator& handle) const override;
    void disable(OneDGridManipulator& handle) const override;
    void childCommandInputs(const OneDGridManipulator& handle, std::vector<CommandInputBase*>& inputs) const override;
    const OneDGridData& gridData(const OneDGridManipulator& handle) const override;
    bool visible(const OneDGridManipulator& handle) const override;
    void visible(OneDGridManipulator& handle, bool show, bool flag) const override;
};

} // namespace Kv
