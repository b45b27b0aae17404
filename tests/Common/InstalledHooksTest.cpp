// The installed hooks: a lower folder's interface answers by default until a higher folder installs
// its implementation, and answers as before again once that is removed.

#include "Common/InstalledHooks.h"

#include <gtest/gtest.h>

namespace {

// Serves as its own default: get() answers through this class until something is installed, so its
// methods need bodies.
class Answers : public Kv::InstalledHooks<Answers> {
public:
    virtual int answer() { return 0; }
};

// With a pure virtual method there can be no default object, hence the NoDefaults choice.
class Required : public Kv::InstalledHooks<Required, Kv::WhenNotInstalled::NoDefaults> {
public:
    virtual int answer() = 0;
};

class Other : public Kv::InstalledHooks<Other> {
public:
    virtual int other() { return 0; }
};

// One object serves three interfaces. Its single answer() overrides the method of both Answers and
// Required, and other() returns the negated value to tell the calls apart.
class Filled final : public Answers, public Required, public Other {
public:
    explicit Filled(int value)
        : m_value(value)
    {
    }
    int answer() override { return m_value; }
    int other() override { return -m_value; }

private:
    int m_value;
};

} // namespace

TEST(InstalledHooksTest, DefaultAnswersUntilInstalledThenTheInstalledOnesUntilRemoved)
{
    EXPECT_FALSE(Answers::installed());
    EXPECT_EQ(Answers::get().answer(), 0);
    {
        Kv::HookInstallation<Filled, Answers, Required, Other> installation(7);
        EXPECT_EQ(Answers::get().answer(), 7);
        EXPECT_EQ(Required::get().answer(), 7);
        EXPECT_EQ(Other::get().other(), -7);
    }
    EXPECT_FALSE(Answers::installed());
    EXPECT_FALSE(Required::installed());
    EXPECT_EQ(Answers::get().answer(), 0);
    EXPECT_EQ(Other::get().other(), 0);
}

TEST(InstalledHooksTest, AnInstallationLeavesInPlaceWhatReplacedIt)
{
    Filled replacement(3);
    {
        Kv::HookInstallation<Filled, Answers> installation(1);
        // Replaces the hook while the installation is alive; its end must then leave the newer one
        // alone.
        Answers::install(&replacement);
    }
    EXPECT_EQ(Answers::get().answer(), 3);
    // The replacement lives on the stack, so the hook must be cleared before it goes out of scope.
    Answers::install(nullptr);
}

TEST(InstalledHooksTest, AnInstallationThatEndsPutsBackWhatItReplaced)
{
    // Installations nest: the inner one hands back to this one, not to the defaults.
    Kv::HookInstallation<Filled, Answers, Required> library(1);
    {
        Kv::HookInstallation<Filled, Answers, Required> test(2);
        EXPECT_EQ(Answers::get().answer(), 2);
    }
    EXPECT_EQ(Answers::get().answer(), 1);
    EXPECT_EQ(Required::get().answer(), 1);
}

TEST(InstalledHooksDeathTest, AnInterfaceWithoutDefaultsStopsWhenAskedBeforeItIsInstalled)
{
    ASSERT_FALSE(Required::installed());
    // The empty pattern accepts whatever message the ending process prints.
    EXPECT_DEATH(Required::get(), "");
}
