// The example client's row of holes as clients copy it: its table of diameters follows the count,
// and a listener may destroy a diameter as its row goes.

#include "HostTest.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Tables/TableCommandInput.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class SampleRowsTest : public KvHost::HostTest {
protected:
    SampleRowsTest()
        : KvHost::HostTest({KV_CLIENT_ADDIN})
    {
    }

    /// The input of the running command's dialog with the key, or null.
    Kv::CommandInputBase* input(const std::wstring& key) const
    {
        auto* dialog = dynamic_cast<Kv::InteractiveCommandBase*>(activeCommand());
        Kv::CommandInputSet* inputs = dialog ? dialog->commandInputSet() : nullptr;
        return inputs ? inputs->getInputMatchingKey(key, false) : nullptr;
    }
};

} // namespace

TEST_F(SampleRowsTest, ADiameterThatAListenerDestroysAsItsRowGoesLeavesTheCommandTheRowsLeft)
{
    run(L"Commands.Start HoleRowCommand");
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    auto* table = dynamic_cast<Kv::TableCommandInput*>(input(L"Diameters"));
    ASSERT_NE(table, nullptr);
    run(L"Commands.SetIntValue Count 3");
    Kv::CommandInputBase* third = input(L"Diameter3");
    ASSERT_NE(third, nullptr);
    bool destroyed = false;
    table->groupItemRemovingNotification->subscribe(&destroyed,
                                                    [&](const Kv::CommandInputGroupBase::InputsChange& change) {
                                                        if (change.input == third && !std::exchange(destroyed, true))
                                                            third->destroyAdHoc();
                                                    });

    run(L"Commands.SetIntValue Count 2");
    EXPECT_TRUE(destroyed) << "the listener was told";
    table->groupItemRemovingNotification->unsubscribe(&destroyed);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(input(L"Diameter3"), nullptr);
    run(L"Commands.Start CommitCommand");
    EXPECT_NE(described().find("Undo:\n  Hole row\n"), std::string::npos) << described();
}
