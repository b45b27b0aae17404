#pragma once
// The console host as a test fixture, for tests that drive the library as the application does.

#include "HostTest.h"
#include "Samples/SampleAddIn.h"
#include "Support/InstanceBodies.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"

#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KvTest {

/// A description whose name is its key, deleted with what it describes.
inline Kv::Info* ownedInfo(const std::wstring& key)
{
    auto* info = new Kv::Info(key, key, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

/// A command that stays on the stack once it has begun, as a command with a dialog does, until
/// something ends it.
class HeldCommand final : public Kv::CommandBase {
public:
    HeldCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
};

/// A definition made by a test; its commands come from a function, held commands by default.
class TestCommandDefinition final : public Kv::CommandDefinition {
public:
    using Factory = std::function<Kv::CommandBase*(Kv::CommandDefinition*, Kv::CommandContext*)>;

    explicit TestCommandDefinition(const std::wstring& id, Factory factory = {})
        : Kv::CommandDefinition(ownedInfo(id), true)
        , m_factory(std::move(factory))
    {
    }
    ~TestCommandDefinition() override = default;

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
    {
        return m_factory ? m_factory(this, context) : new HeldCommand(this, context);
    }

private:
    Factory m_factory;
};

/// Writes down, by definition id, how every command ended.
class CommandEnds final : public Kv::CommandEventSite {
public:
    CommandEnds() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~CommandEnds() override { Kv::CommandEventSource::get().unsubscribe(this); }

    /// "Id:reason" per ended command, in order.
    std::vector<std::wstring> ends;

private:
    void commandEnd(Kv::CommandEndEvent* event) override
    {
        Kv::CommandDefinition* definition = event->command() ? event->command()->commandDefinition() : nullptr;
        ends.push_back((definition ? definition->id() : L"?") + L":"
                       + Kv::CommandBase::getCmdTermReasonStr(event->reason()));
    }
};

/// The definition "HeldCommand", made before the host of a fixture and gone after it: the host
/// ends the commands still running when it closes the documents.
struct HeldDefinition {
    TestCommandDefinition heldDefinition{L"HeldCommand"};
};

/// The installed host fixture with the sample commands, and the definition "HeldCommand" of commands
/// that stay on the stack.
class HostTest : private HeldDefinition, public KvHost::HostTest {
protected:
    HostTest()
        : KvHost::HostTest(std::vector<Kr::IAddIn*>{KvHost::sampleAddIn()}, {})
    {
        // What an instance leaves in the presets is for the test that started it to read.
        if (inAnInstance())
            keepPresets();
    }

    Kv::CommandDefinition* held() { return &heldDefinition; }
};

} // namespace KvTest
