#pragma once

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Model/Transactions/Transaction.h"

#include <cstdint>
#include <memory>

namespace Kv {

class AngleManipulator;
class AngleManipulatorPlacementData;
class AngleValueCommandInput;

/// The transaction-step cache of an angle input: the handle's initial and current transforms,
/// which the handle's graphics companion writes and reads. Answers as a step cache.
struct KV_API AngleValueCommandStepCache : public Kr::TransactionStepUserCache {
    /// Null for a cache made from no input.
    explicit AngleValueCommandStepCache(AngleValueCommandInput* input);
    AngleValueCommandStepCache(const AngleValueCommandStepCache&) = default;
    AngleValueCommandStepCache& operator=(const AngleValueCommandStepCache&) = default;
    ~AngleValueCommandStepCache() override;

    OvGeMatrix3d initialTransformCache() const { return m_initialTransformCache; }
    void initialTransformCache(OvGeMatrix3d matrix) { m_initialTransformCache = matrix; }
    OvGeMatrix3d currentTransformCache() const { return m_currentTransformCache; }
    void currentTransformCache(OvGeMatrix3d matrix) { m_currentTransformCache = matrix; }

    OvGeMatrix3d m_initialTransformCache;
    OvGeMatrix3d m_currentTransformCache;
};

/// Fired by angle inputs when a change of the angle begins and when it ends.
class KV_API AngleCommandInputEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::AngleCommandInputEvent)

public:
    /// The text command passes any number through unchanged.
    enum eEventState : std::int32_t { eBegin = 0, eEnd = 1 };

    AngleCommandInputEvent(const CommandInputBase* input, eEventState state);
    AngleCommandInputEvent(const AngleCommandInputEvent&) = default;
    AngleCommandInputEvent(AngleCommandInputEvent&&) = default;
    ~AngleCommandInputEvent() override;

    eEventState state() const { return m_state; }

private:
    eEventState m_state;
};

/// The dialog input of an angle in radians, shown in the active design's angle unit, limited to 0
/// to 2π (inclusive), and driven on the canvas by an angle handle. It neither wraps nor normalises.
///
/// Every change of the angle, typed or dragged, is told as one pair of angle events (begin, end),
/// each with a "Commands.AngleManipulatorEvent" line. With step caching on, each transaction step
/// keeps the handle's transforms, so that undo and redo put the handle back.
class KV_API AngleValueCommandInput : public RealValueCommandInput, public Kr::ITransactionStepCacher {
    KR_INTERFACE(Kv::AngleValueCommandInput, RealValueCommandInput, Kr::ITransactionStepCacher)

public:
    /// With a placement record, the input takes an angle handle made from it, left unbound; the
    /// record stays the caller's.
    static AngleValueCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info,
                                        AngleManipulatorPlacementData* placement = nullptr);

    /// Step caching is off until switched on here.
    void cacheInputAtStepEnd(bool cache) { m_bCacheInputAtStepEnd = cache; }
    /// Takes a snapshot that stands in for the next cache asked for when a step begins.
    void backupStepBeginCache();

protected:
    AngleValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~AngleValueCommandInput() override;

    /// Fires the angle event and writes its line, whether or not the event was delivered.
    void fireAngleInputEvent(AngleCommandInputEvent::eEventState state);
    /// Gives the input the angle unit and the limits 0 to 2π. False when a listener of what the
    /// limits tell destroyed the input, which is then freed as this returns unless one of its own
    /// calls is still open.
    bool limitToFullTurn();

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;
    /// One move of an angle handle's drag: its angle becomes the value, as an expression when it
    /// carries one; a handle of any other kind changes nothing.
    void takeDraggedAngle(Manipulator& handle);
    void onBeginValueChange() override;
    void onEndValueChange() override;
    /// The value a restored step gives the input: the handle's angle.
    virtual double restoredValue(AngleManipulator& handle) const;

    /// Set between the handle's changes-begin and changes-end: the drag tells its own angle events.
    bool m_bManipulatorDragging = false;

private:
    std::shared_ptr<Kr::TransactionStepUserCache> onCacheTransactionStep(CacheContext context) override;
    void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>& cache) override;
    /// The first handle when it is an angle handle.
    AngleManipulator* cachingHandle();

    std::shared_ptr<AngleValueCommandStepCache> m_stepBeginCache;
    bool m_bCacheInputAtStepEnd = false;
};

/// The full turn, the upper limit of angle inputs.
inline constexpr double fullTurnRadians = 6.283185307179586;

} // namespace Kv

namespace Kr {
class TextCommand;
class PythonTextCommandInfo;
} // namespace Kr

namespace Kv {

/// The text command "Commands.AngleManipulatorEvent", which replays an angle event line by firing
/// the same event at the named angle input of the active command. One lives from load to unload.
struct KV_API AngleManipulatorEventCommandRegistration {
    AngleManipulatorEventCommandRegistration();
    ~AngleManipulatorEventCommandRegistration();
    AngleManipulatorEventCommandRegistration(const AngleManipulatorEventCommandRegistration&) = delete;
    AngleManipulatorEventCommandRegistration& operator=(const AngleManipulatorEventCommandRegistration&) = delete;

    std::unique_ptr<Kr::TextCommand> command;
};

} // namespace Kv
