// The keeper of an object that may be null: it keeps what it holds as a call of the object does,
// answers for nothing when it holds nothing, and lets go once.

#include "Common/Lifetime.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class Kept final : public Kv::Lifetime {
public:
    explicit Kept(bool& freed)
        : m_freed(freed)
    {
    }
    void destroy() { retire(); }

    int goodbyes = 0;
    /// What the goodbye does besides.
    std::function<void()> onGoodbye;

private:
    ~Kept() override { m_freed = true; }
    bool onRetire(bool) override
    {
        ++goodbyes;
        if (onGoodbye)
            onGoodbye();
        return true;
    }

    bool& m_freed;
};

} // namespace

TEST(LifetimeKeeperTest, AKeeperOfNothingAnswersNeitherThatItLivesNorThatItWasDestroyed)
{
    Kv::Lifetime::MaybeCall none(nullptr);
    EXPECT_FALSE(none.lives());
    EXPECT_FALSE(none.destroyed());
    none.reset();
    EXPECT_FALSE(none.destroyed());
}

TEST(LifetimeKeeperTest, AnObjectDestroyedWhileKeptIsFreedWhenItsLastKeeperLetsGo)
{
    bool freed = false;
    auto* object = new Kept(freed);
    Kv::Lifetime::MaybeCall outer(object);
    {
        const Kv::Lifetime::MaybeCall inner(object);
        EXPECT_TRUE(inner.lives());
        object->destroy();
        object->destroy();
        EXPECT_EQ(object->goodbyes, 1) << "one goodbye";
        EXPECT_FALSE(freed);
        EXPECT_TRUE(inner.destroyed());
        EXPECT_FALSE(inner.lives());
    }
    EXPECT_FALSE(freed) << "the outer keeper still holds it";
    outer.reset();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(outer.destroyed()) << "a keeper that let go holds nothing";
    outer.reset(); // lets go once
}

// The keeper that let go inside the goodbye was not the last hold: the destroy under way frees the
// object as it returns, not before.
TEST(LifetimeKeeperTest, AKeeperThatLetsGoInsideTheGoodbyeLeavesTheFreeingToTheDestroy)
{
    bool freed = false;
    auto* object = new Kept(freed);
    Kv::Lifetime::MaybeCall keep(object);
    bool freedInGoodbye = true;
    object->onGoodbye = [&] {
        keep.reset();
        freedInGoodbye = freed;
    };

    object->destroy();

    EXPECT_FALSE(freedInGoodbye);
    EXPECT_TRUE(freed);
}
