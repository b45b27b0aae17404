/*
 * Tests a lookup of command inputs by key that records additions only while someone holds the
 * shared registry. Once the last holder lets go, lookups answer null again, so each test keeps the
 * registry in a local for as long as it needs answers.
 */
#include "InputTestSupport.h"

#include "Inputs/RegisteredCmdInputs.h"

#include <gtest/gtest.h>

using namespace KvTest;

TEST(RegisteredCmdInputsTest, ListsInputsOnlyWhileHeld)
{
    SetHolder holder;
    EXPECT_EQ(Kv::RegisteredCmdInputs::cmdInput(L"A"), nullptr);
    LoggingInput::make(holder.set, L"Early");
    {
        const auto registry = Kv::RegisteredCmdInputs::make();
        EXPECT_EQ(Kv::RegisteredCmdInputs::make(), registry);
        LoggingInput* first = LoggingInput::make(holder.set, L"A");
        LoggingInput::make(holder.set, L"A");
        EXPECT_EQ(Kv::RegisteredCmdInputs::cmdInput(L"A"), first) << "the first added wins";
        EXPECT_EQ(Kv::RegisteredCmdInputs::cmdInput(L"Early"), nullptr) << "added before anyone held the list";
    }
    EXPECT_EQ(Kv::RegisteredCmdInputs::cmdInput(L"A"), nullptr);
}

TEST(RegisteredCmdInputsTest, OneRemovalDropsEveryEntryAndInputsWithoutInfoNeverMatch)
{
    SetHolder holder;
    const auto registry = Kv::RegisteredCmdInputs::make();
    LoggingInput* anonymous = LoggingInput::make(holder.set, L"");
    LoggingInput* input = LoggingInput::make(holder.set, L"B");
    // A second added event for the same input stands for a duplicate entry under B, so that the
    // single removal below has to drop both.
    Kv::CommandInputSetEvent again(Kv::CommandInputSetEvent::eInputAdded, holder.set, input);
    registry->onCommandInputSetEvent(&again);
    Kv::CommandInputSetEvent created(Kv::CommandInputSetEvent::eInputCreated, holder.set, anonymous);
    registry->onCommandInputSetEvent(&created);

    EXPECT_EQ(Kv::RegisteredCmdInputs::cmdInput(L""), nullptr);
    holder.set->remove(input);
    EXPECT_EQ(Kv::RegisteredCmdInputs::cmdInput(L"B"), nullptr);
    // The removal only took the input out of its set, so the test destroys it itself.
    input->destroy();
}
