#pragma once

#include "Geometry/OvGePlanarEnt.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Manipulators/ManipulatorReferenceData.h"

#include <memory>
#include <vector>

namespace Kv {

class PointOnLineCommandInput;
class PointOnLineManipulator;

using CompanionClassFactoryForPointOnLineManipulator = CompanionClassFactoryFor<PointOnLineManipulator>;

/// A reference line of the point-on-line handle, with an optional plane that copies share.
struct KV_API PointOnLineReferenceData : ManipulatorReferenceData {
    KR_INTERFACE(Kv::PointOnLineReferenceData, ManipulatorReferenceData)

public:
    PointOnLineReferenceData() = default;
    PointOnLineReferenceData(const Kr::StrongRef<Kr::Selection>& selection, bool flag,
                             Kr::Parameters::ParameterValue<double> parameter);
    PointOnLineReferenceData(const Kr::StrongRef<Kr::Selection>& selection, bool flag,
                             Kr::Parameters::ParameterValue<double> parameter, std::shared_ptr<OvGePlane> plane);
    PointOnLineReferenceData(const PointOnLineReferenceData&) = default;
    PointOnLineReferenceData& operator=(const PointOnLineReferenceData&) = default;
    ~PointOnLineReferenceData() override;

    /// Empty unless given.
    std::shared_ptr<OvGePlane> m_plane;
};

/// The record of the point-on-line handle. Its JSON form is exactly the linear record's; the added
/// fields are carried for the command and the companions only, and the record owns nothing they
/// point at.
class KV_API PointOnLineManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::PointOnLineManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    PointOnLineManipulatorPlacementData() = default;
    PointOnLineManipulatorPlacementData(const PointOnLineManipulatorPlacementData&) = default;
    PointOnLineManipulatorPlacementData& operator=(const PointOnLineManipulatorPlacementData&) = default;
    ~PointOnLineManipulatorPlacementData() override;

    std::vector<OvGePoint3d> points;
    std::vector<Kr::Object*> objects;
    bool flag = false;
};

/// A linear handle for a point on a line. It keeps the point's position and the reference lines
/// it owns, and serves a point-on-line input of another library, which it only points at: it
/// hears no input and writes into none.
class KV_API PointOnLineManipulator : public LinearManipulator {
    KR_INTERFACE(Kv::PointOnLineManipulator, LinearManipulator)

public:
    static PointOnLineManipulator* make(InteractiveCommandBase* command, int textureOffsetX = 0,
                                        int textureOffsetY = 0);

    const OvGePoint3d& currentPosition() const { return m_currentPosition; }
    /// Stores the point; nothing is notified.
    void currentPosition(const OvGePoint3d& position) { m_currentPosition = position; }
    PointOnLineCommandInput* commandInput() const { return m_pCommandInput; }
    /// Stores the pointer; no subscription is made.
    void commandInput(PointOnLineCommandInput* input) { m_pCommandInput = input; }
    /// The reference lines; a record placed here belongs to the handle, which deletes it.
    std::vector<PointOnLineReferenceData*>& referenceData() { return m_referenceData; }

    /// Asks the event source alone for a point-on-line record.
    void requeryPlacementData() override;

protected:
    PointOnLineManipulator(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY);
    /// Each reference line has one owner: a copy starts without any.
    PointOnLineManipulator(const PointOnLineManipulator& other);
    ~PointOnLineManipulator() override;

private:
    OvGePoint3d m_currentPosition = OvGePoint3d::kOrigin;
    PointOnLineCommandInput* m_pCommandInput = nullptr;
    std::vector<PointOnLineReferenceData*> m_referenceData;
};

} // namespace Kv
