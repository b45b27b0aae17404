/*
 * Covers adorners and the manager that activates them and finds them by id, the factories asked
 * for a session for a selection, and the sessions that hold adorners. Factories take part from
 * construction to destruction: dynamic ones are asked before static ones, the newest first, and a
 * static factory that answered goes ahead of the other static ones next time. Adorners are
 * reference counted, while sessions are raw pointers that end with destroy(). The test classes
 * write down their calls, so the tests can check order and counts.
 */
#include "SelectionFixture.h"

#include "Selections/AdornedSelectionSession.h"
#include "Selections/AdornerMgr.h"

#include "Foundation/UniqueString.h"
#include "Scene/SceneAssetAdapter.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

/// An adorner that writes down its hooks.
class TestAdorner : public Kv::Adorner {
public:
    explicit TestAdorner(Kv::AdornerMgr* manager)
        : Adorner(manager)
    {
    }
    // Activations and deactivations in the order they came, as "on" and "off".
    std::vector<std::string> hooks;
    using Adorner::adornmentSceneRoot;
    using Adorner::reactivate;

protected:
    void onActivate() override { hooks.push_back("on"); }
    void onDeactivate() override { hooks.push_back("off"); }
};

struct AdornerTest : SelectionTest {
    void SetUp() override
    {
        SelectionTest::SetUp();
        adorners = Kv::AdornerMgr::make(nullptr);
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp. Strong references held as locals of a test body have
        // been released by now.
        Kv::AdornerMgr::destroy(adorners);
        SelectionTest::TearDown();
    }
    Kr::StrongRef<TestAdorner> make() { return Kr::makeStrong<TestAdorner>(adorners); }

    Kv::AdornerMgr* adorners = nullptr;
};

/// A selection session that notes its state changes and its end.
class TestSession : public Kv::AdornedSelectionSession {
public:
    TestSession(Kv::SelectionMgr* manager, Kr::StrongRef<Kr::LogicalSelection> selection, std::string maker)
        : AdornedSelectionSession(manager, std::move(selection))
        , madeBy(std::move(maker))
    {
    }
    // Says who made the session, by which the tests tell which factory won.
    std::string madeBy;
    int stateChanges = 0;

protected:
    void onStateChanged() override { ++stateChanges; }
};

/// A factory that answers while `answers` is set.
class TestFactory : public Kv::AdornedSelectionSessionFactoryBase {
public:
    // Constructing a factory is enough to register it; the tests never add one by hand. The flag
    // decides whether it counts as static or dynamic.
    TestFactory(std::string name, bool isStatic)
        : AdornedSelectionSessionFactoryBase(isStatic)
        , m_name(std::move(name))
    {
    }
    ~TestFactory() override = default;
    bool answers = true;
    int asked = 0;

protected:
    Kv::SelectionSession* onGetSelectionSession(Kv::SelectionMgr* manager,
                                                const Kr::StrongRef<Kr::Selection>& selection) override
    {
        // Counted before the check, so a refusal counts as having been asked.
        ++asked;
        if (!answers)
            return nullptr;
        return new TestSession(manager, Kr::queryInterface<Kr::LogicalSelection>(selection.get()), m_name);
    }

private:
    std::string m_name;
};

} // namespace

TEST_F(AdornerTest, AddingActivatesOnceAndRemovingOnlyWhatWasAdded)
{
    auto adorner = make();
    adorners->add(adorner);
    // Adding again has no effect, so the hooks below show a single "on" before the reactivation.
    adorners->add(adorner);
    EXPECT_TRUE(adorners->contains(adorner));
    EXPECT_TRUE(adorner->isActive());

    auto stranger = make();
    // Removing an adorner that was not added calls no hook, and adding null is accepted without
    // effect.
    adorners->remove(stranger);
    adorners->add(nullptr);
    EXPECT_TRUE(stranger->hooks.empty());

    // Reactivating an active adorner turns it off and on again. With the first "on" and the "off"
    // of the removal that makes four hooks.
    adorner->reactivate();
    adorners->remove(adorner);
    EXPECT_FALSE(adorners->contains(adorner));
    EXPECT_EQ(adorner->hooks, (std::vector<std::string>{"on", "off", "on", "off"}));
    // The adorner is no longer active, so this calls no hook and the count stays at four.
    adorner->reactivate();
    EXPECT_EQ(adorner->hooks.size(), 4u);
}

TEST_F(AdornerTest, TheIdIndexKeepsTheFirstAdornerOfAnIdAndErasesByTheId)
{
    const auto* preview = Kr::UniqueString::find("preview");
    auto first = make();
    // Setting the id is what puts an adorner in the index; this one is never added to the manager.
    first->id(preview);
    EXPECT_EQ(adorners->find(preview), first);

    auto second = make();
    adorners->add(second);
    second->id(preview);
    EXPECT_EQ(adorners->find(preview), first);
    // The entry is erased by id and not by adorner, so removing the second also takes away the
    // entry that led to the first.
    adorners->remove(second);
    EXPECT_FALSE(adorners->find(preview));

    // A new id enters the first adorner in the index again.
    first->id(Kr::UniqueString::find("renamed"));
    EXPECT_EQ(adorners->find(Kr::UniqueString::find("renamed")), first);
}

TEST_F(AdornerTest, AnAdornerMayNameItselfBeforeAnyoneHoldsIt)
{
    // Sets its id in the constructor, before a strong reference exists. If id() took a strong
    // reference and dropped it again, the count would fall back to zero and the object would be
    // destroyed half built.
    struct Named : TestAdorner {
        Named(Kv::AdornerMgr* manager, const char* name)
            : TestAdorner(manager)
        {
            id(Kr::UniqueString::find(name));
        }
    };
    auto first = Kr::StrongRef<Named>(new Named(adorners, "grid"));
    auto second = Kr::StrongRef<Named>(new Named(adorners, "grid"));
    EXPECT_EQ(adorners->find(Kr::UniqueString::find("grid")), first);
    // Only the local reference counts, so the attempt to enter an id that was already taken left
    // none behind.
    EXPECT_EQ(second->refCount(), 1);
    first->id(Kr::UniqueString::find("grid"));
    EXPECT_EQ(adorners->find(Kr::UniqueString::find("grid")), first);
}

TEST_F(AdornerTest, SceneRootsNeedASceneAndALayer)
{
    auto adorner = make();
    EXPECT_EQ(adorner->adornmentSceneRoot(Kv::AdormentScene::Selection), nullptr);
    // Values outside the enumeration, above and below it, give null instead of being used as an
    // index.
    EXPECT_EQ(adorner->adornmentSceneRoot(static_cast<Kv::AdormentScene>(8)), nullptr);
    EXPECT_EQ(adorner->adornmentSceneRoot(static_cast<Kv::AdormentScene>(-1)), nullptr);
    EXPECT_EQ(Kv::AdornerMgr::getSessionAdornerManager(), nullptr);
    EXPECT_EQ(Kv::Adorner::colorSelected(), Kv::Adorner::colorSelected());
}

TEST_F(SelectionTest, TheLastRegisteredDynamicFactoryWinsOverEveryStaticOne)
{
    TestFactory cachedStatic("static", true);
    const auto face = newPick();
    auto* factories = &Kv::AdornedSelectionSessionFactoryMgr::get();
    Kv::SelectionSession* session = factories->getSelectionSession(manager, face);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(static_cast<TestSession*>(session)->madeBy, "static");
    session->destroy();

    TestFactory early("early", false);
    // Dynamic factories go before the static one, although that one has just answered, and the
    // latest of them is asked first.
    TestFactory late("late", false);
    session = factories->getSelectionSession(manager, face);
    EXPECT_EQ(static_cast<TestSession*>(session)->madeBy, "late");
    session->destroy();
    // A refusal passes the question on to the next dynamic factory before a static one gets its
    // turn.
    late.answers = false;
    session = factories->getSelectionSession(manager, face);
    EXPECT_EQ(static_cast<TestSession*>(session)->madeBy, "early");
    session->destroy();
}

TEST_F(SelectionTest, AStaticFactoryThatAnsweredIsAskedFirstUntilItRefuses)
{
    TestFactory older("older", true);
    TestFactory newer("newer", true);
    const auto face = newPick();
    auto& factories = Kv::AdornedSelectionSessionFactoryMgr::get();
    // The newer factory is asked first and refuses, so the older one answers and is remembered.
    newer.answers = false;
    factories.getSelectionSession(manager, face)->destroy();
    EXPECT_EQ(older.asked, 1);

    newer.answers = true;
    factories.getSelectionSession(manager, face)->destroy();
    EXPECT_EQ(older.asked, 2);
    // Still 1, from the first round: the remembered factory answered before the newer one was
    // reached.
    EXPECT_EQ(newer.asked, 1);

    older.answers = false;
    auto* session = factories.getSelectionSession(manager, face);
    EXPECT_EQ(static_cast<TestSession*>(session)->madeBy, "newer");
    session->destroy();
    factories.getSelectionSession(manager, face)->destroy();
    // The newer factory was asked in rounds one, three and four, the older one in one, two and
    // three. Its refusal in round three made the newer one the remembered factory.
    EXPECT_EQ(newer.asked, 3);
    EXPECT_EQ(older.asked, 3);
}

TEST_F(SelectionTest, ADestroyedFactoryIsNeverAskedAgain)
{
    const auto face = newPick();
    auto& factories = Kv::AdornedSelectionSessionFactoryMgr::get();
    {
        // This factory answers and is therefore the remembered one, so its destruction must clear
        // that memory as well as its registration.
        TestFactory gone("gone", true);
        factories.getSelectionSession(manager, face)->destroy();
    }
    EXPECT_EQ(factories.getSelectionSession(manager, face), nullptr);
}

TEST_F(SelectionTest, AFactoryMayMakeAndDestroyFactoriesWhileItIsAsked)
{
    const auto face = newPick();
    auto& factories = Kv::AdornedSelectionSessionFactoryMgr::get();
    // Registered in the order answering, doomed, maker, and asked in reverse, so doomed would be
    // next after maker.
    TestFactory answering("answering", false);
    auto doomed = std::make_unique<TestFactory>("doomed", false);
    std::vector<std::unique_ptr<TestFactory>> made;
    // Asked first, it refuses after making more factories than the list has room for and
    // destroying the one that would be asked next.
    class Maker final : public TestFactory {
    public:
        Maker(std::function<void()> onAsked)
            : TestFactory("maker", false)
            , m_onAsked(std::move(onAsked))
        {
        }

    protected:
        Kv::SelectionSession* onGetSelectionSession(Kv::SelectionMgr*, const Kr::StrongRef<Kr::Selection>&) override
        {
            m_onAsked();
            return nullptr;
        }

    private:
        std::function<void()> m_onAsked;
    } maker([&] {
        // Runs while the manager is walking its factories. One entry goes and sixteen are added,
        // so an iterator or a plain pointer to the next factory, kept across the call, would no
        // longer be valid.
        doomed.reset();
        for (int i = 0; i < 16; ++i) {
            made.push_back(std::make_unique<TestFactory>("made", false));
            // The new factories refuse, so whether or not they are asked in this round, the
            // session comes from "answering".
            made.back()->answers = false;
        }
    });

    auto* session = factories.getSelectionSession(manager, face);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(static_cast<TestSession*>(session)->madeBy, "answering");
    session->destroy();
}

TEST_F(AdornerTest, SessionsHoldTheirAdornersAndReportStateChangesOfValidSelections)
{
    const auto face = newPick();
    auto* session = new TestSession(manager, Kr::queryInterface<Kr::LogicalSelection>(face.get()), "test");
    auto adorner = make();
    session->selectionAdorner(adorner);
    // The session holds the only reference to this adorner once the call is over.
    session->highlightAdorner(make());
    EXPECT_EQ(session->selectionAdorner(), adorner);
    EXPECT_NE(session->highlightAdorner(), adorner);
    // One reference is the test's and one the session's; destroy() gives the second one back.
    EXPECT_EQ(adorner->refCount(), 2);

    session->state(0);
    session->state(3);
    face->markValid(false);
    session->state(4);
    EXPECT_EQ(session->state(), 4);
    // Setting 0 is no change, 3 is counted, and 4 is stored without a notification because the
    // selection is no longer valid.
    EXPECT_EQ(session->stateChanges, 1);
    session->destroy();
    EXPECT_EQ(adorner->refCount(), 1);
}

TEST_F(SelectionTest, OverridingTheSessionOfAnEventEndsTheOneItReplaces)
{
    const auto face = newPick();
    auto* logical = Kr::queryInterface<Kr::LogicalSelection>(face.get());
    Kv::SelectionSessionEvent event(manager, face);
    auto* first = new TestSession(manager, logical, "first");
    auto* second = new TestSession(manager, logical, "second");
    event.overrideSelectionSession(first);
    // Passing the session the event already has must not end it, or the event would be left with a
    // destroyed session.
    event.overrideSelectionSession(first);
    EXPECT_EQ(event.selectionSession(), first);
    event.overrideSelectionSession(second);
    EXPECT_EQ(event.selectionSession(), second);
    // Only the second is destroyed here, since the event ended the first when it was replaced.
    second->destroy();
}
