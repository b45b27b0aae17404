/*
 * Pins down what a selection set holds and in what order its handler hears of changes. Changes
 * made by add, remove, clear, batchChange or a batcher are bracketed by one begin and one end, and
 * changes made within an open one join it. The handlers defined here re-enter the set, destroy it
 * or throw from their callbacks, to show that the set's order, lookup and bracketing survive.
 * Expected lines depend on the order in which a test creates its entities.
 */
#include "SelectionFixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using Calls = std::vector<std::string>;

TEST_F(SelectionTest, ASetKeepsOrderHoldsOneSelectionPerObjectAndCopiesWithoutItsHandler)
{
    auto* body = makeBody(1.0);
    auto* face = makeFace(body);
    RecordingHandler handler;
    Kr::SelectionSet set(&handler);
    const auto faceFirst = pick(face);
    EXPECT_TRUE(set.add(faceFirst));
    EXPECT_TRUE(set.add(pick(body)));
    // Duplicates are judged by the selected object: this is a new selection, but its target is
    // already held.
    EXPECT_FALSE(set.add(pick(face))) << "a second selection of the face";
    EXPECT_FALSE(set.add(nullptr));
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.selections()[0], faceFirst);
    EXPECT_TRUE(set.contains(pick(face)));
    // The lookup returns the selection that was added first, not the equal one used to ask for it.
    EXPECT_EQ(set.find(pick(face)), faceFirst);

    Kr::SelectionSet copy(set);
    EXPECT_EQ(copy.handler(), nullptr);
    EXPECT_EQ(copy, set);
    handler.calls.clear();
    // Taking the body out of the copy must neither reach the original's handler nor change the
    // original, which the next two checks confirm.
    copy.remove(pick(body));
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_NE(copy, set);

    Kr::SelectionSet reversed(Kr::SelectionList{pick(body), pick(face)});
    EXPECT_NE(reversed, set) << "equal sets hold the same objects in the same order";
    reversed = set;
    EXPECT_EQ(reversed, set);
}

TEST_F(SelectionTest, EveryChangeIsBracketedForTheHandler)
{
    auto* body = makeBody(1.0);
    auto* face = makeFace(body);
    RecordingHandler handler;
    Kr::SelectionSet set(&handler);

    set.add(pick(body));
    EXPECT_EQ(handler.calls, (Calls{"begin", "<+Body:1", ">+Body:1", "end"}));

    handler.calls.clear();
    set.add(pick(face));
    set.remove(pick(body));
    EXPECT_EQ(handler.calls, (Calls{"begin", "<+Face:2", ">+Face:2", "end", "begin", "<-Body:1", ">-Body:1", "end"}));

    handler.calls.clear();
    set.add(pick(body));
    // The second argument asks for replacement. The set holds the face, then the body, so the new
    // face selection should end up at index 0.
    set.add(pick(face), true);
    // Adding the body gives four lines. The replacement gives six: begin, two for the removal, two
    // for the addition, end. Made as two separate changes it would give eight, twelve in all.
    EXPECT_EQ(handler.calls.size(), 10u) << "a replacement is one change: the held one leaves, the new one comes";
    EXPECT_EQ(RecordingHandler::name(set.selections()[0]), "Face:2") << "in the place of the one it replaced";

    handler.calls.clear();
    set.clear();
    // Clearing goes through the selections in the set's order, inside a single bracket.
    EXPECT_EQ(handler.calls, (Calls{"begin", "<-Face:2", ">-Face:2", "<-Body:1", ">-Body:1", "end"}));
    EXPECT_TRUE(set.empty());

    handler.calls.clear();
    set.remove(pick(body));
    set.clear();
    EXPECT_TRUE(handler.calls.empty()) << "no change, no notice";
}

TEST_F(SelectionTest, TheMayRemoveQueryVetoesExceptInClearForcedRemovalsAndForcedBatches)
{
    auto* body = makeBody(1.0);
    auto* face = makeFace(body);
    RecordingHandler handler;
    // From here on the handler refuses to let either entity go. Only removals are put to this
    // query, so the set can still be filled.
    handler.kept = {body, face};
    Kr::SelectionSet set(&handler);
    set.batchChange({pick(body), pick(face)}, {});

    handler.calls.clear();
    EXPECT_FALSE(set.remove(pick(body)));
    {
        // Opening a batcher sends nothing by itself. The begin waits for the first real change,
        // and the refused removal is none.
        Kr::SelectionSetChangeBatcher batch(set);
        set.remove(pick(face));
    }
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(handler.calls.empty()) << "a refused removal is no change";

    {
        // The second argument forces the batch, so a plain remove() inside it succeeds without a
        // force flag of its own.
        Kr::SelectionSetChangeBatcher batch(set, true);
        EXPECT_TRUE(batch.continueBatching());
        EXPECT_TRUE(set.remove(pick(face)));
    }
    EXPECT_TRUE(set.remove(pick(body), true));
    EXPECT_TRUE(set.empty());

    // The body is still in the kept list, so an empty set afterwards shows that clear() does not
    // heed the veto.
    set.add(pick(body));
    set.clear();
    EXPECT_TRUE(set.empty());
}

TEST_F(SelectionTest, NestedBatchersGiveOneNoticePairWithTheOuterSender)
{
    auto* body = makeBody(1.0);
    auto* face = makeFace(body);
    RecordingHandler handler;
    Kr::SelectionSet set(&handler);
    const Kr::Object outer;
    const Kr::Object inner;
    {
        Kr::SelectionSetChangeBatcher batch(set, false, &outer);
        {
            Kr::SelectionSetChangeBatcher nested(&set, false, &inner);
            // This first change sends the begin, and although it happens inside the nested
            // batcher, the sender reported is that of the outermost one.
            set.add(pick(body));
        }
        EXPECT_EQ(handler.calls.back(), ">+Body:1") << "the inner end closes nothing";
        set.add(pick(face));
        // The body joins and leaves within one batch, and both steps are still told; a batch does
        // not cancel out opposite changes.
        set.remove(pick(body));
    }
    EXPECT_EQ(handler.calls,
              (Calls{"begin", "<+Body:1", ">+Body:1", "<+Face:2", ">+Face:2", "<-Body:1", ">-Body:1", "end"}));
    EXPECT_EQ(handler.lastSender, &outer);

    handler.calls.clear();
    {
        Kr::SelectionSetChangeBatcher batch(set, false, &outer);
        // The face is already held, so the batch closes without any change and the handler hears
        // nothing.
        set.add(pick(face));
        // A batcher may be given a null set; it then reports that there is nothing to batch.
        Kr::SelectionSetChangeBatcher none(nullptr);
        EXPECT_FALSE(none.continueBatching());
    }
    EXPECT_TRUE(handler.calls.empty());
}

/// Adds the face whenever the body comes, and drops the set when told to.
class ChainingHandler : public RecordingHandler {
public:
    Kr::StrongRef<Kr::Selection> follower;
    // Points at the test's own pointer to the set, so that the handler can destroy the set while
    // it is still inside a call.
    std::unique_ptr<Kr::SelectionSet>* owner = nullptr;

    void onPostAddSelection(Kr::SelectionSet* set, const Kr::StrongRef<Kr::Selection>& s) override
    {
        RecordingHandler::onPostAddSelection(set, s);
        // The comparison stops the chain: without it, the follower's own arrival would lead to
        // another attempt to add it.
        if (follower && s->compare(*follower) != 0)
            set->add(follower);
        // Comes last because the set is gone after the reset and must not be touched again.
        if (owner)
            owner->reset();
    }
};

TEST_F(SelectionTest, AHandlerMayChangeTheSetFromInsideAChange)
{
    auto* body = makeBody(1.0);
    ChainingHandler handler;
    handler.follower = pick(makeFace(body));
    Kr::SelectionSet set(&handler);

    set.add(pick(body));
    // The face is added while the body's change is still open, so it falls inside the same begin
    // and end.
    EXPECT_EQ(handler.calls, (Calls{"begin", "<+Body:1", ">+Body:1", "<+Face:2", ">+Face:2", "end"}));
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(RecordingHandler::name(set.selections()[1]), "Face:2");
}

/// Before an addition, takes one selection out and reads the list, which squeezes it shorter.
class SqueezingHandler : public Kr::ISelectionSetHandler {
public:
    Kr::StrongRef<Kr::Selection> leaving;
    void onPreAddSelection(Kr::SelectionSet* set, const Kr::StrongRef<Kr::Selection>&) override
    {
        // The selection is moved out first, so that it is taken out for one addition and not again
        // for later ones.
        if (auto selection = std::move(leaving)) {
            set->remove(selection);
            // Two were held and one has just left; the one being added is not in the list yet.
            EXPECT_EQ(set->selections().size(), 1u);
        }
    }
};

TEST_F(SelectionTest, AHandlerThatShortensTheSetBeforeAnAdditionGetsTheNewSelectionAppended)
{
    auto* first = makeBody(1.0);
    auto* second = makeBody(2.0);
    auto* third = makeBody(3.0);
    SqueezingHandler handler;
    Kr::SelectionSet set(&handler);
    set.add(pick(first));
    set.add(pick(second));
    handler.leaving = pick(first);

    ASSERT_TRUE(set.add(pick(third)));
    // The set had two entries when the addition began and one when the selection went in. The new
    // one must land at index 1, not at the index 2 that was free at the start.
    EXPECT_EQ(set, Kr::SelectionSet(Kr::SelectionList{pick(second), pick(third)}));
    EXPECT_TRUE(set.contains(pick(third)));
}

/// Brings many selections in, and may take one out, as a change begins or as the held selection is
/// about to give way, so that the set's index moves under the change under way.
class ReshufflingHandler : public Kr::ISelectionSetHandler {
public:
    bool atBegin = true;
    Kr::StrongRef<Kr::Selection> leaving;
    Kr::SelectionList arriving;
    void onSelectionSetChangeBegin(Kr::SelectionSet* set, const Kr::Object*) override
    {
        if (atBegin)
            reshuffle(set);
    }
    void onPreRemoveSelection(Kr::SelectionSet* set, const Kr::StrongRef<Kr::Selection>&) override
    {
        if (!atBegin)
            reshuffle(set);
    }

private:
    void reshuffle(Kr::SelectionSet* set)
    {
        // The pending work is taken out of the members before the set is changed, so a callback
        // that comes back here finds nothing left to do.
        if (auto selection = std::move(leaving))
            set->remove(selection);
        // The exchange empties the member at once, while the returned list lives until the loop is
        // done.
        for (const auto& selection : std::exchange(arriving, {}))
            set->add(selection);
    }
};

TEST_F(SelectionTest, AReplacementHoldsWhileAHandlerReshufflesTheSetUnderIt)
{
    // The first case leaves nothing to replace, so the new selection goes behind the 200 arrivals.
    // In the second, the held one is still at index 0 when they are appended, and the replacement
    // takes that place.
    struct Case {
        const char* what;
        bool atBegin;
        bool heldLeaves;
        bool replacementFirst;
    };
    for (const Case& c : {Case{"the held one taken out as the change begins: appended", true, true, false},
                          Case{"many added as the held one is about to leave: in its place", false, false, true}}) {
        SCOPED_TRACE(c.what);
        auto* body = makeBody(1.0);
        ReshufflingHandler handler;
        handler.atBegin = c.atBegin;
        Kr::SelectionSet set(&handler);
        const auto held = pick(body);
        set.add(held);
        // Filled in only after the held selection has been added; with atBegin set, that addition
        // would otherwise trigger the reshuffle already.
        if (c.heldLeaves)
            handler.leaving = held;
        for (int i = 0; i < 200; ++i)
            handler.arriving.push_back(pick(makeBody(i + 2.0)));
        // Copied because the handler empties its own list when it reshuffles.
        const auto arrivals = handler.arriving;

        const auto replacement = pick(body);
        ASSERT_TRUE(set.add(replacement, true));
        // The 200 arrivals and the replacement; the held selection must be gone in both cases.
        ASSERT_EQ(set.size(), 201u);
        EXPECT_EQ(set.find(pick(body)), replacement);
        // References compare by selection object here: the replacement has the same target but
        // does not count as the held one.
        EXPECT_FALSE(std::count(set.selections().begin(), set.selections().end(), held));
        EXPECT_EQ(c.replacementFirst ? set.selections().front() : set.selections().back(), replacement);
        for (const auto& arrival : arrivals)
            EXPECT_TRUE(set.contains(arrival));
    }
}

TEST_F(SelectionTest, AHandlerMayDestroyTheSetThatCallsIt)
{
    ChainingHandler handler;
    // Declared after the handler, so the handler outlives the set that calls it.
    auto set = std::make_unique<Kr::SelectionSet>(&handler);
    handler.owner = &set;
    const auto body = pick(makeBody(1.0));
    {
        // The batcher is still open when the set is destroyed inside add(). It must notice this,
        // report false, and leave the set alone when its scope ends.
        Kr::SelectionSetChangeBatcher batch(set.get(), false);
        set->add(body);
        EXPECT_FALSE(batch.continueBatching());
    }
    EXPECT_EQ(set, nullptr);
    // No "end" follows, because the set that would have sent it no longer exists.
    EXPECT_EQ(handler.calls.back(), ">+Body:1");
}

/// Throws as a change ends, and also as it begins when asked to.
class EndThrowingHandler : public RecordingHandler {
public:
    bool throwsAtBegin = false;
    void onSelectionSetChangeBegin(Kr::SelectionSet* set, const Kr::Object* sender) override
    {
        // Recorded before the throw, so the log shows the call even though it did not return
        // normally.
        RecordingHandler::onSelectionSetChangeBegin(set, sender);
        if (throwsAtBegin)
            throw std::runtime_error("begin");
    }
    void onSelectionSetChangeEnd(Kr::SelectionSet* set, const Kr::Object* sender) override
    {
        RecordingHandler::onSelectionSetChangeEnd(set, sender);
        throw std::runtime_error("end");
    }
};

/// What CHANGE throws, or "" when it throws nothing.
template <class Change>
std::string thrownBy(const Change& change)
{
    try {
        // Only runtime errors, the kind these handlers throw, become text; another exception would
        // pass through and fail the test.
        change();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TEST_F(SelectionTest, AHandlerThatThrowsAsAChangeEndsHasTheChangeMadeAndTheThrowComeOutOfItsCall)
{
    using Selection = Kr::StrongRef<Kr::Selection>;
    struct Case {
        const char* what;
        std::function<void(Kr::SelectionSet&, const Selection& held, const Selection& fresh)> change;
        // Whether each selection is in the set after the throw. A removal, for instance, leaves
        // both out: the held one has gone and the fresh one was never added.
        bool freshIn;
        bool heldIn;
    };
    const Case cases[] = {
        {"an addition", [](auto& set, auto&, auto& fresh) { set.add(fresh); }, true, true},
        {"a removal", [](auto& set, auto& held, auto&) { set.remove(held); }, false, false},
        {"a clearing", [](auto& set, auto&, auto&) { set.clear(); }, false, false},
        {"a batch of changes",
         [](auto& set, auto& held, auto& fresh) {
             // A named constant list has to be copied, whereas the temporary in the next case can
             // be taken over.
             const Kr::SelectionList adds{fresh};
             set.batchChange(adds, {held});
         },
         true, false},
        {"a handed-over batch of changes",
         [](auto& set, auto& held, auto& fresh) { set.batchChange(Kr::SelectionList{fresh}, {held}); }, true, false},
        {"a batcher ended by its client",
         [](auto& set, auto& held, auto& fresh) {
             Kr::SelectionSetChangeBatcher batch(set);
             set.remove(held);
             set.add(fresh);
             // Ending the batch explicitly lets the handler's throw reach the client; leaving it
             // to the destructor would swallow it.
             batch.end();
             EXPECT_FALSE(batch.continueBatching()) << "an ended batch stands no more";
         },
         true, false},
    };
    const auto held = pick(makeBody(1.0));
    const auto fresh = pick(makeBody(2.0));
    const auto next = pick(makeBody(3.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndThrowingHandler handler;
        Kr::SelectionSet set(&handler);
        // Even this preparing addition throws as it ends, so it needs catching, and the selection
        // is in the set all the same.
        EXPECT_EQ(thrownBy([&] { set.add(held); }), "end");
        handler.calls.clear();

        EXPECT_EQ(thrownBy([&] { c.change(set, held, fresh); }), "end");
        EXPECT_EQ(set.contains(fresh), c.freshIn);
        EXPECT_EQ(set.contains(held), c.heldIn);
        EXPECT_EQ(handler.calls.back(), "end");

        handler.calls.clear();
        // If the throw had left the earlier change open, this addition would count as nested and
        // the handler would get no new begin.
        EXPECT_EQ(thrownBy([&] { set.add(next); }), "end");
        EXPECT_EQ(handler.calls, (Calls{"begin", "<+Body:3", ">+Body:3", "end"})) << "the next change is its own";
    }
}

TEST_F(SelectionTest, AThrowAsAChangeEndsGoesNoFurtherOutOfTheEndOfAScopeOrOfAnUnwinding)
{
    EndThrowingHandler handler;
    Kr::SelectionSet set(&handler);
    auto* bodyEntity = makeBody(1.0);
    const auto body = pick(bodyEntity);
    // The batcher's destructor ends the change. Destructors do not let exceptions out by default,
    // and one that escaped would terminate the program, so the throw must stop there.
    EXPECT_EQ(thrownBy([&] {
                  Kr::SelectionSetChangeBatcher batch(set);
                  set.add(body);
              }),
              "");
    EXPECT_EQ(handler.calls, (Calls{"begin", "<+Body:1", ">+Body:1", "end"})) << "the scope's end still tells it";

    handler.calls.clear();
    handler.throwsAtBegin = true;
    const auto face = pick(makeFace(bodyEntity));
    // The end is still sent while the begin's exception unwinds, and it throws as well. That
    // second throw must be absorbed, or the program would terminate.
    EXPECT_EQ(thrownBy([&] { set.add(face); }), "begin") << "the first throw goes on";
    // There are no lines for the face: the throw came before the addition itself started.
    EXPECT_EQ(handler.calls, (Calls{"begin", "end"}));
    EXPECT_FALSE(set.contains(face));
}

/// Throws once as a selection has joined or left the set, as THROWSON says, having destroyed the set
/// first when given it, and as the change ends when asked to.
class OneChangeThrowingHandler : public RecordingHandler {
public:
    // Starting with "removed" lets a test fill the set before the throw is set up, since additions
    // do not match it.
    std::string throwsOn = "removed";
    bool throwsAtEnd = false;
    std::unique_ptr<Kr::SelectionSet> owned;
    void onSelectionSetChangeEnd(Kr::SelectionSet* set, const Kr::Object* sender) override
    {
        RecordingHandler::onSelectionSetChangeEnd(set, sender);
        if (throwsAtEnd)
            throw std::runtime_error("end");
    }
    void onPostAddSelection(Kr::SelectionSet* set, const Kr::StrongRef<Kr::Selection>& s) override
    {
        RecordingHandler::onPostAddSelection(set, s);
        throwOnce("added");
    }
    void onPostRemoveSelection(Kr::SelectionSet* set, const Kr::StrongRef<Kr::Selection>& s) override
    {
        RecordingHandler::onPostRemoveSelection(set, s);
        throwOnce("removed");
    }

private:
    void throwOnce(const std::string& what)
    {
        if (throwsOn != what)
            return;
        // Cleared before throwing, so later changes in the same batch go through undisturbed.
        throwsOn.clear();
        // Destroys the set from inside its own callback if the handler was given it; otherwise
        // this does nothing.
        owned.reset();
        throw std::runtime_error(what);
    }
};

// A clearing, or a batch change that adds or removes several selections, makes every change of it
// though the handler throws out of one, ends the change, and lets the first throw go on; it stops
// where that handler destroyed the set.
TEST_F(SelectionTest, AClearingOrABatchChangeMakesEveryChangeWhateverTheHandlerThrowsOutOfOne)
{
    using Change = std::function<void(Kr::SelectionSet&, const Kr::SelectionList&)>;
    // Each change takes the list of three, even where it has no use for it, so that all of them
    // fit one table.
    const Change clearing = [](auto& set, auto&) { set.clear(); };
    const Change removing = [](auto& set, auto& three) { set.batchChange(Kr::SelectionList(), three); };
    const Change adding = [](auto& set, auto& three) { set.batchChange(three, {}); };
    const Change handingOver = [](auto& set, auto& three) { set.batchChange(Kr::SelectionList(three), {}); };
    const Calls removals = {"begin", "<-Body:1", ">-Body:1", "<-Face:2", ">-Face:2", "<-Body:3", ">-Body:3", "end"};
    // The throw comes right after the first ">+Body:1", yet the other two additions and the end
    // are still expected.
    const Calls additions = {"begin", "<+Body:1", ">+Body:1", "<+Face:2", ">+Face:2", "<+Body:3", ">+Body:3", "end"};
    struct Case {
        const char* name;
        const Change& change;
        bool adds;
        bool destroysTheSet;
        bool throwsAtEnd;
        Calls calls;
    };
    // When the end throws too, the expected lines and the reported throw stay the same. When the
    // set is destroyed, the lines break off after the first removal, with no end.
    const Case cases[] = {
        {"a clearing", clearing, false, false, false, removals},
        {"a clearing whose end throws too", clearing, false, false, true, removals},
        {"a clearing whose thrower destroys the set", clearing, false, true, false, {"begin", "<-Body:1", ">-Body:1"}},
        {"a handed-over batch change's removals", removing, false, false, false, removals},
        {"a batch change's additions", adding, true, false, false, additions},
        {"a handed-over batch change's additions", handingOver, true, false, false, additions},
    };
    auto* body = makeBody(1.0);
    auto* face = makeFace(body);
    auto* other = makeBody(2.0);
    const Kr::SelectionList three{pick(body), pick(face), pick(other)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneChangeThrowingHandler handler;
        auto set = std::make_unique<Kr::SelectionSet>(&handler);
        // Removal cases need the set filled beforehand; its lines are dropped below, so only the
        // tested change is compared.
        if (!c.adds)
            set->batchChange(three, {});
        handler.calls.clear();
        handler.throwsOn = c.adds ? "added" : "removed";
        handler.throwsAtEnd = c.throwsAtEnd;
        // Taken before ownership may pass to the handler, because the unique pointer is null after
        // that.
        Kr::SelectionSet* changed = set.get();
        if (c.destroysTheSet)
            handler.owned = std::move(set);

        EXPECT_EQ(thrownBy([&] { c.change(*changed, three); }), c.adds ? "added" : "removed")
            << "the first throw goes on";
        // Null only in the case where the handler was given the set and destroyed it; there is
        // then no size to check.
        if (set) {
            EXPECT_EQ(set->size(), c.adds ? 3U : 0U) << "every change was made in the set that stays";
        }
        EXPECT_EQ(handler.calls, c.calls);
    }
}

TEST_F(SelectionTest, AThousandSelectionsMoveInAndOutInOneChange)
{
    RecordingHandler handler;
    Kr::SelectionSet set(&handler);
    Kr::SelectionList many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(pick(makeBody(i)));

    // One batch of a thousand additions must give a single begin and end, and keep the order of
    // the list.
    set.batchChange(many, {});
    ASSERT_EQ(set.size(), 1000u);
    EXPECT_EQ(handler.calls.front(), "begin");
    EXPECT_EQ(std::count(handler.calls.begin(), handler.calls.end(), "end"), 1);
    EXPECT_EQ(set.selections(), many);

    Kr::SelectionList evens;
    for (std::size_t i = 0; i < many.size(); i += 2)
        evens.push_back(many[i]);
    // The even positions 0 to 998 leave, 500 in all, so the odd ones remain in order, from 1 to
    // 999.
    set.batchChange({}, evens);
    ASSERT_EQ(set.size(), 500u);
    EXPECT_EQ(set.selections().front(), many[1]);
    EXPECT_EQ(set.selections().back(), many[999]);
    // Two neighbours, one removed and one kept, show that lookup still agrees with the list after
    // so many entries have moved up.
    EXPECT_FALSE(set.contains(many[998]));
    EXPECT_TRUE(set.contains(many[997]));
}

TEST_F(SelectionTest, ABatchHandedOverChangesTheSetAsACopiedOneAndLetsGoOfItsList)
{
    const auto gone = pick(makeBody(1.0));
    const auto held = pick(makeBody(2.0));
    // Mixes two new selections with one already held, a null, and one that the same batch removes.
    const Kr::SelectionList adds{pick(makeBody(3.0)), held, nullptr, gone, pick(makeBody(4.0))};
    RecordingHandler copiedHandler;
    RecordingHandler handedHandler;
    Kr::SelectionSet copied(&copiedHandler);
    Kr::SelectionSet handed(&handedHandler);
    for (auto* set : {&copied, &handed})
        set->batchChange(Kr::SelectionList{gone, held}, {});
    copiedHandler.calls.clear();
    handedHandler.calls.clear();

    // Removals go first. The set shrinks to the held one, then takes the first new one, skips the
    // held one and the null, and takes the removed one and the last, which makes four.
    copied.batchChange(adds, {gone});
    Kr::SelectionList list = adds;
    // Read after the list was copied, so its reference is included. The list then loses one and
    // the set gains one, which leaves the count level.
    const long references = adds.front()->refCount();
    handed.batchChange(std::move(list), {gone});
    // The test relies on the list being empty after the handover, not merely in some valid state.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(adds.front()->refCount(), references) << "the set took the reference that the list let go";
    EXPECT_EQ(handed.selections(), copied.selections());
    EXPECT_EQ(handedHandler.calls, copiedHandler.calls);
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed.selections()[2], gone) << "removed first, then added again in its turn";
}

TEST_F(SelectionTest, ASetIsWrittenAsJoinedPathsAndReadBack)
{
    auto* body = makeBody(1.0);
    Kr::SelectionSet set(Kr::SelectionList{pick(makeFace(body)), pick(body)});
    const auto text = set.toText();
    // Two paths need one separator between them, and none at the ends.
    EXPECT_EQ(std::count(text.begin(), text.end(), L'+'), 1);
    // Set equality heeds order, so this also shows that the order survives writing and reading.
    EXPECT_EQ(Kr::SelectionSet::fromText(text), set);
    // The trailing plus leaves an empty last piece, which has to be passed over just like the
    // unknown path.
    EXPECT_EQ(Kr::SelectionSet::fromText(text + L"+Elsewhere/Body:9+"), set) << "unknown paths are skipped";
    EXPECT_TRUE(Kr::SelectionSet::fromText(L"").empty());
}

} // namespace
