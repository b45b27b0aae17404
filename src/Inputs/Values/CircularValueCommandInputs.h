#pragma once

#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Values/AngleValueCommandInput.h"

#include <cstdint>

namespace Kv {

/// The angle over which a circular pattern spreads its occurrences. It carries, for its handle,
/// the occurrence count and whether the angle is symmetric; both are plain state set by the
/// pattern's owner and read by the circular angle handle.
class KV_API CircularAngleCommandInput : public AngleValueCommandInput {
    KR_INTERFACE(Kv::CircularAngleCommandInput, AngleValueCommandInput)

public:
    static CircularAngleCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    void setIsAngleSymmetric(bool symmetric) { m_isAngleSymmetric = symmetric; }
    bool isAngleSymmetric() const { return m_isAngleSymmetric; }
    void setOccCount(std::int32_t count) { m_occurrenceCount = count; }
    std::int32_t getOccCount() const { return m_occurrenceCount; }

protected:
    CircularAngleCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~CircularAngleCommandInput() override;

    void createManipulators(std::vector<Manipulator*>& manipulators) override;

private:
    bool m_isAngleSymmetric = false;
    std::int32_t m_occurrenceCount = 0;
};

/// The number of occurrences of a circular pattern: a positive whole number in a unitless
/// real-value input, driven by a count handle that it does not bind. Valid from 1 up; its limits,
/// if any are set, are not consulted.
class KV_API CircularCountCommandInput : public CircularAngleCommandInput {
    KR_INTERFACE(Kv::CircularCountCommandInput, CircularAngleCommandInput)

public:
    static CircularCountCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

protected:
    CircularCountCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~CircularCountCommandInput() override;

    void onValidate() override;
    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    /// Takes the handle's count, with its texts, as the value.
    void onManipulatorEventSink(ManipulatorEvent* event) override;
    void onStoreValue(Kr::JSONNode& node) const override;
    /// A restored step gives back the handle's count, not its angle.
    double restoredValue(AngleManipulator& handle) const override;
};

/// Builds a count input from a "circularCount" description: "value", an integer, 1 when missing
/// and 0 when it is not an integer.
class KV_API JSONToCircularCountCommandInputFactory : public JSONToInputFactory {
public:
    JSONToCircularCountCommandInputFactory();
    ~JSONToCircularCountCommandInputFactory() override;

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

} // namespace Kv
