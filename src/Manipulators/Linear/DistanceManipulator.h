#pragma once

#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"

#include <cstdint>

namespace Kv {

class DistanceManipulator;

using CompanionClassFactoryForDistanceManipulator = CompanionClassFactoryFor<DistanceManipulator>;

namespace ManipulatorImageType {
/// Which image the graphics companion draws for a handle; the values are the companion's.
enum ImageType : std::int32_t {};
} // namespace ManipulatorImageType

/// The handle of a real-value input: dragged along a direction, its distance is the input's value.
/// A drag writes the distance into the bound input, clamped to the input's limits and never
/// forced; a value typed into the dialog moves the handle. The input is observed, not owned: the
/// handle forgets it when the input is destroyed.
class KV_API DistanceManipulator : public LinearManipulator, public BoundInputManipulator<RealValueCommandInput> {
    KR_INTERFACE(Kv::DistanceManipulator, LinearManipulator)

public:
    /// Null, as every kind's `make`, when a companion destroyed the handle as it was made.
    static DistanceManipulator* make(InteractiveCommandBase* command, int textureOffsetX = 0, int textureOffsetY = 0);
    static DistanceManipulator* make(Manipulator* parent, int textureOffsetX = 0, int textureOffsetY = 0);
    /// A child of the record's parent handle, placed by the record at once; the texture offset is
    /// the record's, truncated toward zero. Null for a null record or one without a parent handle.
    static DistanceManipulator* make(LinearManipulatorPlacementData* record);

    RealValueCommandInput* commandInput() const { return boundInput(); }
    /// Binds the handle to `input` (null unbinds), ending the subscription to the earlier one.
    void commandInput(RealValueCommandInput* input) { bindInput(input); }

    ManipulatorImageType::ImageType imageType() const { return m_imageType; }
    /// Notifies the image-type subscribers, also when the type is unchanged.
    void setImageType(ManipulatorImageType::ImageType type);
    const OvGeVector3d& normalDirection() const { return m_normalDirection; }
    /// Notifies the normal-direction subscribers, also when the vector is unchanged.
    void setNormalDirection(const OvGeVector3d& normal);
    bool allowInference() const { return m_allowInference; }
    void setAllowInference(bool allow) { m_allowInference = allow; }

    /// The handle's value came from inference: the bound input's expression gives way to the
    /// plain number.
    void onInferedValueChange();

    /// Relays every input event that reaches the handle.
    NotificationField<CommandInputEvent*> m_inputEventNotification;
    NotificationField<> m_imageTypeNotification;
    NotificationField<> m_normalDirectionNotification;

protected:
    DistanceManipulator(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY);
    DistanceManipulator(Manipulator* parent, int textureOffsetX, int textureOffsetY);
    DistanceManipulator(const DistanceManipulator& other);
    ~DistanceManipulator() override;

    /// Subscribes to the record's input too, without binding it.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    /// Clamps the distance to the bound input's limits and writes it into the input.
    void onChanged() override;

    /// Takes a valid real-value input's changed value.
    void onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent& event) override;
    /// Relays the event.
    void onInputEventHeard(CommandInputEvent* event) override;

private:
    void init();

    ManipulatorImageType::ImageType m_imageType{};
    bool m_allowInference = true;
    OvGeVector3d m_normalDirection{0.0, 0.0, 1.0};
};

} // namespace Kv
