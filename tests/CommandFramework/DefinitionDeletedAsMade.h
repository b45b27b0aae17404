#pragma once

// A definition that a companion deletes as it is told the definition was made, and the companions
// that do it: the set-up of the tests of a definition left destroyed to its owner.

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "Common/Info/Info.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/TestEnvironment.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace DefinitionFixture {

/// A description whose name is its id, deleted with the definition it describes.
inline Kv::Info* ownedInfo(const std::wstring& id)
{
    auto* info = new Kv::Info(id, id, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

/// A definition that makes its companions at the end of its own constructor, the one place where a
/// companion can name its class and so delete it as it is told it was made. It makes its commands
/// with the factory given, none without one.
class LateDefinition final : public Kv::CommandDefinition {
public:
    using Factory = std::function<Kv::CommandBase*(Kv::CommandDefinition*, Kv::CommandContext*)>;

    explicit LateDefinition(Kv::Info* info, Factory factory = {})
        : Kv::CommandDefinition(info, false)
        , m_factory(std::move(factory))
    {
        createCompanion(this, true);
    }
    /// With a description of its own.
    explicit LateDefinition(const std::wstring& id)
        : LateDefinition(ownedInfo(id))
    {
    }

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
    {
        return m_factory ? m_factory(this, context) : nullptr;
    }

private:
    Factory m_factory;
};

/// Companion N of every definition made while the running test adds it: it notes "created" and
/// "goodbye" in `heard`, and deletes the `LateDefinition` it is told was made when `picks` takes it.
template <int N>
class DeletingSide final : public Kv::ScCompanion<Kv::CommandDefinition> {
public:
    using Picks = std::function<bool(const Kv::CommandDefinition&)>;

    explicit DeletingSide(Kv::CommandDefinition* definition)
        : Kv::ScCompanion<Kv::CommandDefinition>(definition)
    {
    }

    static inline std::vector<std::string> heard;

    /// Gives the definitions made from here on in the test this companion; without PICKS it deletes
    /// every one.
    static void addForThisTest(Picks picks = {})
    {
        heard.clear();
        s_picks = picks ? std::move(picks) : [](const Kv::CommandDefinition&) { return true; };
        KvTest::restoreAfterThisTest([] { s_picks = {}; });
        KvTest::addCompanionCreatorForThisTest<Kv::CommandDefinition>(
            [](Kv::CommandDefinition* made) { return Kv::createCompanionOnce<DeletingSide>(made); });
    }

private:
    void onNotifierCreated() override
    {
        heard.push_back("created");
        if (s_picks && s_picks(*getNotifier()))
            delete static_cast<LateDefinition*>(getNotifier());
    }
    void onNotifierDestroyed() override { heard.push_back("goodbye"); }

    static inline Picks s_picks;
};

} // namespace DefinitionFixture
