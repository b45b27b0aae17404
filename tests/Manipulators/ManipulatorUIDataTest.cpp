#include "ManipulatorFixture.h"

#include "CommandFramework/Previews/CommandPreview.h"
#include "Manipulators/ManipulatorUIData.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"

#include <string>
#include <typeinfo>

using namespace KvTest;

namespace {

class ManipulatorUIDataTest : public ::testing::Test {
protected:
    ManipulatorPtr<TestLinearManipulator> handle{TestLinearManipulator::make()};
    int k1 = 0;
    int k2 = 0;
};

} // namespace

TEST_F(ManipulatorUIDataTest, UnansweredAsksGiveTheirStartingValues)
{
    auto linear = Kv::LinearManipulatorUIData::make(handle.get());
    auto angle = Kv::AngleManipulatorUIData::make(handle.get());

    EXPECT_EQ(linear->getManipulator(), handle.get());
    EXPECT_EQ(linear->initialPosition(), OvGePoint3d(0, 0, 0));
    EXPECT_EQ(linear->currentPosition(), OvGePoint3d(0, 0, 0));
    EXPECT_EQ(linear->direction(), OvGeVector3d(1, 0, 0));
    EXPECT_EQ(linear->activeSelectionType(), 0u);
    EXPECT_TRUE(linear->scenePath().empty());
    EXPECT_EQ(angle->axis(), OvGeVector3d(0, 0, 0));
    EXPECT_EQ(angle->currentPivotPoint(), OvGePoint3d(0, 0, 0));
    EXPECT_TRUE(angle->initialPivotOrigin().isEqualTo(OvGeMatrix3d::kIdentity));
}

TEST_F(ManipulatorUIDataTest, AskedSubscribersAnswerInTurnAndRememberedAnswersCarryOver)
{
    auto data = Kv::ManipulatorUIData::make(handle.get());
    std::vector<unsigned long long> seenBySecond;
    data->m_activeSelectionTypeNotification->subscribe(&k1, [](unsigned long long& type) { type += 5; });
    data->m_activeSelectionTypeNotification->subscribe(&k2, [&](unsigned long long& type) {
        seenBySecond.push_back(type);
        type *= 2;
    });

    EXPECT_EQ(data->activeSelectionType(), 10u);
    EXPECT_EQ(data->activeSelectionType(), 30u) << "the next ask starts from the last answer";
    EXPECT_EQ(seenBySecond, (std::vector<unsigned long long>{5, 15}));
}

TEST_F(ManipulatorUIDataTest, TellsReachOnlyTheirOwnNotificationAndCopiesShareThem)
{
    auto data = Kv::AngleManipulatorUIData::make(handle.get());
    std::vector<std::string> told;
    data->m_showBackgroundNotification->subscribe(&k1, [&](bool on) { told.push_back(on ? "show" : "show-false"); });
    data->m_hideBackgroundNotification->subscribe(&k1, [&](bool on) { told.push_back(on ? "hide" : "hide-false"); });
    data->m_removeAdditionalGraphicsNotification->subscribe(&k1, [&](bool) { told.push_back("remove"); });
    data->m_additionalGraphicsNotification->subscribe(
        &k1, [&](Kr::StrongRef<Kv::CommandPreview>) { told.push_back("add"); });

    data->showBackground();
    data->hideBackground();
    Kv::AngleManipulatorUIData copy(*data);
    copy.removeAdditionalGraphics();
    EXPECT_EQ(told, (std::vector<std::string>{"show", "hide", "remove"}));
}

TEST_F(ManipulatorUIDataTest, ANodeChangeIsEachSubscribersOwnCopyWhileAnObjectPathIsShared)
{
    auto data = Kv::ManipulatorUIData::make(handle.get());
    std::vector<Kr::DataChange::EChangeType> changes;
    const auto record = [&](Kr::DataChange::EChangeType type) {
        changes.push_back(type);
        type = Kr::DataChange::EChangeType(0);
    };
    data->m_nodeChangeNotification->subscribe(&k1, record);
    data->m_nodeChangeNotification->subscribe(&k2, record);
    data->nodeChangeInvalidate(Kr::DataChange::eValue);
    EXPECT_EQ(changes, (std::vector<Kr::DataChange::EChangeType>{Kr::DataChange::eValue, Kr::DataChange::eValue}));

    Kr::ObjectPath path;
    std::vector<const Kr::ObjectPath*> paths;
    data->m_objectPathNotification->subscribe(&k1, [&](Kr::ObjectPath& p) { paths.push_back(&p); });
    data->m_objectPathNotification->subscribe(&k2, [&](Kr::ObjectPath& p) { paths.push_back(&p); });
    data->pushObjectPath(path);
    EXPECT_EQ(paths, (std::vector<const Kr::ObjectPath*>{&path, &path}));
}

TEST_F(ManipulatorUIDataTest, DestroyingAHubFiresNoDestroyingNotification)
{
    auto data = Kv::LinearManipulatorUIData::make(handle.get());
    int destroying = 0;
    data->destroyingNotification()->subscribe(&k1, [&] { ++destroying; });
    data.reset();
    EXPECT_EQ(destroying, 0);
}

namespace {

/// Makes DATA for the fixture's handle through MAKE, with a companion of its class, which finds the
/// class of the data and the handle it names as it goes with it.
template <class Data, class Make>
void expectTheDataStandsAsItsCompanionGoes(Kv::Manipulator* handle, Make make)
{
    const Kv::Manipulator* named = nullptr;
    KvTest::expectOfItsKindAsItsCompanionGoes<Data>(
        make, [](std::unique_ptr<Data>& data) { data.reset(); },
        [&named](Data* going) { named = going->getManipulator(); });
    EXPECT_EQ(named, handle);
}

} // namespace

// A companion of a handle's interface data that reads the data as it goes with it finds it whole, of
// its class and naming its handle.
KV_TEST_F_IN_AN_INSTANCE(ManipulatorUIDataTest, ACompanionFindsTheDataWholeAsItGoes)
{
    Kv::Manipulator* const named = handle.get();
    expectTheDataStandsAsItsCompanionGoes<Kv::ManipulatorUIData>(
        named, [named] { return Kv::ManipulatorUIData::make(named); });
    expectTheDataStandsAsItsCompanionGoes<Kv::LinearManipulatorUIData>(
        named, [this] { return Kv::LinearManipulatorUIData::make(handle.get()); });
    expectTheDataStandsAsItsCompanionGoes<Kv::AngleManipulatorUIData>(
        named, [this] { return Kv::AngleManipulatorUIData::make(handle.get()); });
}
