// A companion may destroy the object it is given as it is told the object was made (a view that
// cannot show it may). The object's `make` then answers null: nothing of it is read afterwards, and
// its companions hear nothing after its goodbye.

#include "ManipulatorFixture.h"

#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/Patterns/CircularGridManipulator.h"
#include "Manipulators/Planar/OffsetOnPlaneManipulator.h"
#include "Manipulators/Planar/PlanarMoveManipulator.h"
#include "Manipulators/Point/PositionManipulator.h"
#include "Manipulators/Scale/ScaleRatioManipulators.h"
#include "Notifications/AlertMessage.h"
#include "Notifications/CheckOptionMessage.h"
#include "Notifications/Message.h"
#include "Support/CompanionCreatorForATest.h"

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace KvTest;

namespace {

Kv::InteractiveCommandBase* const noCommand = nullptr;

/// What the companions heard, in order; kept outside them, since they go with their object.
std::vector<std::string>& heard()
{
    static std::vector<std::string> lines;
    return lines;
}
/// Whether the next object told it was made is destroyed by its companion.
bool& destroyNext()
{
    static bool armed = false;
    return armed;
}

template <class X>
class DestroyingSide final : public Kv::ScCompanion<X> {
public:
    explicit DestroyingSide(X* notifier)
        : Kv::ScCompanion<X>(notifier)
    {
        if constexpr (std::is_base_of_v<Kv::Manipulator, X>)
            if (auto* planar = dynamic_cast<Kv::PlanarMotionManipulator*>(notifier))
                planar->planeChanged->subscribe(this, [](const OvGePoint3d&) { heard().push_back("plane"); });
    }

private:
    void onNotifierCreated() override
    {
        heard().push_back("created");
        if (std::exchange(destroyNext(), false))
            this->getNotifier()->destroy();
    }
    void onNotifierDestroyed() override { heard().push_back("goodbye"); }
};

template <class X>
void giveEachADestroyingSide()
{
    addCompanionCreatorForThisTest<X>([](X* made) { return Kv::createCompanionOnce<DestroyingSide<X>>(made); });
}

struct Made {
    const char* name;
    /// Answers what the kind's `make` answered, with its companions destroying it.
    std::function<const void*()> make;
};

void PrintTo(const Made& kind, std::ostream* out)
{
    *out << kind.name;
}

/// A handle made for a parent that lives through the test.
template <class Kind>
const void* madeForAParent()
{
    ManipulatorPtr<Kv::DistanceManipulator> parent(Kv::DistanceManipulator::make(noCommand));
    heard().clear();
    destroyNext() = true;
    const void* made = Kind::make(parent.get());
    // What the parent hears as it goes is not the child's.
    const std::vector<std::string> told = heard();
    parent.reset();
    heard() = told;
    return made;
}

/// A handle made from a fetched record that names a parent living through the test: destroyed as
/// it is made, it takes nothing from the record (a planar handle would announce the record's plane).
template <class Kind, class Record>
const void* madeFromARecord()
{
    ManipulatorPtr<Kv::DistanceManipulator> parent(Kv::DistanceManipulator::make(noCommand));
    Record record;
    record.parentManipulator = parent.get();
    record.isPlacementDataFetched = true;
    heard().clear();
    destroyNext() = true;
    const void* made = Kind::make(&record);
    const std::vector<std::string> told = heard();
    parent.reset();
    heard() = told;
    return made;
}

template <class Kind>
const void* madeForNoCommand()
{
    destroyNext() = true;
    return Kind::make(noCommand);
}

const Made madeKinds[] = {
    {"DistanceForACommand", madeForNoCommand<Kv::DistanceManipulator>},
    {"DistanceForAParent", madeForAParent<Kv::DistanceManipulator>},
    {"DistanceFromARecord", madeFromARecord<Kv::DistanceManipulator, Kv::LinearManipulatorPlacementData>},
    {"OffsetOnPlaneFromARecord",
     madeFromARecord<Kv::OffsetOnPlaneManipulator, Kv::OffsetOnPlaneManipulatorPlacementData>},
    {"AngleForACommand", madeForNoCommand<Kv::AngleManipulator>},
    {"AngleForAParent", madeForAParent<Kv::AngleManipulator>},
    {"PlanarMoveForAParent", madeForAParent<Kv::PlanarMoveManipulator>},
    {"PositionForACommand", madeForNoCommand<Kv::PositionManipulator>},
    {"CircularGridForACommand", madeForNoCommand<Kv::CircularGridManipulator>},
    {"ScaleUniformForACommand", madeForNoCommand<Kv::ScaleUniformManipulator>},
    {"Message",
     [] {
         destroyNext() = true;
         return static_cast<const void*>(Kv::Message::make(nullptr));
     }},
    {"TextMessage",
     [] {
         destroyNext() = true;
         return static_cast<const void*>(Kv::Message::make(L"Text", L"Key", Kv::Message::Severity::Warning, L"Title", 1,
                                                           Kv::Message::Sensitivity::Default, {}, nullptr));
     }},
    {"AlertMessage",
     [] {
         destroyNext() = true;
         return static_cast<const void*>(Kv::AlertMessage::make(nullptr, Kv::Message::Sensitivity::Default));
     }},
    {"CheckOptionMessage",
     [] {
         destroyNext() = true;
         return static_cast<const void*>(Kv::CheckOptionMessage::make());
     }},
};

class DestroyedAsMadeTest : public ::testing::TestWithParam<Made> {
protected:
    void SetUp() override
    {
        giveEachADestroyingSide<Kv::Manipulator>();
        giveEachADestroyingSide<Kv::Message>();
        heard().clear();
    }
    void TearDown() override { destroyNext() = false; }
};

} // namespace

TEST_P(DestroyedAsMadeTest, AnObjectItsCompanionDestroysAsItIsMadeIsNotHandedBack)
{
    EXPECT_EQ(GetParam().make(), nullptr);
    EXPECT_FALSE(destroyNext()) << "the companion was told the object was made";
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard().front(), "created");
    const auto goodbyes = std::count(heard().begin(), heard().end(), "goodbye");
    EXPECT_LE(goodbyes, 1);
    EXPECT_EQ(heard().size(), 1u + goodbyes) << "told nothing but its making and its goodbye";
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, DestroyedAsMadeTest, ::testing::ValuesIn(madeKinds),
                         [](const auto& info) { return std::string(info.param.name); });
