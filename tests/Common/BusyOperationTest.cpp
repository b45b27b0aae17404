#include "Common/Busy/BusyOperation.h"

#include "Replication/DataCatalog.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

/// Records what the facade tells the user interface.
class FacadeRecorder {
public:
    FacadeRecorder()
    {
        auto* facade = Kv::BusyOperationFacade::get();
        m_created =
            QObject::connect(facade, &Kv::BusyOperationFacade::onCreateBusyOperation, [this](bool modal, double delay) {
                heard.push_back("create");
                lastModal = modal;
                lastDelay = delay;
            });
        m_destroyed = QObject::connect(facade, &Kv::BusyOperationFacade::onDestroyBusyOperation,
                                       [this] { heard.push_back("destroy"); });
    }
    ~FacadeRecorder()
    {
        QObject::disconnect(m_created);
        QObject::disconnect(m_destroyed);
    }

    std::vector<std::string> heard;
    bool lastModal = false;
    double lastDelay = 0.0;

private:
    QMetaObject::Connection m_created;
    QMetaObject::Connection m_destroyed;
};

class BusyCompanion : public Kv::ScCompanion<Kv::BusyOperation> {
public:
    explicit BusyCompanion(Kv::BusyOperation* notifier)
        : ScCompanion(notifier)
    {
    }
    static inline int created = 0;
    static inline int destroyed = 0;

protected:
    void onNotifierCreated() override { ++created; }
    void onNotifierDestroyed() override { ++destroyed; }
};

} // namespace

TEST(BusyOperationTest, TheDelayNeverFallsBelowTwoSecondsAndReachesTheUserInterfaceAsStored)
{
    struct Case {
        bool modal;
        double requested;
        double expected;
    };
    const Case cases[] = {{false, 0.5, 2.0}, {true, 5.0, 5.0}, {true, std::nan(""), 2.0}, {false, -1.0, 2.0}};
    for (const auto& c : cases) {
        FacadeRecorder recorder;
        Kv::BusyOperation busy(c.modal, c.requested);
        EXPECT_EQ(recorder.lastModal, c.modal);
        EXPECT_EQ(recorder.lastDelay, c.expected) << c.requested;
        EXPECT_EQ(busy.getBusyOperationData().bModal, c.modal);
        EXPECT_EQ(busy.getBusyOperationData().dShowAfterSec, c.expected);
    }

    FacadeRecorder recorder;
    Kv::BusyOperation byDefault;
    EXPECT_TRUE(recorder.lastModal);
    EXPECT_EQ(recorder.lastDelay, 2.0);
}

TEST(BusyOperationTest, NestedOperationsPairTheirSignalsAndHoldTheMachineBusy)
{
    FacadeRecorder recorder;
    {
        Kv::BusyOperation outer;
        {
            Kv::BusyOperation inner(false);
            EXPECT_EQ(Kr::MachineBusyIndicator::busyCount(), 2);
        }
        EXPECT_TRUE(Kr::MachineBusyIndicator::isBusy());
    }
    EXPECT_FALSE(Kr::MachineBusyIndicator::isBusy());
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"create", "create", "destroy", "destroy"}));
}

TEST(BusyOperationTest, CompanionsExistWhenTheConstructorReturnsAndHearTheEnd)
{
    BusyCompanion::created = 0;
    BusyCompanion::destroyed = 0;
    KvTest::addCompanionCreatorForThisTest<Kv::BusyOperation>(
        [](Kv::BusyOperation* busy) { return Kv::createCompanionOnce<BusyCompanion>(busy); });
    {
        Kv::BusyOperation busy;
        ASSERT_EQ(busy.companions().size(), 1u);
        EXPECT_EQ(BusyCompanion::created, 1);
        EXPECT_EQ(BusyCompanion::destroyed, 0);
    }
    EXPECT_EQ(BusyCompanion::destroyed, 1);
}

TEST(BusyOperationTest, TheFacadeIsPublishedUnderItsModelName)
{
    auto* facade = Kv::BusyOperationFacade::get();
    const auto value = Pw::DataRegistry::get()->primaryRootData()->variable("busyOperationModel");
    EXPECT_EQ(value.toByteArray(), facade->id());
    EXPECT_EQ(Pw::QObjectDataCategory::get().object(Pw::DataRegistry::get()->primaryRootData(), facade->id()), facade);
    EXPECT_STREQ(facade->metaObject()->className(), "Kv::BusyOperationFacade");
}

// A companion of a busy operation that reads it as it goes with it, once its end was told, finds it
// whole, with the delay it holds.
KV_TEST_IN_AN_INSTANCE(BusyOperationTest, ACompanionFindsItWholeAsItGoes)
{
    using GoingWithIt = KvTest::GoingWithItsNotifier<Kv::BusyOperation>;
    GoingWithIt::addForThisTest();
    double delay = 0.0;
    bool read = false;
    {
        const Kv::BusyOperation busy(false, 5.0);
        GoingWithIt::asItGoes = [going = &busy, &delay, &read] {
            delay = going->getBusyOperationData().dShowAfterSec;
            read = true;
        };
    }
    EXPECT_TRUE(read) << "the road was reached";
    EXPECT_EQ(delay, 5.0);
}
