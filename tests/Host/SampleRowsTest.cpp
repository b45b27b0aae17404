// The example client's row of holes as clients copy it: its table of diameters follows the count,
// and a listener may destroy a diameter as its row goes.

#include "HostTest.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Tables/TableCommandInput.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

// Drives the hole row command by text lines and checks that its table of diameters still matches
// the count after a listener destroyed one of them. Each test starts the command, picks a plate,
// changes Count, inspects the table and then commits, reading the result from described(). Inputs
// are looked up in the active command, so the lookups come before the commit. One test destroys a
// diameter while its row is being removed, the other while the command is beginning.
class SampleRowsTest : public KvHost::HostTest {
protected:
    SampleRowsTest()
        : KvHost::HostTest({KV_CLIENT_ADDIN})
    {
    }

    /// The input of the running command's dialog with the key, or null.
    Kv::CommandInputBase* input(const std::wstring& key) const
    {
        // With no active command, or one of another kind, the cast gives null and so does the
        // lookup.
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
    // The address of destroyed also identifies this subscription, and unsubscribe is given the
    // same address.
    table->groupItemRemovingNotification->subscribe(&destroyed,
                                                    [&](const Kv::CommandInputGroupBase::InputsChange& change) {
                                                        // The input is compared first, so another input's
                                                        // removal leaves the flag alone. The exchange sets
                                                        // the flag before destroying, so a repeated notice
                                                        // from inside that call cannot destroy the input
                                                        // twice.
                                                        if (change.input == third && !std::exchange(destroyed, true))
                                                            third->destroyAdHoc();
                                                    });

    // Going from 3 to 2 removes the third row, which triggers the listener.
    run(L"Commands.SetIntValue Count 2");
    EXPECT_TRUE(destroyed) << "the listener was told";
    table->groupItemRemovingNotification->unsubscribe(&destroyed);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(input(L"Diameter3"), nullptr);
    run(L"Commands.Start CommitCommand");
    EXPECT_NE(described().find("Undo:\n  Hole row\n"), std::string::npos) << described();
}

TEST_F(SampleRowsTest, RowsMadeAfterAListenerTookDiameter1AwayAsTheCommandBeganEachHaveAnIdOfTheirOwn)
{
    // Takes Diameter1 away the first time it tells anything, as the command begins its inputs.
    struct TakesTheFirstDiameter : Kv::CommandInputEventSite {
        bool acted = false;
        void onCommandInputEvent(Kv::CommandInputEvent* event) override
        {
            auto* input = const_cast<Kv::CommandInputBase*>(event->commandInput());
            if (!acted && input && !input->destroyed() && input->key() == L"Diameter1") {
                // Set before the call below, so events told during the destruction do not start
                // another one.
                acted = true;
                input->destroyAdHoc();
            }
        }
    } listener;
    // Subscribed before the start to catch the first events, and unsubscribed right after it, so
    // diameters made later by the count are left alone.
    Kv::CommandInputEventSource::get().subscribe(&listener);
    run(L"Commands.Start HoleRowCommand");
    Kv::CommandInputEventSource::get().unsubscribe(&listener);
    ASSERT_TRUE(listener.acted);
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    auto* table = dynamic_cast<Kv::TableCommandInput*>(input(L"Diameters"));
    ASSERT_NE(table, nullptr);

    // Numbering new rows by how many are left would clash here: with only Diameter2 remaining, one
    // row plus one gives 2 again.
    for (const int count : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "count " << count);
        run(L"Commands.SetIntValue Count " + std::to_wstring(count));
        std::set<int> ids;
        std::set<std::wstring> keys;
        int cells = 0;
        for (int row = 0; row < table->rows(); ++row)
            if (const Kv::CommandInputBase* cell = table->commandInput(row, 0)) {
                // Only rows that hold an input are counted, so a row without its diameter fails
                // the comparison with count.
                ++cells;
                ids.insert(cell->id());
                keys.insert(cell->key());
                EXPECT_EQ(input(cell->key()), cell) << "a line that names the row reaches it";
            }
        EXPECT_EQ(cells, count) << "one diameter a hole";
        EXPECT_EQ(static_cast<int>(ids.size()), cells) << "no two rows share an id";
        EXPECT_EQ(static_cast<int>(keys.size()), cells) << "no two rows share a key";
    }
    run(L"Commands.Start CommitCommand");
    const std::string model = described();
    // The last count was 3 and the first hole sits at offset 0, so the third is at 2, and one at 3
    // would be a fourth. The newline keeps longer numbers such as 2.5 from matching.
    EXPECT_NE(model.find("offset=2\n"), std::string::npos) << model;
    EXPECT_EQ(model.find("offset=3\n"), std::string::npos) << model;
}
