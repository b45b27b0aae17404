/*
 * Checks the notification model and the centre that collects posted models, both as C++ objects
 * and as Qt's meta-object system shows them. Posting hands a model to the centre, which keeps it
 * as a child and signals it; a separate function copies a model into a plain record. The centre is
 * shared by the process, so a test that connects to it or posts to it has to undo that.
 */
#include "Notifications/NotificationModel.h"
#include "Support/TestEnvironment.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QMetaProperty>

#include <gtest/gtest.h>

namespace {

// Fills a model from inside a subclass, because its properties cannot be written from outside. The
// accented heading shows later whether the text survives conversion to a wide string.
class StampedNotification : public Kv::NotificationModel {
public:
    StampedNotification(const QString& key, qint64 secondsSinceEpoch)
    {
        setKey(key);
        setHeading(QStringLiteral("Héading"));
        setTimestamp(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch));
    }
};

TEST(NotificationModelTest, ANewModelIsAnEmptyToastStampedNow)
{
    // Taken before the model is made, so its stamp can be equal or later but not earlier.
    const auto before = QDateTime::currentDateTime();
    Kv::NotificationModel model;
    EXPECT_EQ(model.presentation(), Kr::NotificationPresentation::Toast);
    EXPECT_EQ(static_cast<int>(model.type()), 0);
    EXPECT_TRUE(model.key().isEmpty() && model.heading().isEmpty() && model.message().isEmpty());
    EXPECT_GE(model.timestamp(), before);
    EXPECT_EQ(model.property("key").toString(), QString());
}

TEST(NotificationModelTest, PostingKeepsOrderSignalsEachModelAndTakesOwnership)
{
    auto* centre = Kv::NotificationCenterModel::get();
    std::vector<Kv::NotificationModel*> signalled;
    // This connection has no receiver object that would end it, and the lambda refers to a local
    // vector, so it must be cut before the centre signals again.
    const QMetaObject::Connection heard =
        QObject::connect(centre, &Kv::NotificationCenterModel::onNewNotification,
                         [&](Kv::NotificationModel* model) { signalled.push_back(model); });
    auto* first = new StampedNotification("a", 1);
    auto* second = new StampedNotification("b", 2);
    // The centre outlives the test: it stops telling this test and lets go of what it posted.
    KvTest::restoreAfterThisTest([centre, heard, first, second] {
        QObject::disconnect(heard);
        // Each model is taken out of the centre before it is deleted, so the centre keeps no
        // pointer to a dead child.
        for (Kv::NotificationModel* posted : {first, second}) {
            centre->removeChild(posted);
            delete posted;
        }
    });
    centre->post(first);
    centre->post(second);
    // The count and the positions 0 and 1 hold only if the centre was empty before these two
    // posts.
    EXPECT_EQ(centre->childCount(), 2);
    EXPECT_EQ(centre->childObject(0), first);
    EXPECT_EQ(centre->childObject(1), second);
    EXPECT_EQ(signalled, (std::vector<Kv::NotificationModel*>{first, second}));
    // A QObject deletes its children, so being the parent is what makes the centre the owner.
    EXPECT_EQ(first->parent(), centre);
}

TEST(NotificationModelTest, TheModelHasSixReadOnlyPropertiesWithoutChangeSignals)
{
    const QMetaObject& meta = Kv::NotificationModel::staticMetaObject;
    const char* const names[] = {"key", "heading", "message", "timestamp", "type", "presentation"};
    // Subtracting the offset leaves out inherited properties such as objectName. The check must
    // stop the test on failure, since the loop below relies on six entries.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 6);
    for (int i = 0; i < 6; ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        EXPECT_STREQ(property.name(), names[i]);
        EXPECT_TRUE(property.isReadable() && property.isStored() && property.isScriptable() && property.isDesignable())
            << names[i];
        // Without a change signal a QML binding is not evaluated again, so a model should be
        // complete before it is posted.
        EXPECT_FALSE(property.isWritable() || property.hasNotifySignal() || property.isConstant()) << names[i];
    }
}

TEST(NotificationModelTest, ACompanionConnectsToTheCentreByTheSignalsText)
{
    auto* centre = Kv::NotificationCenterModel::get();
    const QMetaObject* meta = centre->metaObject();
    // Text-based connections compare signatures as strings, so the argument type has to be spelled
    // without its namespace, exactly as the centre declares it.
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature("onNewNotification(NotificationModel*)"));
    ASSERT_EQ(index, meta->methodOffset()) << "the centre's one signal";
    EXPECT_EQ(meta->method(index).parameterNames(), QList<QByteArray>{"pModel"});

    QObject companion;
    // The companion lives on the stack, so deleteLater must not run: nothing may be posted until
    // the connection is cut again.
    const QMetaObject::Connection connection =
        QObject::connect(centre, SIGNAL(onNewNotification(NotificationModel*)), &companion, SLOT(deleteLater()));
    EXPECT_TRUE(connection);
    QObject::disconnect(connection);
}

// One second after the epoch is 10,000,000 units of 100 nanoseconds. The link, set beforehand,
// shows that filling leaves alone a field the model has no value for.
TEST(NotificationModelTest, FillingARecordCountsHundredNanosecondUnits)
{
    StampedNotification model("key", 1);
    Kr::NotificationInfo info;
    info.link = L"kept";
    Kv::fillNotificationInfo(model, info);
    EXPECT_EQ(info.key, L"key");
    EXPECT_EQ(info.heading, L"Héading");
    ASSERT_TRUE(info.time.has_value());
    EXPECT_EQ(*info.time, 10'000'000);
    EXPECT_EQ(info.link, L"kept");
}

} // namespace
