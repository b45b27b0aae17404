// A listener of a handle's move, or of the record it fetched, may destroy the handle (a command
// that rebuilds its handles on a change does). Whatever the handle was doing in answer to its input
// or its record stops there: nothing of it is used afterwards, and it tells nobody anything more.

#include "InputHandlePairs.h"

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Foundation/Data/JSON.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Inputs/Values/ScaleLinearValueCommandInput.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/Angle/RotationManipulator.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/LinearCountManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/Linear/StationaryManipulator.h"
#include "Manipulators/Patterns/CircularGridManipulator.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Patterns/RectangularGridManipulator.h"
#include "Manipulators/Planar/CircleSizeManipulators.h"
#include "Manipulators/Point/FlipManipulator.h"
#include "Manipulators/Scale/NonUniformScalingManipulator.h"
#include "Manipulators/Scale/ScaleLinearManipulator.h"
#include "Manipulators/Scale/ScaleRatioManipulators.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

using namespace KvTest;

namespace {

Kv::InteractiveCommandBase* const noCommand = nullptr;

/// One handle that follows an input: bound to it, or told of it by `record`, the fields a command
/// would answer its placement query with.
struct Subject {
    Kv::Manipulator* handle = nullptr;
    Kv::CommandInputBase* input = nullptr;
    bool namedByRecord = false;
    std::function<void(Kv::ManipulatorPlacementData&)> record;
    /// A value the handle follows when typed into the input, if it moves on one.
    std::optional<double> typed;
    /// Subscribes to the kind's report of a move, when it is not the changed notification.
    std::function<void(void* key, std::function<void()> heard)> hearMove;
};

struct HandleKind {
    const char* name;
    std::function<Subject(Kv::CommandInputSet*)> make;
};

void PrintTo(const HandleKind& kind, std::ostream* out)
{
    *out << kind.name;
}

template <class Handle, class Input>
Subject bound(Handle* handle, Input* input, std::optional<double> typed)
{
    handle->bindInput(input);
    return {handle, input, false, {}, typed};
}

template <class Handle>
Subject named(Handle* handle, Kv::CommandInputBase* input, std::optional<double> typed,
              std::function<void(Kv::ManipulatorPlacementData&)> record = {})
{
    return {handle, input, true, std::move(record), typed};
}

Kv::RealValueCommandInput* realInput(Kv::CommandInputSet* set)
{
    return Kv::RealValueCommandInput::make(set, 0, makeInfo(L"Value"), nullptr, true);
}

template <class Record>
std::function<void(Kv::ManipulatorPlacementData&)> fill(std::function<void(Record&)> own)
{
    return [own](Kv::ManipulatorPlacementData& record) { own(*record.query<Record>()); };
}

const HandleKind handleKinds[] = {
    {"Distance", [](auto* set) { return bound(Kv::DistanceManipulator::make(noCommand), realInput(set), 5.0); }},
    {"HoleDepth",
     [](auto* set) {
         return named(Kv::HoleDepthManipulator::make(noCommand),
                      Kv::HoleDepthCommandInput::make(set, 0, makeInfo(L"Depth")), 12.5,
                      fill<Kv::HoleDepthManipulatorPlacementData>([](auto& r) { r.depth = 12.5; }));
     }},
    {"Fillet",
     [](auto* set) {
         auto* handle = Kv::FilletManipulator::make(noCommand);
         handle->angle(std::numbers::pi / 2);
         return bound(handle, Kv::FilletValueCommandInput::make(set, 0, makeInfo(L"Radius")), 5.0);
     }},
    {"ChamferDistance",
     [](auto* set) {
         return named(Kv::SingleDistanceChamferManipulator::make(noCommand),
                      Kv::ChamferDistanceValueCommandInput::make(set, 0, makeInfo(L"Chamfer")), 3.0,
                      fill<Kv::ChamferDistanceManipulatorPlacementData>([](auto& r) { r.ratio = 0.5; }));
     }},
    {"Stationary",
     [](auto* set) {
         return named(Kv::StationaryManipulator::make(noCommand, {0, 10, 30}), realInput(set), 20.0);
     }},
    {"LinearCount",
     [](auto* set) {
         return bound(Kv::LinearCountManipulator::make(noCommand),
                      Kv::LinearCountCommandInput::make(set, 0, makeInfo(L"Count")), 4.0);
     }},
    {"Flip",
     [](auto* set) {
         auto* input = Kv::FlipCommandInput::make(set, 0, makeInfo(L"Flip"), false, nullptr);
         return named(Kv::FlipManipulator::make(noCommand, nullptr), input, std::nullopt);
     }},
    {"Angle",
     [](auto* set) {
         return bound(Kv::AngleManipulator::make(noCommand), Kv::AngleValueCommandInput::make(set, 0, makeInfo(L"A")),
                      0.5);
     }},
    {"CircularAngle",
     [](auto* set) {
         return bound(Kv::CircularAngleManipulator::make(noCommand),
                      Kv::CircularAngleCommandInput::make(set, 0, makeInfo(L"Step")), 0.75);
     }},
    {"CircularCount",
     [](auto* set) {
         return named(Kv::CircularCountManipulator::make(noCommand),
                      Kv::CircularCountCommandInput::make(set, 0, makeInfo(L"Count")), 7.0);
     }},
    // The circle's size is told through a notification of its own.
    {"Diameter",
     [](auto* set) {
         auto* handle = Kv::DiameterManipulator::make(noCommand);
         Subject subject =
             named(handle, Kv::DiameterCommandInput::make(set, 0, makeInfo(L"Diameter")), 7.5,
                   fill<Kv::DiameterManipulatorPlacementData>([](auto& r) { r.normal = OvGeVector3d(0, 0, 1); }));
         subject.hearMove = [handle](void* key, std::function<void()> heard) {
             handle->valueChanged->subscribe(key, [heard](double) { heard(); });
         };
         return subject;
     }},
    {"ScaleLinear",
     [](auto* set) {
         return bound(Kv::ScaleLinearManipulator::make(noCommand),
                      Kv::ScaleLinearValueCommandInput::make(set, 0, makeInfo(L"Scale")), 1.5);
     }},
    // A typed ratio is only stored: the ratio kinds move on a record alone.
    {"ScaleUniform",
     [](auto* set) { return bound(Kv::ScaleUniformManipulator::make(noCommand), realInput(set), std::nullopt); }},
    {"ScalePlane",
     [](auto* set) { return bound(Kv::ScalePlaneManipulator::make(noCommand), realInput(set), std::nullopt); }},
    {"ScaleNonProp",
     [](auto* set) { return bound(Kv::ScaleNonPropManipulator::make(noCommand), realInput(set), std::nullopt); }},
};

/// Owns a handle of class T as its command does, and destroys it the first time it hears what the
/// class deriving from it says destroys it. Counts what the handle told after that.
template <class T>
class OwningDestroyer {
public:
    bool destroyed() const { return !m_owned; }
    int toldAfterwards = 0;

protected:
    explicit OwningDestroyer(ManipulatorPtr<T>& owned)
        : m_owned(owned)
    {
    }

    /// What the handle told: DESTROYS when it is what destroys the handle.
    void heard(bool destroys)
    {
        if (!m_owned)
            ++toldAfterwards;
        else if (destroys)
            m_owned.reset();
    }

    ManipulatorPtr<T>& m_owned;
};

/// Owns the handle as its command does, and destroys it the first time it reports a move (with
/// `onMove`) or a fetched record (with `onRecord`). Counts what the handle told after that.
class Destroyer : public OwningDestroyer<Kv::Manipulator> {
public:
    Destroyer(ManipulatorPtr<Kv::Manipulator>& owned, const Subject& subject, bool onMove, bool onRecord)
        : OwningDestroyer(owned)
    {
        if (subject.hearMove)
            subject.hearMove(this, [this, onMove] { heard(onMove); });
        else
            owned->m_changedNotification->subscribe(this, [this, onMove](bool) { heard(onMove); });
        owned->m_placementDataNotification->subscribe(this, [this, onRecord](auto*) { heard(onRecord); });
    }
};

/// The kind's handle made into `handle` and following its input, the set begun so that its inputs
/// report their changes.
Subject follow(const HandleKind& kind, SetHolder& holder, ManipulatorPtr<Kv::Manipulator>& handle)
{
    Subject subject = kind.make(holder.set);
    handle.reset(subject.handle);
    holder.set->begin();
    if (subject.namedByRecord) {
        PlacementAnswer answer(subject.handle, subject.input, subject.record);
        subject.handle->requeryPlacementData();
    }
    return subject;
}

class HandleLifetimesTest : public ::testing::TestWithParam<HandleKind> {
protected:
    Subject follow(SetHolder& holder) { return ::follow(GetParam(), holder, handle); }

    ManipulatorPtr<Kv::Manipulator> handle;
};

} // namespace

// Only the kinds that move on a typed value: flip and the scale ratios store what is typed.
TEST(HandleLifetimesTest, AListenerOfTheMoveThatATypedValueMakesMayDestroyTheHandle)
{
    int moved = 0;
    for (const HandleKind& kind : handleKinds) {
        SCOPED_TRACE(kind.name);
        // Outlives the set, as the fixture's handle does.
        ManipulatorPtr<Kv::Manipulator> handle;
        SetHolder holder;
        const Subject subject = follow(kind, holder, handle);
        if (!subject.typed)
            continue;
        ++moved;
        auto* input = Kr::queryInterface<Kv::RealValueCommandInput>(subject.input);
        ASSERT_NE(input, nullptr);

        Destroyer destroyer(handle, subject, true, false);
        input->value(*subject.typed);
        EXPECT_TRUE(destroyer.destroyed());
        EXPECT_EQ(destroyer.toldAfterwards, 0);
        EXPECT_DOUBLE_EQ(input->value(), *subject.typed) << "the input keeps what was typed";
    }
    EXPECT_EQ(moved, 11) << "every kind but flip and the three ratios moves on a typed value";
}

TEST_P(HandleLifetimesTest, AListenerOfTheFetchedRecordOrOfTheMoveItMakesMayDestroyTheHandle)
{
    for (const bool onMove : {false, true}) {
        SetHolder holder;
        const Subject subject = follow(holder);
        Destroyer destroyer(handle, subject, onMove, true);
        PlacementAnswer answer(subject.handle, subject.input, subject.record);
        subject.handle->requeryPlacementData();
        EXPECT_TRUE(destroyer.destroyed()) << onMove;
        EXPECT_EQ(destroyer.toldAfterwards, 0) << onMove;
    }
}

TEST_P(HandleLifetimesTest, AListenerMayDestroyTheHandleWhileItsRecordIsCaptured)
{
    SetHolder holder;
    const Subject subject = follow(holder);
    Destroyer destroyer(handle, subject, true, true);
    PlacementAnswer answer(subject.handle, subject.input, subject.record);
    Kr::JSONNode node;
    subject.handle->getPlacementData(node);
    EXPECT_TRUE(destroyer.destroyed());
    EXPECT_TRUE(node.isNull()) << "a destroyed handle captures nothing";
}

TEST_P(HandleLifetimesTest, AListenerOfItsVisibilityOrOfTheQuestionOfItMayDestroyTheHandle)
{
    for (const bool asked : {false, true}) {
        SetHolder holder;
        follow(holder);
        Kv::Manipulator* shown = handle.get();
        int toldAfterwards = 0;
        const auto heard = [this, &toldAfterwards] {
            if (handle)
                handle.reset();
            else
                ++toldAfterwards;
        };
        if (asked)
            shown->m_visibleQueryNotification->subscribe(this, [heard](bool& visible) {
                visible = false;
                heard();
            });
        shown->m_visibilityNotification->subscribe(this, [heard](auto) { heard(); });
        shown->visible(true, true);
        EXPECT_FALSE(handle) << asked;
        EXPECT_EQ(toldAfterwards, 0) << asked;
    }
}

TEST_P(HandleLifetimesTest, AListenerOfTheGoodbyeWhoDestroysTheHandleAgainMakesNobodyHearItTwice)
{
    SetHolder holder;
    follow(holder);
    Kv::Manipulator* going = handle.release();
    int heard = 0;
    going->m_preDeleteNotification->subscribe(this, [going, &heard](bool) {
        ++heard;
        going->destroy();
    });
    going->m_preDeleteNotification->subscribe(&heard, [&heard](bool) { ++heard; });
    going->destroy();
    EXPECT_EQ(heard, 2);
}

INSTANTIATE_TEST_SUITE_P(EveryFollowingKind, HandleLifetimesTest, ::testing::ValuesIn(handleKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandleLifetimesTest, AListenerOfAFlipClickMayDestroyTheHandle)
{
    ManipulatorPtr<Kv::Manipulator> owned(Kv::FlipManipulator::make(noCommand, nullptr));
    auto* flip = static_cast<Kv::FlipManipulator*>(owned.get());
    EventRecorder clicks;
    Kv::ManipulatorEventSource::get().subscribe(&clicks, flip);
    clicks.reaction = [&owned](Kv::ManipulatorEvent*) { owned.reset(); };
    flip->flipped(true);
    EXPECT_FALSE(owned);
    EXPECT_EQ(clicks.seen.size(), 1u);
    Kv::ManipulatorEventSource::get().unsubscribeAll(&clicks);
}

// The handles that bring inputs of their own hear an input that their record names beside them,
// pass its events on to their companions and then go on with them; the grids also go on after
// their own record.

namespace {

struct MultiInputKind {
    const char* name;
    std::function<Kv::MultiInputManipulator*()> make;
    /// Whether a value typed into the named input moves the handle.
    bool movesOnTypedValue;
    /// The inputs of its own set that the kind names, as its getters answer them.
    std::function<std::vector<const Kv::CommandInputBase*>(const Kv::MultiInputManipulator&)> ownInputs;
};

template <class Kind, class... Getter>
std::function<std::vector<const Kv::CommandInputBase*>(const Kv::MultiInputManipulator&)> owning(Getter... getter)
{
    return [=](const Kv::MultiInputManipulator& handle) {
        const auto& kind = static_cast<const Kind&>(handle);
        return std::vector<const Kv::CommandInputBase*>{(kind.*getter)()...};
    };
}

void PrintTo(const MultiInputKind& kind, std::ostream* out)
{
    *out << kind.name;
}

using Rotation = Kv::RotationManipulator;
using RectangularGrid = Kv::RectangularGridManipulator;
using CircularGrid = Kv::CircularGridManipulator;
using NonUniformScaling = Kv::NonUniformScalingManipulator;

const MultiInputKind multiInputKinds[] = {
    {"Rotation", [] { return Rotation::make(noCommand, L"Rotations"); }, false,
     owning<Rotation>(&Rotation::xAngleInput, &Rotation::yAngleInput, &Rotation::zAngleInput)},
    {"RectangularGrid", [] { return RectangularGrid::make(noCommand, true); }, false,
     owning<RectangularGrid>(&RectangularGrid::uGridInput, &RectangularGrid::vGridInput,
                             &RectangularGrid::distanceTypeInput, &RectangularGrid::suppressOccurrencesInput)},
    {"CircularGrid", [] { return CircularGrid::make(noCommand); }, false,
     owning<CircularGrid>(&CircularGrid::getGridModelCmdInput, &CircularGrid::getSuppressOccurrenceInput,
                          &CircularGrid::getAngleCmdInput, &CircularGrid::getCountCmdInput)},
    {"NonUniformScaling", [] { return NonUniformScaling::make(noCommand, L"Scales"); }, true,
     owning<NonUniformScaling>(&NonUniformScaling::getInputX, &NonUniformScaling::getInputY,
                               &NonUniformScaling::getInputZ)},
};

/// Destroys the owned handle the first time it passes an input event on, reports a move or tells
/// its fetched record, as chosen; counts what the handle told after that, events included.
class MultiInputDestroyer : public Kv::ManipulatorEventSite, public OwningDestroyer<Kv::MultiInputManipulator> {
public:
    enum class On { InputEvent, Move, Record };

    MultiInputDestroyer(ManipulatorPtr<Kv::MultiInputManipulator>& owned, On on)
        : OwningDestroyer(owned)
        , m_handle(owned.get())
    {
        owned->m_commandInputEventNotification->subscribe(this, [this, on](auto*) { heard(on == On::InputEvent); });
        owned->m_changedNotification->subscribe(this, [this, on](bool) { heard(on == On::Move); });
        owned->m_placementDataNotification->subscribe(this, [this, on](auto*) { heard(on == On::Record); });
        Kv::ManipulatorEventSource::get().subscribe(this, m_handle);
    }
    ~MultiInputDestroyer() override { Kv::ManipulatorEventSource::get().unsubscribe(this); }

    void onManipulatorEvent(Kv::ManipulatorEvent* event) override
    {
        if (event && event->manipulator() == m_handle && !m_owned)
            ++toldAfterwards;
    }

private:
    const Kv::Manipulator* m_handle;
};

class MultiInputLifetimesTest : public ::testing::TestWithParam<MultiInputKind> {
protected:
    /// The handle made, begun and enabled, following `named` as its record tells it to.
    void follow(Kv::RealValueCommandInput* named)
    {
        handle.reset(GetParam().make());
        handle->begin();
        handle->enable();
        PlacementAnswer answer(handle.get(), named);
        handle->requeryPlacementData();
    }

    ManipulatorPtr<Kv::MultiInputManipulator> handle;
};

} // namespace

TEST_P(MultiInputLifetimesTest, AListenerOfANamedInputsEventOrOfTheMoveItMakesMayDestroyTheHandle)
{
    using On = MultiInputDestroyer::On;
    for (const On on : {On::InputEvent, On::Move}) {
        if (on == On::Move && !GetParam().movesOnTypedValue)
            continue;
        SetHolder holder;
        auto* named = realInput(holder.set);
        holder.set->begin();
        follow(named);
        MultiInputDestroyer destroyer(handle, on);
        named->value(2.0);
        EXPECT_TRUE(destroyer.destroyed()) << static_cast<int>(on);
        EXPECT_EQ(destroyer.toldAfterwards, 0) << static_cast<int>(on);
        EXPECT_DOUBLE_EQ(named->value(), 2.0);
    }
}

TEST_P(MultiInputLifetimesTest, AListenerOfTheFetchedRecordMayDestroyTheHandle)
{
    SetHolder holder;
    auto* named = realInput(holder.set);
    follow(named);
    MultiInputDestroyer destroyer(handle, MultiInputDestroyer::On::Record);
    PlacementAnswer answer(handle.get(), named);
    handle->requeryPlacementData();
    EXPECT_TRUE(destroyer.destroyed());
    EXPECT_EQ(destroyer.toldAfterwards, 0);
}

// Enabling and disabling the handle tell its inputs in turn. A listener of one input's change
// there may destroy another of them, or the handle (its command ending): the walk goes on over
// what is left, or stops with the handle.
TEST_P(MultiInputLifetimesTest, AListenerOfOneInputsEnablingMayDestroyAnotherInputOrTheHandle)
{
    enum class Destroys { ALaterInput, TheHandle };
    for (const bool enabling : {false, true})
        for (const Destroys what : {Destroys::ALaterInput, Destroys::TheHandle}) {
            SCOPED_TRACE(testing::Message() << (enabling ? "enabling" : "disabling") << " destroys "
                                            << (what == Destroys::TheHandle ? "the handle" : "a later input"));
            handle.reset(GetParam().make());
            handle->begin();
            handle->enable();
            if (enabling)
                handle->disable();
            std::vector<Kv::CommandInputBase*> inputs;
            handle->getCommandInputSet()->inputs(inputs);
            ASSERT_GE(inputs.size(), 2u);
            const Kv::CommandInputBase* victim = nullptr;
            int key = 0;
            for (Kv::CommandInputBase* input : inputs)
                input->enabledNotification()->subscribe(&key, [&, input](bool) {
                    if (victim || !handle)
                        return;
                    if (what == Destroys::TheHandle) {
                        victim = input;
                        handle.reset();
                        return;
                    }
                    Kv::CommandInputBase* later = input == inputs.back() ? inputs.front() : inputs.back();
                    victim = later;
                    later->destroy();
                });
            if (enabling)
                handle->enable();
            else
                handle->disable();
            ASSERT_NE(victim, nullptr) << "an input was told";
            if (what == Destroys::TheHandle) {
                EXPECT_FALSE(handle);
                continue;
            }
            ASSERT_TRUE(handle);
            std::vector<Kv::CommandInputBase*> left;
            handle->getCommandInputSet()->inputs(left);
            EXPECT_EQ(std::count(left.begin(), left.end(), victim), 0) << "the destroyed input went";
            for (Kv::CommandInputBase* input : left)
                input->enabledNotification()->unsubscribe(&key);
            handle->end();
            handle.reset();
        }
}

namespace {

/// Hears every input made from now on begin or end, and every handle's announcement of its set.
class BeginningsAndEnds final : public Kv::CommandInputSetEventSite, public Kv::ManipulatorEventSite {
public:
    BeginningsAndEnds() { Kv::CommandInputSetEventSource::get().subscribe(asInputSetSite()); }
    ~BeginningsAndEnds() override
    {
        Kv::CommandInputSetEventSource::get().unsubscribe(asInputSetSite());
        Kv::ManipulatorEventSource::get().unsubscribeAll(asHandleSite());
    }

    void hearSetOf(const Kv::Manipulator* handle)
    {
        Kv::ManipulatorEventSource::get().subscribe(asHandleSite(), handle);
    }

    std::function<void(bool begun)> inputBegunOrEnded;
    std::function<void()> setAnnounced;

private:
    void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
    {
        if (event->type == Kv::CommandInputSetEvent::eInputCreated && event->commandInput)
            event->commandInput->initializedNotification()->subscribe(this, [this](bool begun) {
                if (inputBegunOrEnded)
                    inputBegunOrEnded(begun);
            });
    }
    void onManipulatorCommandInputSetEvent(Kv::ManipulatorEvent*) override
    {
        if (setAnnounced)
            setAnnounced();
    }
    Kv::CommandInputSetEventSite* asInputSetSite() { return this; }
    Kv::ManipulatorEventSite* asHandleSite() { return this; }
};

} // namespace

// Beginning the handle announces its set and begins its inputs; ending it ends them. A listener of
// either may destroy the handle (its command ending): the handle stops there and tells nobody that
// it began or ended. One that destroys the set as its inputs end leaves the handle to end.
TEST_P(MultiInputLifetimesTest, AListenerOfItsBeginningOrItsEndMayDestroyTheHandleOrItsSet)
{
    enum class On { TheSetsAnnouncement, AnInputsBeginning, AnInputsEnd, AnInputsEndDestroyingTheSet };
    for (const On on :
         {On::TheSetsAnnouncement, On::AnInputsBeginning, On::AnInputsEnd, On::AnInputsEndDestroyingTheSet}) {
        SCOPED_TRACE(static_cast<int>(on));
        BeginningsAndEnds heard;
        handle.reset(GetParam().make());
        heard.hearSetOf(handle.get());
        int toldAfterwards = 0;
        int toldEnded = 0;
        handle->m_begunNotification->subscribe(&toldAfterwards, [&](bool begun) {
            if (!handle)
                ++toldAfterwards;
            else if (!begun)
                ++toldEnded;
        });
        Kv::CommandInputSet* set = nullptr;
        if (on == On::TheSetsAnnouncement)
            heard.setAnnounced = [&] { handle.reset(); };
        else
            heard.inputBegunOrEnded = [&](bool begun) {
                if (!handle || begun != (on == On::AnInputsBeginning))
                    return;
                if (on != On::AnInputsEndDestroyingTheSet)
                    handle.reset();
                else if (!set->destroyed())
                    set->destroy();
            };
        handle->begin();
        if (on == On::AnInputsEnd || on == On::AnInputsEndDestroyingTheSet) {
            ASSERT_TRUE(handle);
            handle->enable();
            set = handle->getCommandInputSet();
            handle->end();
        }
        EXPECT_EQ(toldAfterwards, 0);
        if (on != On::AnInputsEndDestroyingTheSet) {
            EXPECT_FALSE(handle);
            continue;
        }
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->getCommandInputSet(), nullptr);
        EXPECT_EQ(toldEnded, 1);
        handle->m_begunNotification->unsubscribe(&toldAfterwards);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMultiInputKind, MultiInputLifetimesTest, ::testing::ValuesIn(multiInputKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The rectangular grid keeps pointers to its own inputs. One destroyed while the grid heard none of
// their events (not yet enabled, or disabled again), or by a listener of the first grid input's
// enabling as the grid's own enabling walks its inputs, is forgotten all the same, and what the
// grid does next reaches only the inputs still there.
TEST(HandleLifetimesTest, ARectangularGridForgetsAnInputOfItsOwnThatWentWhileItWasNotEnabled)
{
    enum class When { BeforeEnabling, AfterDisabling, WhileEnabling };
    using Grid = Kv::RectangularGridManipulator;
    const std::pair<const char*, std::function<Kv::CommandInputBase*(const Grid&)>> owns[] = {
        {"u grid", [](const Grid& grid) { return grid.uGridInput(); }},
        {"v grid", [](const Grid& grid) { return grid.vGridInput(); }},
        {"distance type", [](const Grid& grid) { return grid.distanceTypeInput(); }},
        {"suppression", [](const Grid& grid) { return grid.suppressOccurrencesInput(); }},
    };
    for (const auto& [name, own] : owns)
        for (const When when : {When::BeforeEnabling, When::AfterDisabling, When::WhileEnabling}) {
            SCOPED_TRACE(testing::Message() << name << " when " << static_cast<int>(when));
            ManipulatorPtr<Grid> grid(Grid::make(noCommand, true));
            grid->begin();
            if (when == When::AfterDisabling) {
                grid->enable();
                grid->disable();
            }
            Kv::CommandInputBase* input = own(*grid);
            ASSERT_NE(input, nullptr);
            if (when == When::WhileEnabling) {
                bool destroyed = false;
                grid->uGridInput()->enabledNotification()->subscribe(&destroyed, [&destroyed, input](bool on) {
                    if (on && !std::exchange(destroyed, true))
                        input->destroy();
                });
                grid->enable();
                EXPECT_TRUE(destroyed);
                if (Kv::CommandInputBase* u = grid->uGridInput())
                    u->enabledNotification()->unsubscribe(&destroyed);
            } else {
                input->destroy();
            }
            EXPECT_EQ(own(*grid), nullptr) << "the grid forgot it";
            grid->enable();
            grid->setExtentDistanceType(false);
            grid->disable();
            grid->end();
        }
}

namespace {

/// Destroys, as an input is announced created, its set or the newcomer itself, after letting
/// `passing` such announcements go by.
class MakingDestroyer final : public Kv::CommandInputSetEventSite {
public:
    enum class Destroys { TheSet, TheNewcomer };

    MakingDestroyer(Destroys what, int passing)
        : m_what(what)
        , m_passing(passing)
    {
        Kv::CommandInputSetEventSource::get().subscribe(this);
    }
    ~MakingDestroyer() override { Kv::CommandInputSetEventSource::get().unsubscribe(this); }

    void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
    {
        if (acted || event->type != Kv::CommandInputSetEvent::eInputCreated || !event->commandInputSet)
            return;
        if (m_passing-- > 0)
            return;
        acted = true;
        if (m_what == Destroys::TheSet) {
            event->commandInputSet->destroy();
        } else {
            newcomer = event->commandInput;
            event->commandInput->destroy();
        }
    }

    bool acted = false;
    /// The input destroyed as it was made; its set frees it as the set goes.
    const Kv::CommandInputBase* newcomer = nullptr;

private:
    Destroys m_what;
    int m_passing;
};

const char* nameOf(MakingDestroyer::Destroys what)
{
    return what == MakingDestroyer::Destroys::TheSet ? "the set" : "the newcomer";
}

} // namespace

// A listener of the set that a handle fills may destroy it, or the input just made, as one of the
// inputs is made: the handle stops filling and beginning where the set went, never names an input
// that went, and what is done with it afterwards reaches nothing that went. Every input's making is
// tried in turn.
TEST(HandleLifetimesTest, AHandleStopsWhereAListenerDestroyedItsSetOrTheNewcomerAsAnInputWasMade)
{
    using Destroys = MakingDestroyer::Destroys;
    for (const Destroys what : {Destroys::TheSet, Destroys::TheNewcomer})
        for (const MultiInputKind& kind : multiInputKinds)
            for (int passing = 0;; ++passing) {
                SCOPED_TRACE(testing::Message()
                             << kind.name << " destroys " << nameOf(what) << " after " << passing << " inputs");
                ASSERT_LT(passing, 64) << "the handle makes a bounded number of inputs";
                ManipulatorPtr<Kv::MultiInputManipulator> handle(kind.make());
                MakingDestroyer destroyer(what, passing);
                handle->begin();
                if (!destroyer.acted)
                    break;
                for (const Kv::CommandInputBase* own : kind.ownInputs(*handle)) {
                    if (destroyer.newcomer) {
                        EXPECT_NE(own, destroyer.newcomer) << "the handle names an input that went";
                    }
                }
                handle->enable();
                handle->disable();
                handle->end();
                for (const Kv::CommandInputBase* own : kind.ownInputs(*handle))
                    EXPECT_EQ(own, nullptr) << "the handle names an input of the set it ended";
            }
    // The one-direction handle's descriptions outlive it, as a kind's shared ones do.
    const auto described = [](const wchar_t* name) {
        return std::make_unique<Kv::Info>(name, name, static_cast<Kr::ImageSetResource*>(nullptr));
    };
    const std::unique_ptr<Kv::Info> distance = described(L"Distance"), count = described(L"Count"),
                                    direction = described(L"Direction"), group = described(L"Group");
    for (const Destroys what : {Destroys::TheSet, Destroys::TheNewcomer})
        for (const bool grouped : {false, true})
            for (int passing = 0;; ++passing) {
                SCOPED_TRACE(testing::Message() << "OneDGrid " << (grouped ? "grouped" : "plain") << " destroys "
                                                << nameOf(what) << " after " << passing << " inputs");
                ASSERT_LT(passing, 16) << "the handle makes a bounded number of inputs";
                ManipulatorPtr<Kv::OneDGridManipulator> grid(Kv::OneDGridManipulator::make(
                    noCommand, distance.get(), count.get(), direction.get(), grouped ? group.get() : nullptr, grouped));
                MakingDestroyer destroyer(what, passing);
                grid->begin();
                if (!destroyer.acted)
                    break;
                if (what == Destroys::TheSet) {
                    EXPECT_EQ(grid->distanceValueCmdInput(), nullptr) << "the handle forgot what went";
                }
                std::vector<Kv::CommandInputBase*> own;
                grid->childCommandInputs(own);
                if (destroyer.newcomer) {
                    EXPECT_EQ(std::count(own.begin(), own.end(), destroyer.newcomer), 0)
                        << "the handle names an input that went";
                }
                grid->enable();
                grid->disable();
                grid->end();
            }
}

// A companion of the set that a handle makes for its inputs may close the set as it is made: the
// handle begins without a set and names no input of its own, and what is done with it afterwards
// reaches nothing that went.
TEST(HandleLifetimesTest, AHandleWhoseSetItsCompanionClosesAsItIsMadeBeginsWithoutInputs)
{
    KvTest::closeEachSetAsItIsMade();
    for (const MultiInputKind& kind : multiInputKinds) {
        SCOPED_TRACE(kind.name);
        ManipulatorPtr<Kv::MultiInputManipulator> handle(kind.make());
        handle->begin();
        EXPECT_EQ(handle->getCommandInputSet(), nullptr);
        for (const Kv::CommandInputBase* own : kind.ownInputs(*handle))
            EXPECT_EQ(own, nullptr);
        handle->enable();
        handle->disable();
        handle->end();
    }
    // The one-direction handle's descriptions outlive it, as a kind's shared ones do.
    const auto described = [](const wchar_t* name) {
        return std::make_unique<Kv::Info>(name, name, static_cast<Kr::ImageSetResource*>(nullptr));
    };
    const std::unique_ptr<Kv::Info> distance = described(L"Distance"), count = described(L"Count"),
                                    direction = described(L"Direction");
    ManipulatorPtr<Kv::OneDGridManipulator> grid(
        Kv::OneDGridManipulator::make(noCommand, distance.get(), count.get(), direction.get(), nullptr, false));
    grid->begin();
    EXPECT_EQ(grid->distanceValueCmdInput(), nullptr);
    std::vector<Kv::CommandInputBase*> own;
    grid->childCommandInputs(own);
    for (const Kv::CommandInputBase* input : own)
        EXPECT_EQ(input, nullptr);
    grid->enable();
    grid->disable();
    grid->end();
}

// Enabling a rotation handle shows and enables the axes its record wants and disables and hides the
// others, one input after the other. A listener of one axis's change there may destroy that input, a
// later one or the handle: the handle goes on only over what is left.
TEST(HandleLifetimesTest, ARotationGoesOnOverWhatAListenerOfOneAxisLeft)
{
    using Record = Kv::RotationManipulatorPlacementData;
    enum class Destroys { ThatAxis, ALaterAxis, TheHandle };
    for (const Destroys what : {Destroys::ThatAxis, Destroys::ALaterAxis, Destroys::TheHandle}) {
        SCOPED_TRACE(static_cast<int>(what));
        ManipulatorPtr<Kv::RotationManipulator> rotation(Kv::RotationManipulator::make(noCommand, L"Rotations"));
        rotation->begin();
        {
            PlacementAnswer answer(rotation.get(), nullptr, fill<Record>([](Record& record) {
                                       record.enabledAxes = Record::eAxisY | Record::eAxisZ;
                                   }));
            rotation->requeryPlacementData();
        }
        ASSERT_EQ(rotation->enabledAxes(), Record::eAxisY | Record::eAxisZ);
        Kv::AngleValueCommandInput* x = rotation->xAngleInput();
        ASSERT_NE(x, nullptr);
        bool acted = false;
        // The set's enabling turns X on; the rotation's own turns it off again.
        x->enabledNotification()->subscribe(&acted, [&](bool on) {
            if (on || std::exchange(acted, true))
                return;
            if (what == Destroys::TheHandle)
                rotation.reset();
            else if (what == Destroys::ThatAxis)
                rotation->xAngleInput()->destroy();
            else
                rotation->zAngleInput()->destroy();
        });
        rotation->enable();
        ASSERT_TRUE(acted);
        if (what == Destroys::TheHandle) {
            EXPECT_FALSE(rotation);
            continue;
        }
        ASSERT_TRUE(rotation);
        EXPECT_EQ(what == Destroys::ThatAxis ? rotation->xAngleInput() : rotation->zAngleInput(), nullptr);
        ASSERT_NE(rotation->yAngleInput(), nullptr);
        EXPECT_TRUE(rotation->yAngleInput()->enabled());
        if (Kv::AngleValueCommandInput* left = rotation->xAngleInput())
            left->enabledNotification()->unsubscribe(&acted);
        rotation->disable();
        rotation->end();
    }
}

// The non-uniform scale tells its three axis inputs in turn as its command ends, so that they
// remember their values. A listener of the first one's telling may destroy a later input, or the
// handle: the handle goes on only over what is left.
TEST(HandleLifetimesTest, ANonUniformScaleGoesOnOverWhatAListenerOfOneAxisLeft)
{
    for (const bool destroysTheHandle : {false, true}) {
        SCOPED_TRACE(destroysTheHandle ? "destroys the handle" : "destroys Z");
        ManipulatorPtr<Kv::NonUniformScalingManipulator> scale(
            Kv::NonUniformScalingManipulator::make(noCommand, L"Scales"));
        scale->begin();
        scale->enable();
        Kv::ScaleLinearValueCommandInput* x = scale->getInputX();
        ASSERT_NE(x, nullptr);
        bool acted = false;
        x->mruValueNotification()->subscribe(&acted, [&](const std::wstring&) {
            if (std::exchange(acted, true))
                return;
            if (destroysTheHandle)
                scale.reset();
            else
                scale->getInputZ()->destroy();
        });
        scale->updateMRUPreCommandEnd(true);
        ASSERT_TRUE(acted);
        if (destroysTheHandle) {
            EXPECT_FALSE(scale);
            continue;
        }
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->getInputZ(), nullptr);
        x->mruValueNotification()->unsubscribe(&acted);
        scale->end();
    }
}

// The one-direction grid handle enables and disables its inputs in turn: a listener of the first
// one's change may destroy a later one, or the handle itself, and the handle goes on only over what
// is still there.
TEST(HandleLifetimesTest, AOneDirectionGridGoesOnOverWhatAListenerOfItsInputsEnablingLeft)
{
    Kv::Info distanceInfo(L"Distance", L"Distance", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info countInfo(L"Count", L"Count", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info directionInfo(L"Direction", L"Direction", static_cast<Kr::ImageSetResource*>(nullptr));
    for (const bool enabling : {true, false})
        for (const bool destroysTheHandle : {false, true}) {
            SCOPED_TRACE(testing::Message() << (enabling ? "enabling" : "disabling")
                                            << (destroysTheHandle ? " destroys the handle" : " destroys the count"));
            ManipulatorPtr<Kv::OneDGridManipulator> grid(
                Kv::OneDGridManipulator::make(noCommand, &distanceInfo, &countInfo, &directionInfo, nullptr, false));
            grid->begin();
            if (!enabling)
                grid->enable();
            Kv::RealValueCommandInput* distance = grid->distanceValueCmdInput();
            ASSERT_NE(distance, nullptr);
            bool acted = false;
            distance->enabledNotification()->subscribe(&acted, [&](bool) {
                if (std::exchange(acted, true))
                    return;
                if (destroysTheHandle)
                    grid.reset();
                else
                    grid->spacingValueCmdInput()->destroy();
            });
            if (enabling)
                grid->enable();
            else
                grid->disable();
            EXPECT_TRUE(acted);
            if (destroysTheHandle) {
                EXPECT_FALSE(grid);
                continue;
            }
            EXPECT_EQ(grid->spacingValueCmdInput(), nullptr);
            EXPECT_EQ(grid->distanceValueCmdInput()->enabled(), enabling);
            grid->distanceValueCmdInput()->enabledNotification()->unsubscribe(&acted);
            grid->end();
        }
}

// Beginning the one-direction grid handle begins its inputs, and ending it ends them. A listener of
// an input's beginning may destroy the handle, and one of an input's end the set: the handle stops
// there, or ends what is left.
TEST(HandleLifetimesTest, AOneDirectionGridStopsWhereAListenerOfItsBeginningOrItsEndDestroyedItOrItsSet)
{
    Kv::Info distanceInfo(L"Distance", L"Distance", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info countInfo(L"Count", L"Count", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info directionInfo(L"Direction", L"Direction", static_cast<Kr::ImageSetResource*>(nullptr));
    for (const bool beginning : {true, false}) {
        SCOPED_TRACE(beginning ? "beginning destroys the handle" : "end destroys the set");
        BeginningsAndEnds heard;
        ManipulatorPtr<Kv::OneDGridManipulator> grid(
            Kv::OneDGridManipulator::make(noCommand, &distanceInfo, &countInfo, &directionInfo, nullptr, false));
        Kv::CommandInputSet* set = nullptr;
        heard.inputBegunOrEnded = [&](bool begun) {
            if (beginning && begun && grid)
                grid.reset();
            else if (!beginning && !begun && set && !set->destroyed())
                set->destroy();
        };
        grid->begin();
        if (beginning) {
            EXPECT_FALSE(grid);
            continue;
        }
        ASSERT_TRUE(grid);
        ASSERT_NE(grid->distanceValueCmdInput(), nullptr);
        set = grid->distanceValueCmdInput()->commandInputSet();
        ASSERT_NE(set, nullptr);
        grid->end();
        EXPECT_EQ(grid->distanceValueCmdInput(), nullptr);
    }
}

// A parent handle may go first: its children, made under it or told of it by a record, forget it
// and go on as handles of no parent.
TEST(HandleLifetimesTest, AChildHandleForgetsAParentThatWentFirst)
{
    std::vector<MultiInputKind> parents(std::begin(multiInputKinds), std::end(multiInputKinds));
    parents.push_back({"Distance", [] { return nullptr; }, false});
    for (const MultiInputKind& kind : parents) {
        for (const bool byRecord : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (byRecord ? " by record" : " made under it"));
            ManipulatorPtr<Kv::Manipulator> parent(kind.make());
            if (!parent)
                parent.reset(Kv::DistanceManipulator::make(noCommand));
            Kv::LinearManipulatorPlacementData record;
            record.parentManipulator = parent.get();
            record.isPlacementDataFetched = true;
            ManipulatorPtr<Kv::DistanceManipulator> child(byRecord ? Kv::DistanceManipulator::make(&record)
                                                                   : Kv::DistanceManipulator::make(parent.get()));
            ASSERT_NE(child, nullptr);
            ASSERT_EQ(child->parent(), parent.get());

            parent.reset();
            const Kv::Manipulator* left = child->parent();
            EXPECT_FALSE(left && left->released()) << "the child still points at its parent";
            EXPECT_EQ(left, nullptr);
            // What the child does next reaches nothing of its parent.
            child->beginChanges();
            child->distance(2.0);
            child->endChanges();
            child->visible(true, false);
            EXPECT_DOUBLE_EQ(child->distance(), 2.0);
        }
    }
}

// The graphics side activates a handle by setting its state word from the activation notice; a
// site of the state change may destroy the handle there, and the companions heard after it must
// not meet a freed one, nor one that still answers as alive.
TEST(HandleLifetimesTest, ASiteOfTheStateThatActivationSetsMayDestroyTheHandle)
{
    for (const bool activating : {true, false}) {
        SCOPED_TRACE(activating ? "activate" : "deactivate");
        ManipulatorPtr<Kv::Manipulator> owned(Kv::DistanceManipulator::make(noCommand));
        Kv::Manipulator* const handle = owned.get();
        if (!activating)
            handle->states(Kv::Manipulator::activeStateBit);
        int key = 0;
        handle->m_activeNotification->subscribe(
            &key, [handle](bool on) { handle->states(on ? Kv::Manipulator::activeStateBit : 0); });
        // A companion heard after the site reads its handle, as the graphics side does.
        bool metItLive = false;
        handle->m_activeNotification->subscribe(&metItLive, [&owned, &metItLive, handle](bool) {
            if (!owned)
                metItLive = !handle->released();
        });
        EventRecorder states;
        Kv::ManipulatorEventSource::get().subscribe(&states, handle);
        states.reaction = [&owned](Kv::ManipulatorEvent*) { owned.reset(); };
        if (activating)
            handle->activateManipulator();
        else
            handle->deactivateManipulator();
        EXPECT_FALSE(owned);
        EXPECT_FALSE(metItLive) << "the companion heard after the site meets a released handle";
        EXPECT_EQ(Kv::Manipulator::activeManipulator(), nullptr);
        Kv::ManipulatorEventSource::get().unsubscribeAll(&states);
    }
}

namespace {

/// A length that owns two handles of no command.
class TwoHandledLength final : public Kv::RealValueCommandInput {
public:
    static TwoHandledLength* make(Kv::CommandInputSet* set)
    {
        auto* input = new TwoHandledLength(set);
        input->postCreation();
        input->managesHUDAndManipulator(true);
        return input;
    }

protected:
    void createManipulators(std::vector<Kv::Manipulator*>& manipulators) override
    {
        for (int made = 0; made < 2; ++made)
            manipulators.push_back(Kv::DistanceManipulator::make(noCommand));
    }

private:
    explicit TwoHandledLength(Kv::CommandInputSet* set)
        : Kv::RealValueCommandInput(set, 0, makeInfo(L"Length"), nullptr, true)
    {
    }
};

} // namespace

// An input's handles go when it ends or is destroyed; the goodbye of the first may destroy the
// second, or the input. Each handle goes once, and none stays behind.
TEST(HandleLifetimesTest, AGoodbyeOfAHandleMayDestroyAnotherHandleOfItsInputOrTheInput)
{
    enum class Act { DestroyTheOtherHandle, DestroyTheInput };
    for (const bool ending : {true, false})
        for (const Act act : {Act::DestroyTheOtherHandle, Act::DestroyTheInput}) {
            SCOPED_TRACE(testing::Message() << (ending ? "ending" : "destroyed") << " act " << static_cast<int>(act));
            SetHolder holder;
            TwoHandledLength* input = TwoHandledLength::make(holder.set);
            holder.set->begin();
            const std::vector<Kv::Manipulator*> handles = input->getExistingManipulators();
            ASSERT_EQ(handles.size(), 2u);
            Kv::Manipulator* second = handles[1];
            int goodbyes = 0;
            second->m_preDeleteNotification->subscribe(&goodbyes, [&goodbyes](bool) { ++goodbyes; });
            handles[0]->m_preDeleteNotification->subscribe(&holder, [&goodbyes, act, second, input](bool) {
                ++goodbyes;
                if (act == Act::DestroyTheOtherHandle)
                    second->destroy();
                else
                    input->destroy();
            });
            if (ending)
                holder.set->end();
            else
                input->destroy();
            EXPECT_EQ(goodbyes, 2) << "each handle said goodbye once";
            if (ending && act == Act::DestroyTheOtherHandle) {
                EXPECT_FALSE(input->hasManipulator());
                EXPECT_EQ(holder.set->getInputCount(), 1);
            } else {
                EXPECT_EQ(holder.set->getInputCount(), 0) << "the input went";
            }
        }
}
