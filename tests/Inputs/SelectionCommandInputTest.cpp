// The selection input inside a running interactive command: picks recorded from the session,
// admission and limits, activation, the selection text, the user's clear, step caches, transcript
// lines, the JSON description and the diagnostic text.

#include "CommandFramework/InteractiveFixture.h"
#include "InputTestSupport.h"
#include "Support/ListenerActs.h"
#include "Support/SelectionNewsThrower.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Text/Transcript.h"
#include "Geometry/TypesText.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Selection/SelectionInputFormats.h"
#include "Inputs/Selection/SelectionInputRevalidation.h"
#include "Inputs/Selection/SelectionInputStepCache.h"
#include "Model/Selections/SelectionMorpher.h"
#include "Model/Selections/WorkGeometrySelectionFilters.h"
#include "Selections/CompositeSelectionFilter.h"
#include "Selections/SelectionState.h"

#include <functional>
#include <stdexcept>
#include <utility>

using namespace InteractiveFixture;

namespace {

/// An extrusion with a profile and an optional second selection input.
class Picker : public Extrude {
public:
    Picker(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        Kv::CommandInputSet* set = commandInputSet();
        profile = Kv::SelectionCommandInput::make(set, 1, KvTest::makeInfo(L"Profile"));
        edges = Kv::SelectionCommandInput::make(set, 2, KvTest::makeInfo(L"Edges"));
    }

    Kv::SelectionCommandInput* profile = nullptr;
    Kv::SelectionCommandInput* edges = nullptr;
};

class SelectionCommandInputTest : public InteractiveTest {
protected:
    Picker* start() { return runSettled(L"PickCommand", defineInteractive<Picker>(L"PickCommand")); }

    /// Runs the command defined under ID until its inputs are settled; answers the one MADE names.
    template <class Command>
    Command* runSettled(const std::wstring& id, Command* const* made)
    {
        EXPECT_TRUE(run(id).isOk());
        runTasks();
        return *made;
    }

    Kr::StrongRef<Kr::Selection> pick(const char* type = "Face")
    {
        Kr::Entity* entity = document->activeAsset()->createEntity(Kr::EntityMetaType::find(type)).get();
        return Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(entity)));
    }

    Kr::SelectionSet& sessionSet() const { return *session->selectionManager()->selectionSet(); }

    static std::size_t held(const Kv::SelectionCommandInput* input) { return input->value().size(); }
};

/// Answers the input's query events with fixed verdicts and counts them.
struct QueryListener : KvTest::EventLog {
    bool permitSelect = true;
    bool permitUnselect = true;
    int selectQueries = 0;
    int unselectQueries = 0;

    QueryListener()
    {
        onEvent = [this](Kv::CommandInputEvent* event) {
            if (auto* query = Kr::queryInterface<Kv::SelectionInputQuerySelectPermittedEvent>(event)) {
                ++selectQueries;
                query->permitted(permitSelect);
            } else if (auto* unselect = Kr::queryInterface<Kv::SelectionInputQueryUnSelectPermittedEvent>(event)) {
                ++unselectQueries;
                unselect->permitted(permitUnselect);
            }
        };
    }
};

/// A listener of one selection manager that closes a document the first time it is told, after the
/// change, that a selection joined the session's set, or left it.
class DocumentCloser : public Kv::SelectionEventSite {
public:
    enum class News { Joined, Left };

    DocumentCloser(Kv::SelectionMgr* manager, Kr::Document* document, News news)
        : closing(document)
        , m_news(news)
        , m_subscribed(Kv::SelectionEventSource::get().subscribe(this, manager))
    {
    }
    ~DocumentCloser() override { Kv::SelectionEventSource::get().unsubscribe(this); }
    DocumentCloser(const DocumentCloser&) = delete;
    DocumentCloser& operator=(const DocumentCloser&) = delete;

    void selectionSelected(Kv::SelectionEvent* e) override { closeAfter(e, News::Joined); }
    void selectionUnselected(Kv::SelectionEvent* e) override { closeAfter(e, News::Left); }

    /// Null once closed.
    Kr::Document* closing;

private:
    void closeAfter(const Kr::Event* e, News news)
    {
        if (news == m_news && closing && e->timing() == Kr::Event::After) {
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(std::exchange(closing, nullptr)));
        }
    }

    const News m_news;
    const bool m_subscribed;
};

} // namespace

TEST_F(SelectionCommandInputTest, APickInTheSessionBecomesTheActiveInputsValueAndASecondPickReplacesASingleOne)
{
    Picker* command = start();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->profile->active());
    EXPECT_FALSE(command->edges->active()) << "only the active input takes picks";
    command->profile->requiredMaximumQuantity(true, 1);

    const auto first = pick();
    sessionSet().add(first);
    EXPECT_EQ(held(command->profile), 1u);
    EXPECT_EQ(held(command->edges), 0u);

    const auto second = pick();
    sessionSet().add(second);
    ASSERT_EQ(held(command->profile), 1u);
    EXPECT_TRUE(command->profile->containsSelection(second));
    EXPECT_FALSE(sessionSet().contains(first)) << "the replaced pick leaves the session too";
    EXPECT_TRUE(command->profile->valid());

    sessionSet().remove(second, true);
    EXPECT_FALSE(command->profile->hasAnySelections());

    // While an input of the command is filled from the selection made before it, no input records.
    command->edges->preselectionInProgress(true);
    sessionSet().add(pick());
    command->edges->preselectionInProgress(false);
    EXPECT_FALSE(command->profile->hasAnySelections());
}

// A listener throws out of the news that the replaced pick left the session, or that the session's
// set changed as it left, as a second pick in the session replaces a single one, or the later of
// two picks made at once into an empty input replaces the earlier: the input holds the later pick
// alone all the same, is valid, and the throw comes out of the pick.
TEST_F(SelectionCommandInputTest, APickThatReplacesASingleOnePastAThrowLeavesTheInputHoldingItAlone)
{
    Picker* command = start();
    command->profile->requiredMaximumQuantity(true, 1);
    for (const char* news : {"unselected", "changed"})
        for (const bool atOnce : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (atOnce ? "two picks at once" : "a second pick") << ", thrown out of the news " << news);
            const auto first = pick();
            if (!atOnce) {
                sessionSet().add(first);
                ASSERT_EQ(command->profile->value().selections(), Kr::SelectionList{first});
            }
            const auto second = pick();
            {
                const KvTest::SelectionNewsThrower thrower(session->selectionManager(), news);
                EXPECT_THROW(atOnce ? sessionSet().batchChange({first, second}, {}) : void(sessionSet().add(second)),
                             std::runtime_error);
            }
            EXPECT_EQ(command->profile->value().selections(), Kr::SelectionList{second});
            EXPECT_FALSE(sessionSet().contains(first)) << "the replaced pick left the session";
            EXPECT_TRUE(command->profile->valid());
            command->profile->clearSelections();
        }
}

TEST_F(SelectionCommandInputTest, AdmissionCountsTheCallsOwnCandidatesAndAsksTheCommandOnlyWhenToldTo)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    QueryListener listener;
    profile->requiredMaximumQuantity(true, 2);

    profile->addSelections({pick(), pick(), pick()});
    EXPECT_EQ(held(profile), 2u) << "the third candidate meets the two already accepted";
    EXPECT_EQ(sessionSet().size(), 2u);
    EXPECT_EQ(listener.selectQueries, 0);

    // A pick of a held selection is an unselect: the maximum does not apply and nothing grows.
    profile->addSelections({profile->value().selections().front()});
    EXPECT_EQ(listener.unselectQueries, 1);
    EXPECT_EQ(held(profile), 2u);

    profile->requiredMaximumQuantity(false, 0);
    profile->needCommandLevelFiltering(true);
    listener.permitSelect = false;
    profile->addSelections({pick()});
    EXPECT_EQ(listener.selectQueries, 1);
    EXPECT_EQ(held(profile), 2u) << "the command vetoed the pick";

    profile->addSelections({nullptr});
    EXPECT_EQ(held(profile), 2u);
}

TEST_F(SelectionCommandInputTest, ASingleSelectionInputAcceptsAReplacingPickWhileHoldingOne)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    profile->requiredMaximumQuantity(true, 1);
    profile->addSelections({pick()});

    struct Case {
        std::uint32_t flags;
        std::size_t accepted;
        bool admitted;
    };
    using Ctx = Kr::SelectionFilterContext;
    const Case cases[] = {
        {Ctx::eProgrammatic, 0, false},
        {Ctx::eReplacing, 0, true},
        {Ctx::eUserPick | Ctx::eCheckOnly, 0, true},
        {Ctx::eReplacing, 1, false},
    };
    for (const Case& c : cases) {
        Ctx context(c.flags);
        for (std::size_t i = 0; i < c.accepted; ++i)
            context.addAcceptedSelection(pick());
        const auto candidate = pick();
        Kr::SecondaryFilteringQueryEvent query(profile->requiredFilter(), &context, candidate, candidate);
        Kr::SelectionFilterEventSource::get().fireSelectionFilterEvent(&query);
        EXPECT_EQ(query.permitted(), c.admitted) << "flags " << c.flags << ", accepted " << c.accepted;
    }
}

TEST_F(SelectionCommandInputTest, LimitsThatACommandMovesJudgeThePicksAlreadyHeld)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    command->distance->value(5.0);
    profile->addSelections({pick(), pick(), pick()});
    ASSERT_TRUE(profile->valid());
    const auto committable = [command] {
        command->updateCommitState();
        return command->commitEnabled();
    };
    ASSERT_TRUE(committable());

    // A command that lowers the maximum below the picks held, or raises the minimum above them,
    // holds the commit back until the picks fit again; nothing is dropped on its behalf.
    struct Case {
        const char* limits;
        std::function<void()> set;
        bool valid;
    };
    const Case cases[] = {
        {"at most 2", [profile] { profile->requiredMaximumQuantity(true, 2); }, false},
        {"at most 3", [profile] { profile->requiredMaximumQuantity(true, 3); }, true},
        {"at most 1", [profile] { profile->requiredMaximumQuantity(true, 1); }, false},
        {"no maximum", [profile] { profile->requiredMaximumQuantity(false, 0); }, true},
        {"at least 4", [profile] { profile->requiredMinimumQuantity(true, 4); }, false},
        {"4, not enforced", [profile] { profile->requiredMinimumQuantity(false, 4); }, true},
        {"exactly 2", [profile] { profile->requiredQuantity(true, 2); }, false},
        {"exactly 3", [profile] { profile->requiredQuantity(true, 3); }, true},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(profile->valid(), c.valid) << c.limits;
        EXPECT_EQ(committable(), c.valid) << c.limits;
        EXPECT_EQ(held(profile), 3u) << c.limits;
    }

    // Taking a pick away is a change, judged as every change is.
    profile->requiredMaximumQuantity(true, 2);
    profile->requiredMinimumQuantity(false, 0);
    ASSERT_FALSE(profile->valid());
    profile->removeSelections({profile->value().selections().front()});
    EXPECT_TRUE(profile->valid());
    EXPECT_TRUE(committable());
}

TEST_F(SelectionCommandInputTest, ParentsAndChildrenOfHeldSelectionsAreRefusedWhenAsked)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    profile->preventParentAndChildSelection(true);
    Kr::Entity* body = document->activeAsset()->createEntity(Kr::EntityMetaType::find("Body")).get();
    Kr::Entity* face = document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face"), body).get();
    const Kr::StrongRef<Kr::Selection> bodyPick(Kr::LogicalSelection::make(Kr::ObjectPath::make(body)));
    const Kr::StrongRef<Kr::Selection> facePick(Kr::LogicalSelection::make(Kr::ObjectPath::make(face)));

    profile->addSelections({bodyPick});
    profile->addSelections({facePick});
    EXPECT_EQ(held(profile), 1u) << "a face of a held body";

    profile->clearSelections();
    profile->addSelections({facePick});
    profile->addSelections({bodyPick});
    EXPECT_EQ(held(profile), 1u) << "the body of a held face";
}

TEST_F(SelectionCommandInputTest, RemovingWhatTheSessionKeepsLeavesTheValueAndFiresNoChange)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    const auto face = pick();
    profile->addSelections({face});

    struct Refuser : Kv::SelectionEventSite {
        void selectionUnselectPermitted(Kv::SelectionPermittedQueryEvent* event) override { event->permitted(false); }
    } refuser;
    Kv::SelectionEventSource::get().subscribe(&refuser, session->selectionManager());
    KvTest::EventLog log(profile);
    profile->removeSelections({face});
    Kv::SelectionEventSource::get().unsubscribe(&refuser);

    EXPECT_TRUE(profile->containsSelection(face));
    EXPECT_TRUE(sessionSet().contains(face));
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "value2"), 0);

    // A disabled input's clear asks no permission.
    Kv::SelectionEventSource::get().subscribe(&refuser, session->selectionManager());
    profile->disable();
    profile->clearSelections();
    Kv::SelectionEventSource::get().unsubscribe(&refuser);
    EXPECT_FALSE(profile->hasAnySelections());
    EXPECT_FALSE(sessionSet().contains(face));
}

TEST_F(SelectionCommandInputTest, EnablingAnotherInputDeactivatesThisOneByItsDisableBehaviour)
{
    Picker* command = start();
    const auto face = pick();
    command->profile->addSelections({face});

    command->edges->enable();
    EXPECT_TRUE(command->edges->active());
    EXPECT_FALSE(command->profile->active());
    EXPECT_TRUE(sessionSet().contains(face)) << "the default behaviour keeps them in the session";
    sessionSet().add(pick());
    EXPECT_EQ(held(command->profile), 1u) << "an inactive input hears no picks";
    EXPECT_EQ(held(command->edges), 1u);

    command->edges->disableBehavior(Kv::DisableRemoveSelectionsFromSession);
    const auto edgePick = command->edges->value().selections().front();
    command->profile->enable();
    EXPECT_FALSE(sessionSet().contains(edgePick));
    EXPECT_EQ(held(command->edges), 1u) << "the value stays";
    EXPECT_FALSE(command->edges->replacesCurrentSelection());
}

TEST_F(SelectionCommandInputTest, TheSelectionTextCountsOrSummarisesByType)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    profile->selectionCommandInputText(L"Pick a profile");
    EXPECT_EQ(profile->selectionCIText(), L"Pick a profile");

    profile->addSelections({pick(), pick(), pick("Edge")});
    EXPECT_EQ(profile->selectionCIText(), L"3 selected");

    profile->enableSelectionContext(Kv::SelectionContextByType, nullptr);
    profile->updateSelectionCommandInputText();
    EXPECT_EQ(profile->selectionCIText(), L"1 Edge, 2 Faces");

    int notices = 0;
    profile->selectionCITextNotification()->subscribe(&notices, [&](const std::wstring&) { ++notices; });
    profile->setSelectionCIText(L"1 Edge, 2 Faces");
    EXPECT_EQ(notices, 0);

    profile->disableSelectionContext();
    profile->addSelections({pick()});
    EXPECT_EQ(profile->selectionCIText(), L"1 Edge, 2 Faces") << "frozen";
    profile->selectionCITextNotification()->unsubscribe(&notices);
}

TEST_F(SelectionCommandInputTest, AHandlerRewritesTheShownTextUntilTheContextIsDisabled)
{
    struct Shouting : Kv::IChangeSelectionInputTextHandler {
        void onUpdateSelectionCommandInputText(std::wstring& text, const Kv::SelectionCommandInput*) override
        {
            text += L"!";
        }
    } handler;

    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    profile->enableSelectionContext(Kv::SelectionContextCount, &handler);
    profile->addSelections({pick()});
    EXPECT_EQ(profile->selectionCIText(), L"1 selected!");
    EXPECT_EQ(profile->selectionCommandInputText(), L"1 selected") << "the getter builds the text unrewritten";

    profile->disableSelectionContext();
    profile->enableSelectionContext(Kv::SelectionContextCount, nullptr);
    profile->addSelections({pick()});
    EXPECT_EQ(profile->selectionCIText(), L"2 selected") << "disabling the context dropped the handler";
}

// A listener throws out of the news that the session's set has changed, or that one of two
// selections left it, as an input takes its selections out of it: the throw comes out of the
// input's call, once the session and the input's value are as they would be without it.
TEST_F(SelectionCommandInputTest, AThrowOutOfTheSessionsChangeComesOutOfTheInputsCallThatMadeIt)
{
    struct Case {
        const char* what;
        std::function<void(Picker&)> call;
        bool valueEmptied;
    };
    const Case cases[] = {
        {"its selections removed", [](Picker& c) { c.profile->removeSelections(c.profile->value().selections()); },
         true},
        {"a disabled input cleared",
         [](Picker& c) {
             c.profile->disable();
             c.profile->clearSelections();
         },
         true},
        {"its selections taken out of the session",
         [](Picker& c) { c.profile->clearInputSelectionsFromDefaultSessionSelSet(); }, false},
        {"its highlight cleared", [](Picker& c) { c.profile->clearHighlightSelections(); }, true},
        {"it is deactivated",
         [](Picker& c) {
             c.profile->disableBehavior(Kv::DisableRemoveSelectionsFromSession | Kv::DisableClearValue);
             c.profile->disable();
         },
         true},
    };
    Picker* command = start();
    ASSERT_NE(command, nullptr);
    const std::uint32_t behavior = command->profile->disableBehavior();
    for (const char* news : {"changed", "unselected"})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", thrown out of the news " << news);
            command->profile->disableBehavior(behavior);
            command->profile->enable();
            ASSERT_TRUE(command->profile->active());
            const auto face = pick();
            const auto other = pick();
            command->profile->addSelections({face, other});
            ASSERT_TRUE(sessionSet().contains(face) && sessionSet().contains(other));

            int deactivations = 0;
            KvTest::EventLog log(command->profile);
            log.onEvent = [&deactivations](Kv::CommandInputEvent* event) {
                const auto* state = Kr::queryInterface<Kv::SelectionInputStateChangeEvent>(event);
                deactivations += state && state->eventContext() == Kv::SelectionInputStateChangeEvent::Deactivated;
            };
            {
                const KvTest::SelectionNewsThrower thrower(session->selectionManager(), news);
                EXPECT_THROW(c.call(*command), std::runtime_error);
            }
            EXPECT_EQ(deactivations, command->profile->active() ? 0 : 1);

            EXPECT_FALSE(sessionSet().contains(face));
            EXPECT_FALSE(sessionSet().contains(other)) << "the second left past the first one's throw";
            EXPECT_EQ(command->profile->hasAnySelections(), !c.valueEmptied);
        }
}

// A listener told that one of the profile's two selections left the session, or joined it, closes
// the document as the input changes the session: the input's call stops there and reads nothing
// freed, the session's set, which went with the document, included.
TEST_F(SelectionCommandInputTest, AnInputsChangeOfTheSessionWhoseListenerClosesTheDocumentStopsThere)
{
    struct Case {
        const char* what;
        DocumentCloser::News news;
        /// Readies the command, whose profile holds two picks in the session, and makes its call.
        std::function<void(Picker&)> prepare;
        std::function<void(Picker&)> call;
    };
    const auto nothing = [](Picker&) {};
    const Case cases[] = {
        {"its selections removed", DocumentCloser::News::Left, nothing,
         [](Picker& c) { c.profile->removeSelections(c.profile->value().selections()); }},
        {"its selections taken out of the session", DocumentCloser::News::Left, nothing,
         [](Picker& c) { c.profile->clearInputSelectionsFromDefaultSessionSelSet(); }},
        {"a disabled input cleared", DocumentCloser::News::Left, [](Picker& c) { c.profile->disable(); },
         [](Picker& c) { c.profile->clearSelections(); }},
        {"it is deactivated", DocumentCloser::News::Left,
         [](Picker& c) { c.profile->disableBehavior(Kv::DisableRemoveSelectionsFromSession); },
         [](Picker& c) { c.edges->enable(); }},
        {"its selections copied into the session as it is activated", DocumentCloser::News::Joined,
         [](Picker& c) {
             c.profile->enableBehavior(Kv::EnableDefault | Kv::EnableCopySelectionsToSession);
             c.edges->enable();
             c.profile->clearInputSelectionsFromDefaultSessionSelSet();
         },
         [](Picker& c) { c.profile->enable(); }},
    };
    Picker* const* made = defineInteractive<Picker>(L"PickCommand");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picker* command = runSettled(L"PickCommand", made);
        ASSERT_TRUE(command->profile->active());
        command->profile->addSelections({pick(), pick()});
        ASSERT_EQ(sessionSet().size(), 2u);
        c.prepare(*command);
        {
            const DocumentCloser closer(session->selectionManager(), document, c.news);
            EXPECT_NO_THROW(c.call(*command));
            EXPECT_EQ(closer.closing, nullptr) << "the road was reached";
        }
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
        runTasks();
        openTheDesign();
    }
}

/// A selection input that prunes the session to what the inputs hold, takes nothing from it, and
/// counts the revalidations it is told of.
class PruningInput : public Kv::SelectionCommandInput {
public:
    PruningInput(Kv::CommandInputSet* set, std::uint8_t id, const wchar_t* name)
        : SelectionCommandInput(set, id, KvTest::makeInfo(name), false)
    {
        enableBehavior(Kv::EnablePruneSessionSelection);
    }
    static inline int revalidations = 0;
    static PruningInput* make(Kv::CommandInputSet* set, std::uint8_t id, const wchar_t* name)
    {
        auto* input = new PruningInput(set, id, name);
        input->postCreation();
        return input;
    }

protected:
    void onRevalidationTaskExecuted() override { ++revalidations; }
};

/// An extrusion with two pruning selection inputs.
class PruningPicker : public Extrude {
public:
    PruningPicker(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        profile = PruningInput::make(commandInputSet(), 1, L"Profile");
        PruningInput::make(commandInputSet(), 2, L"Edges");
    }

    PruningInput* profile = nullptr;
};

// A listener throws out of the news that the session's set has changed, or that one of two stray
// selections left it, as the command's start prunes the session: the throw comes out of the task's
// run once the session was pruned to what the profile holds and the input told that the
// revalidation ran.
TEST_F(SelectionCommandInputTest, AThrowOutOfTheSessionsPruningComesOutOfTheRevalidation)
{
    PruningPicker* const* made = defineInteractive<PruningPicker>(L"PruningCommand");
    for (const char* news : {"changed", "unselected"}) {
        SCOPED_TRACE(testing::Message() << "thrown out of the news " << news);
        const auto stray = pick();
        const auto other = pick();
        sessionSet().add(stray);
        sessionSet().add(other);
        PruningInput::revalidations = 0;
        ASSERT_TRUE(run(L"PruningCommand").isOk());
        ASSERT_NE(*made, nullptr);
        const auto held = pick();
        (*made)->profile->enable();
        (*made)->profile->addSelections({held});
        {
            const KvTest::SelectionNewsThrower thrower(session->selectionManager(), news);
            EXPECT_THROW(runTasks(), std::runtime_error);
        }
        EXPECT_FALSE(sessionSet().contains(stray));
        EXPECT_FALSE(sessionSet().contains(other)) << "the second left past the first one's throw";
        EXPECT_TRUE(sessionSet().contains(held)) << "what an input holds stays";
        EXPECT_EQ(PruningInput::revalidations, 1) << "the input is told the revalidation ran";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

TEST_F(SelectionCommandInputTest, ToggleKeepsTheLastOfSeveralPicksAndDeactivationMayEmptyTheValue)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    profile->supportSelectionToggleBehavior(true);
    const auto first = pick();
    const auto last = pick();
    sessionSet().batchChange({first, last}, {}, nullptr);
    ASSERT_EQ(held(profile), 1u);
    EXPECT_TRUE(profile->containsSelection(last));

    profile->disableBehavior(Kv::DisableClearValue);
    command->edges->enable();
    EXPECT_FALSE(profile->hasAnySelections());
    EXPECT_TRUE(sessionSet().contains(last)) << "emptying the value leaves the session alone";
    EXPECT_FALSE(command->edges->hasAnySelections()) << "nor does the newly active input record it";
}

TEST_F(SelectionCommandInputTest, ToggledPicksLeaveTheSessionTooButAnotherInputsSelectionsStay)
{
    Picker* command = start();
    const auto other = pick();
    command->edges->enable();
    command->edges->addSelections({other});
    Kv::SelectionCommandInput* profile = command->profile;
    profile->enable();
    ASSERT_TRUE(sessionSet().contains(other)) << "the disabled input keeps its selections in the session";

    profile->supportSelectionToggleBehavior(true);
    const auto earlier = pick();
    profile->addSelections({earlier});
    const auto first = pick();
    const auto second = pick();
    const auto last = pick();
    std::vector<Kr::StrongRef<Kr::Selection>> announced;
    KvTest::EventLog log(profile);
    log.onEvent = [&](Kv::CommandInputEvent* event) {
        if (auto* change = Kr::queryInterface<Kv::SelectionInputPreChangeEvent>(event))
            if (change->eventContext() == Kv::SelectionInputPreChangeEvent::Added)
                announced.push_back(change->selection());
    };
    sessionSet().batchChange({first, second, last}, {}, nullptr);

    EXPECT_EQ(profile->value().toText(), Kr::SelectionSet({last}).toText());
    EXPECT_EQ(sessionSet().toText(), Kr::SelectionSet({other, last}).toText())
        << "what the user sees is what the input holds";
    EXPECT_EQ(announced, (std::vector<Kr::StrongRef<Kr::Selection>>{last}));
    EXPECT_EQ(command->edges->value().toText(), Kr::SelectionSet({other}).toText());
}

TEST_F(SelectionCommandInputTest, TheUsersClearAnnouncesEachSelectionThenEmptiesTheInput)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    profile->addSelections({pick(), pick()});

    std::vector<bool> clearing;
    KvTest::EventLog log(profile);
    log.onEvent = [&](Kv::CommandInputEvent* event) {
        if (auto* change = Kr::queryInterface<Kv::SelectionInputPreChangeEvent>(event)) {
            EXPECT_EQ(change->eventContext(), Kv::SelectionInputPreChangeEvent::Removed);
            EXPECT_EQ(held(profile), 2u) << "announced before the value empties";
            clearing.push_back(change->clearingInput());
        }
    };
    profile->readOnly(true);
    profile->onClearSelectionInput();
    EXPECT_EQ(held(profile), 2u) << "a read-only input is not cleared";

    profile->readOnly(false);
    profile->onClearSelectionInput();
    EXPECT_EQ(clearing, (std::vector<bool>{true, true}));
    EXPECT_FALSE(profile->hasAnySelections());
    EXPECT_TRUE(sessionSet().empty());
}

TEST_F(SelectionCommandInputTest, RestoringAStepCacheBringsBackItsSelectionsInValueAndSession)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    const auto first = pick();
    profile->addSelections({first});
    auto caches = profile->cacheStep(Kr::ITransactionStepCacher::eStepBegin);
    ASSERT_EQ(caches.size(), 1u);

    const auto second = pick();
    profile->addSelections({second});
    profile->restoreCache(caches.front());
    EXPECT_TRUE(profile->containsSelection(first));
    EXPECT_FALSE(profile->containsSelection(second));
    EXPECT_FALSE(sessionSet().contains(second));

    // A disabled input takes nothing back.
    profile->removeSelections({first});
    profile->disable();
    profile->restoreCache(caches.front());
    EXPECT_FALSE(profile->hasAnySelections());
}

TEST_F(SelectionCommandInputTest, ACacheForgetsSelectionsOfAnEntityDeletedOutsideATransaction)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    const auto face = pick();
    profile->addSelections({face, pick()});
    auto caches = profile->cacheStep(Kr::ITransactionStepCacher::eStepBegin);
    auto* cache = dynamic_cast<Kv::SelectionInputCommandStepCache*>(caches.front().get());
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->records().size(), 2u);

    Kr::StrongRef<Kr::Entity> entity(
        static_cast<Kr::Entity*>(static_cast<Kr::LogicalSelection*>(face.get())->logicalPath().leaf()));
    cache->onObservedEntityPreDeletion(entity, static_cast<Kr::DataChange::ETransact>(4));
    EXPECT_EQ(cache->records().size(), 2u) << "a transacted deletion may be undone";
    cache->onObservedEntityPreDeletion(entity, static_cast<Kr::DataChange::ETransact>(0));
    EXPECT_EQ(cache->records().size(), 1u);
}

TEST_F(SelectionCommandInputTest, TheTranscriptWritesEveryHeldSelectionOrOnlyTheChange)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    Kr::TranscriptMgr::get().startRecording();
    const auto first = pick();
    const auto second = pick();
    profile->addSelections({first});
    profile->addSelections({second});
    const auto path = [](const Kr::StrongRef<Kr::Selection>& s) {
        return Kv::getONKString(Kr::StrongRef<Kr::LogicalSelection>(static_cast<Kr::LogicalSelection*>(s.get())));
    };
    std::vector<std::wstring> lines = Kr::TranscriptMgr::get().lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"Commands.SetSelections Profile " + path(first) + L" " + path(second));

    // The pass form writes only what the session changed, never the input's own changes.
    Kr::TranscriptMgr::get().clearLines();
    profile->transcriptImplicitSelectionChange(false);
    profile->addSelections({pick()});
    EXPECT_TRUE(Kr::TranscriptMgr::get().lines().empty());
    const auto third = pick();
    sessionSet().add(third);
    lines = Kr::TranscriptMgr::get().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.back(), L"Commands.PassObjectToSelectionInput Profile " + path(third));

    Kr::TranscriptMgr::get().clearLines();
    sessionSet().remove(first, true);
    lines = Kr::TranscriptMgr::get().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.back(), L"Commands.PassObjectToSelectionInput Profile " + path(first));

    // A delegate that handles a selection with an empty text leaves it out.
    Kr::TranscriptMgr::get().clearLines();
    profile->transcriptImplicitSelectionChange(true);
    KvTest::EventLog log(profile);
    log.onEvent = [](Kv::CommandInputEvent* event) {
        if (auto* delegate = Kr::queryInterface<Kv::SelectionInputTranscriptEntryDelegateEvent>(event))
            delegate->handled(true);
    };
    profile->addSelections({pick()});
    lines = Kr::TranscriptMgr::get().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.back(), L"Commands.SetSelections Profile");
    Kr::TranscriptMgr::get().stopRecording();
}

TEST_F(SelectionCommandInputTest, APreselectionLineUsesTheNominalPointWhenThePickCarriesOne)
{
    Picker* command = start();
    const auto face = pick();
    auto* logical = static_cast<Kr::LogicalSelection*>(face.get());
    logical->setHitPoint(Kr::HitInfoKind::Picked, {1, 2, 3});
    std::wstring entry;
    command->profile->createPreSelectionTranscriptEntry(entry, face, true);
    EXPECT_NE(entry.find(L"Commands.PreSelection Profile "), std::wstring::npos);
    EXPECT_NE(entry.find(Kr::Types::Point3dToString({1, 2, 3})), std::wstring::npos);

    logical->setHitPoint(Kr::HitInfoKind::Nominal, {4, 5, 6});
    command->profile->createPreSelectionTranscriptEntry(entry, face, false);
    EXPECT_NE(entry.find(L"Commands.PreUnSelection Profile "), std::wstring::npos);
    EXPECT_NE(entry.find(Kr::Types::Point3dToString({4, 5, 6})), std::wstring::npos);
}

TEST_F(SelectionCommandInputTest, TheJSONValueAndDescriptionAndDiagnosticText)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    profile->requiredMaximumQuantity(true, 1);
    profile->addSelections({pick()});
    profile->value(Kr::SelectionSet(Kr::SelectionList{profile->value().selections().front(), pick()}));
    const std::wstring text = profile->toString();
    EXPECT_NE(text.find(L"+ selections (minimum none, maximum 1, current "), std::wstring::npos) << Kr::toUtf8(text);

    Kr::JSONNode node;
    profile->storeValue(node);
    ASSERT_TRUE(node["Profile"].isArray());
    EXPECT_EQ(node["Profile"].size(), profile->value().size());

    Kr::JSONNode description(R"({"type": "select", "min": 2, "filters": []})");
    auto* made = Kv::JSONToInputFactoryMgr::get().makeCommandInput(description, command->commandInputSet(), 9,
                                                                   KvTest::makeInfo(L"Json"), nullptr);
    auto* input = dynamic_cast<Kv::SelectionCommandInput*>(made);
    ASSERT_NE(input, nullptr);
    std::uint32_t count = 0;
    EXPECT_TRUE(input->requiredMinimumQuantity(count));
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(input->requiredMaximumQuantity(count));
    EXPECT_TRUE(input->needCommandLevelFiltering());
    EXPECT_TRUE(input->requiredFilter()->selectionFilters().empty());
    EXPECT_FALSE(input->inputComplete());
}

TEST_F(SelectionCommandInputTest, AnInputDestroyedBeforeItsEndLeavesNeitherFilterNorTaskBehind)
{
    Picker* const* made = defineInteractive<Picker>(L"PickCommand");
    ASSERT_TRUE(run(L"PickCommand").isOk());
    Picker* command = *made;
    ASSERT_NE(Kv::RevalidateSelectionStateTask::pending(), nullptr);
    Kv::SelectionCommandInput* other =
        Kv::RevalidateSelectionStateTask::pending()->input() == command->edges ? command->profile : command->edges;
    Kv::RevalidateSelectionStateTask::pending()->input()->destroyAdHoc();
    ASSERT_NE(Kv::RevalidateSelectionStateTask::pending(), nullptr);
    EXPECT_EQ(Kv::RevalidateSelectionStateTask::pending()->input(), other);
    runTasks();
    EXPECT_EQ(Kv::RevalidateSelectionStateTask::pending(), nullptr);
    sessionSet().add(pick());
    EXPECT_EQ(held(other), 1u);

    // Once its filter is installed, a dying input takes it out of the command's filter, which
    // then goes on judging picks without it.
    Kv::SelectionState* state = session->selectionManager()->selectionState();
    ASSERT_NE(state, nullptr);
    other->destroyAdHoc();
    const auto candidate = pick();
    state->effectiveFilter()->filter(candidate);
    state->activeFilter()->filter(candidate);
}

TEST_F(SelectionCommandInputTest, ARevalidationStopsWhereAListenerDestroysAnInputOrEndsTheCommand)
{
    // The revalidation activates the chosen input, enabled already, by announcing it; a site of the
    // announcement destroys the chosen input, or the one the task works for, ends the command, or
    // closes the document, which ends the command and the session. The last act closes it.
    enum class Act { DestroyChosen, DestroyTasksInput, CancelAtOnce, CloseDocument };
    const auto isActivation = [](Kv::CommandInputEvent* event) {
        const auto* state = Kr::queryInterface<Kv::SelectionInputStateChangeEvent>(event);
        return state && state->eventContext() == Kv::SelectionInputStateChangeEvent::Activated;
    };
    Picker* const* made = defineInteractive<Picker>(L"PickCommand");
    for (const Act act : {Act::DestroyChosen, Act::DestroyTasksInput, Act::CancelAtOnce, Act::CloseDocument}) {
        SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(act));
        // The session holds a pick that no input takes: the run prunes it.
        sessionSet().add(pick());
        ASSERT_TRUE(run(L"PickCommand").isOk());
        Picker* command = *made;
        Kv::RevalidateSelectionStateTask* task = Kv::RevalidateSelectionStateTask::pending();
        ASSERT_NE(task, nullptr);
        // The profile comes first: it is chosen.
        Kv::SelectionCommandInput* victim = act == Act::DestroyTasksInput ? task->input() : command->profile;
        KvTest::ActOnce once([&] {
            if (act == Act::CancelAtOnce)
                EXPECT_TRUE(run(L"CancelCommand").isOk());
            else if (act == Act::CloseDocument)
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            else
                victim->destroyAdHoc();
        });
        {
            const KvTest::ActingSite site(once, command->profile, isActivation);
            runTasks();
        }
        EXPECT_TRUE(once.acted()) << "the road was reached";
        EXPECT_EQ(Kv::RevalidateSelectionStateTask::pending(), nullptr) << "the task went";
        if (act == Act::CloseDocument) {
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
            break;
        }
        if (act == Act::CancelAtOnce) {
            EXPECT_NE(manager->activeCommand(), command) << "the command ended";
            continue;
        }
        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_TRUE(sessionSet().empty()) << "the run went on with the inputs left";
        EXPECT_FALSE(KvTest::holds(*command->commandInputSet(), victim)) << "the input left its set";
        if (victim == command->profile) {
            EXPECT_EQ(once.toldAfterwards(), 0) << "what was destroyed tells nothing more";
        }
        // The input left takes picks, and the command's filter judges without the one destroyed.
        Kv::SelectionCommandInput* left = victim == command->profile ? command->edges : command->profile;
        left->enable();
        sessionSet().add(pick());
        EXPECT_TRUE(left->hasAnySelections());
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

TEST_F(SelectionCommandInputTest, AnInputFilledFromTheSessionStopsWhereTheChangeOfAPickDestroysItOrEndsTheCommand)
{
    // Both inputs take any pick, and the session holds two as the command starts: the revalidation
    // hands them to the profile, announcing each before it joins; a site of the first announcement
    // destroys the profile or ends the command. The edges then take the picks the profile left.
    enum class Act { DestroyTheInput, EndTheCommand };
    const auto isHandOver = [](Kv::CommandInputEvent* event) {
        return Kr::queryInterface<Kv::SelectionInputPreChangeEvent>(event) != nullptr;
    };
    Picker* const* made = defineInteractive<Picker>(L"PickCommand");
    for (const Act act : {Act::DestroyTheInput, Act::EndTheCommand}) {
        SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(act));
        sessionSet().clear(Kr::SelectionSetClearMode::Silent);
        sessionSet().add(pick());
        sessionSet().add(pick());
        ASSERT_TRUE(run(L"PickCommand").isOk());
        Picker* command = *made;
        Kv::SelectionCommandInput* profile = command->profile;
        for (Kv::SelectionCommandInput* input : {profile, command->edges})
            input->requiredFilter(Kv::AnySelectionFilter::get());
        KvTest::ActOnce once([&] {
            if (act == Act::DestroyTheInput)
                profile->destroyAdHoc();
            else
                command->destroy(Reason::eCancelled);
        });
        {
            const KvTest::ActingSite site(once, profile, isHandOver);
            runTasks();
        }
        ASSERT_TRUE(once.acted()) << "the road was reached";
        EXPECT_EQ(Kv::RevalidateSelectionStateTask::pending(), nullptr) << "the task went";
        if (act == Act::EndTheCommand) {
            EXPECT_NE(manager->activeCommand(), command);
            continue;
        }
        EXPECT_EQ(once.toldAfterwards(), 0) << "what was destroyed tells nothing more";
        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_FALSE(KvTest::holds(*command->commandInputSet(), profile));
        EXPECT_EQ(held(command->edges), 2u) << "the edges took what the profile left";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

namespace {

/// A required filter that takes every selection, and throws once as it is asked while `throws` is set.
class ThrowingFilter final : public Kr::SelectionFilter {
public:
    bool throws = false;

protected:
    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext*) override
    {
        if (std::exchange(throws, false))
            throw std::runtime_error("filtered");
        return selection;
    }
};

} // namespace

// The session holds a pick as the command starts, which the revalidation hands to the profile; a
// throw ends the handing over early: out of the profile's required filter, or out of a site of the
// pick's announcement or of the profile's change. The profile is no longer being filled, and the
// pass is over: a later pass hands the pick to the profile, and once the edges are enabled, the
// profile, disabled, takes no pick handed to it, and the edges take the session's.
TEST_F(SelectionCommandInputTest, AThrowThatEndsTheFillingOfAnInputFromTheSessionEndsTheFillingAndItsPass)
{
    enum class End { FilterThrows, AnnouncementThrows, ChangeThrows };
    const auto isHandOver = [](Kv::CommandInputEvent* event) {
        return Kr::queryInterface<Kv::SelectionInputPreChangeEvent>(event) != nullptr;
    };
    const auto isChange = [](Kv::CommandInputEvent* event) {
        return Kr::queryInterface<Kv::CommandInputValueChangeEvent>(event) != nullptr;
    };
    Picker* const* made = defineInteractive<Picker>(L"PickCommand");
    for (const End end : {End::FilterThrows, End::AnnouncementThrows, End::ChangeThrows}) {
        SCOPED_TRACE(testing::Message() << "end " << static_cast<int>(end));
        sessionSet().clear(Kr::SelectionSetClearMode::Silent);
        sessionSet().add(pick());
        ASSERT_TRUE(run(L"PickCommand").isOk());
        Picker* command = *made;
        Kv::SelectionCommandInput* profile = command->profile;
        ThrowingFilter filter;
        profile->requiredFilter(&filter);
        filter.throws = end == End::FilterThrows;
        KvTest::ActOnce once([end] {
            if (end != End::FilterThrows)
                throw std::runtime_error("told");
        });
        {
            const KvTest::ActingSite site(once, profile, end == End::ChangeThrows ? isChange : isHandOver);
            EXPECT_THROW(runTasks(), std::runtime_error);
        }
        EXPECT_TRUE(end == End::FilterThrows ? !filter.throws : once.acted()) << "the road was reached";
        EXPECT_FALSE(profile->preselectionInProgress());
        ASSERT_EQ(manager->activeCommand(), command);
        // The throw ended the pass: the next one offers the pick again.
        Kv::RevalidateSelectionStateTask::schedule(profile);
        runTasks();
        EXPECT_EQ(held(profile), 1u) << "a later pass hands the pick over";
        command->edges->requiredFilter(Kv::AnySelectionFilter::get());
        command->edges->enable();
        ASSERT_FALSE(profile->enabled());
        const auto offered = pick();
        profile->addSelections({offered});
        EXPECT_FALSE(profile->containsSelection(offered)) << "a disabled input takes no pick";
        const auto next = pick();
        sessionSet().add(next);
        EXPECT_TRUE(command->edges->containsSelection(next)) << "the enabled input takes the session's";
        profile->requiredFilter(Kv::AnySelectionFilter::get());
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

// A client takes the command's selection state off the manager through its public calls: pops it,
// removes it from below a state of its own, or pops it from a site of the pick handed to the
// profile as the revalidation runs. The command forgets the state: a revalidation after finds
// none, and the command's end takes nothing more off the manager, the client's state staying on top.
TEST_F(SelectionCommandInputTest, ACommandWhoseSelectionStateAClientTookOffTheManagerForgetsIt)
{
    enum class Taken { Popped, RemovedFromBelow, PoppedAsThePickIsHandedOver };
    const auto isHandOver = [](Kv::CommandInputEvent* event) {
        return Kr::queryInterface<Kv::SelectionInputPreChangeEvent>(event) != nullptr;
    };
    Picker* const* made = defineInteractive<Picker>(L"PickCommand");
    Kv::SelectionMgr* selections = session->selectionManager();
    Kv::SelectionState* const base = selections->selectionState();
    for (const Taken taken : {Taken::Popped, Taken::RemovedFromBelow, Taken::PoppedAsThePickIsHandedOver}) {
        SCOPED_TRACE(testing::Message() << "taken " << static_cast<int>(taken));
        sessionSet().clear(Kr::SelectionSetClearMode::Silent);
        sessionSet().add(pick());
        ASSERT_TRUE(run(L"PickCommand").isOk());
        Picker* command = *made;
        ASSERT_NE(command->selectionState(), nullptr);
        ASSERT_EQ(selections->selectionState(), static_cast<Kv::SelectionState*>(command->selectionState()));
        command->profile->requiredFilter(Kv::AnySelectionFilter::get());
        Kv::SelectionState* clients = nullptr;
        KvTest::ActOnce once([selections] { selections->popSelectionState(); });
        {
            const KvTest::ActingSite site(once, command->profile, [&](Kv::CommandInputEvent* event) {
                return taken == Taken::PoppedAsThePickIsHandedOver && isHandOver(event);
            });
            if (taken == Taken::Popped)
                once.perform();
            if (taken == Taken::RemovedFromBelow) {
                clients = selections->pushSelectionState(true);
                selections->removeSelectionState(command->selectionState());
            }
            runTasks();
        }
        EXPECT_TRUE(once.acted() || taken == Taken::RemovedFromBelow) << "the road was reached";
        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_EQ(command->selectionState(), nullptr) << "the state that went is forgotten";
        Kv::RevalidateSelectionStateTask::schedule(command->profile);
        runTasks();
        sessionSet().add(pick());
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(selections->selectionState(), clients ? clients : base) << "the end took nothing more off";
        if (clients)
            selections->popSelectionState();
    }
}

namespace {

/// A filter that does its act as it is asked, then answers a group of GROUP standing for the
/// selection, or the selection itself without a group; it refuses `refused`.
class ActingFilter final : public Kr::SelectionFilter {
public:
    explicit ActingFilter(std::function<void()> act, Kr::ObjectPath group = {})
        : m_act(std::move(act))
        , m_group(std::move(group))
    {
    }

    Kr::StrongRef<Kr::Selection> refused;

protected:
    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext*) override
    {
        m_act();
        if (refused && refused->compare(*selection) == 0)
            return {};
        if (m_group.empty())
            return selection;
        return Kr::StrongRef<Kr::Selection>(Kr::GroupSelection::make(m_group, Kr::SelectionList{selection}));
    }

private:
    std::function<void()> m_act;
    Kr::ObjectPath m_group;
};

/// A morpher that does its act as it is asked, then says it can morph; its morph, which it counts
/// in MORPHS, gives nothing.
class ActingMorpher final : public Kr::ISelectionMorpher {
public:
    ActingMorpher(std::function<void()> act, int& morphs)
        : m_act(std::move(act))
        , m_morphs(morphs)
    {
    }

    bool canMorph(const Kr::SelectionFilter*, const Kr::StrongRef<Kr::Selection>&,
                  Kr::StrongRef<Kr::Selection>&) override
    {
        m_act();
        return true;
    }

protected:
    Kr::StrongRef<Kr::Selection> onMorph(const Kr::StrongRef<Kr::Selection>&, Kr::Status&) override
    {
        ++m_morphs;
        return {};
    }

private:
    std::function<void()> m_act;
    int& m_morphs;
};

/// A picker whose morpher a test installs.
class MorphingPicker : public Picker {
public:
    using Kv::CommandBase::selectionMorpher;
    using Picker::Picker;
};

} // namespace

// The session's picks lie in a set pushed over the user's as the command starts. The profile's
// required filter answers a group standing for the last pick, which then leaves the session's set;
// client code asked on the way pops that set, closes the document or ends the command: the
// required filter, the command's pass-through filter, or its morpher, asked of an earlier pick the
// filter refuses. The filling stops there: the input takes nothing of a set that went, and a
// command that ended takes no pick away from the session.
TEST_F(SelectionCommandInputTest,
       AnInputFilledFromTheSessionStopsWhereClientCodeAskedOnTheWayTakesTheSetOrTheCommandAway)
{
    enum class Asked { RequiredFilter, PassThroughFilter, Morpher };
    enum class Act { PopsTheSet, ClosesTheDocument, EndsTheCommand };
    const struct {
        Asked asked;
        Act act;
    } cases[] = {
        {Asked::RequiredFilter, Act::PopsTheSet},
        {Asked::PassThroughFilter, Act::PopsTheSet},
        {Asked::Morpher, Act::PopsTheSet},
        {Asked::RequiredFilter, Act::ClosesTheDocument},
        {Asked::RequiredFilter, Act::EndsTheCommand},
        {Asked::Morpher, Act::EndsTheCommand},
    };
    MorphingPicker* const* made = defineInteractive<MorphingPicker>(L"PickCommand");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << static_cast<int>(c.asked) << ", act "
                                        << static_cast<int>(c.act));
        if (!Kr::DocumentMgr::get().isValid(document))
            openTheDesign();
        Kv::SelectionMgr* selections = session->selectionManager();
        Kr::SelectionSet* const users = selections->selectionSet();
        selections->pushSelectionSet();
        const auto refused = pick();
        if (c.asked == Asked::Morpher)
            sessionSet().add(refused);
        const auto grouped = pick();
        sessionSet().add(grouped);
        ASSERT_TRUE(run(L"PickCommand").isOk());
        MorphingPicker* command = *made;
        Kr::Document* const closing = document;
        KvTest::ActOnce once([&] {
            if (c.act == Act::PopsTheSet)
                selections->popSelectionSet();
            else if (c.act == Act::ClosesTheDocument)
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(closing));
            else
                command->destroy(Reason::eCancelled);
        });
        const std::function<void()> act = [&once] { once.perform(); };
        const Kr::ObjectPath group =
            Kr::ObjectPath::make(document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get());
        ActingFilter required(c.asked == Asked::RequiredFilter ? act : std::function<void()>([] {}), group);
        required.refused = refused;
        ActingFilter passThrough(act);
        int morphs = 0;
        command->profile->requiredFilter(&required);
        if (c.asked == Asked::PassThroughFilter)
            command->selectionState()->pushPassThroughPriorityFilter(&passThrough);
        if (c.asked == Asked::Morpher)
            command->selectionMorpher(new ActingMorpher(act, morphs));
        EXPECT_NO_THROW(runTasks());
        EXPECT_TRUE(once.acted()) << "the road was reached";
        if (c.act == Act::ClosesTheDocument) {
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
            continue;
        }
        if (c.act == Act::EndsTheCommand) {
            EXPECT_NE(manager->activeCommand(), command) << "the command ended";
            EXPECT_TRUE(sessionSet().contains(grouped)) << "the session keeps its pick";
            EXPECT_EQ(morphs, 0) << "the morpher of a command that ended is asked nothing more";
            selections->popSelectionSet();
            continue;
        }
        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_EQ(selections->selectionSet(), users);
        EXPECT_FALSE(command->profile->hasAnySelections()) << "the input took nothing of the set that went";
        command->profile->requiredFilter(Kv::AnySelectionFilter::get());
        if (c.asked == Asked::PassThroughFilter)
            command->selectionState()->popPassThroughPriorityFilter();
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

TEST_F(SelectionCommandInputTest, AnInputDestroyedWhileItIsActivatedNeitherBecomesActiveNorHearsTheSession)
{
    Picker* command = start();
    ASSERT_TRUE(command->profile->active());
    Kv::SelectionCommandInput* edges = command->edges;
    int madeActive = 0;
    edges->activeNotification()->subscribe(&madeActive, [&madeActive](bool active) { madeActive += active; });
    // Enabling the edges deactivates the profile, whose announcement destroys the edges.
    KvTest::ActOnce once([edges] { edges->destroyAdHoc(); });
    {
        const KvTest::ActingSite site(once, command->profile, [](Kv::CommandInputEvent* event) {
            const auto* state = Kr::queryInterface<Kv::SelectionInputStateChangeEvent>(event);
            return state && state->eventContext() == Kv::SelectionInputStateChangeEvent::Deactivated;
        });
        edges->enable();
    }
    ASSERT_TRUE(once.acted()) << "the road was reached";
    EXPECT_EQ(madeActive, 0) << "the destroyed input did not announce that it became active";
    EXPECT_FALSE(KvTest::holds(*command->commandInputSet(), edges));
    // No freed input listens to the session.
    sessionSet().add(pick());
    EXPECT_FALSE(command->profile->hasAnySelections());
}

// A listener of an input's active flag throws as the edges are activated, or as the profile is
// deactivated: the activation or the deactivation is carried through all the same (the active
// input listens to the session, the inactive one's pick left the session and its value), the
// listeners hear that it is active or inactive, and the throw comes out after.
TEST_F(SelectionCommandInputTest, AThrowOutOfTheActiveFlagsNewsStopsNoActivationNorDeactivation)
{
    Picker* const* made = defineInteractive<Picker>(L"PickCommand");
    for (const bool activating : {true, false}) {
        SCOPED_TRACE(activating ? "activated" : "deactivated");
        Picker* command = runSettled(L"PickCommand", made);
        Kv::SelectionCommandInput* input = activating ? command->edges : command->profile;
        const auto face = pick();
        command->profile->addSelections({face});
        ASSERT_TRUE(sessionSet().contains(face));
        command->profile->disableBehavior(Kv::DisableRemoveSelectionsFromSession | Kv::DisableClearValue);
        int announced = 0;
        KvTest::EventLog log(input);
        log.onEvent = [&announced, activating](Kv::CommandInputEvent* event) {
            const auto* state = Kr::queryInterface<Kv::SelectionInputStateChangeEvent>(event);
            announced += state
                      && state->eventContext()
                             == (activating ? Kv::SelectionInputStateChangeEvent::Activated
                                            : Kv::SelectionInputStateChangeEvent::Deactivated);
        };
        const int site = 0;
        input->activeNotification()->subscribe(&site, [activating](bool active) {
            if (active == activating)
                throw std::runtime_error("flagged");
        });
        EXPECT_THROW(activating ? command->edges->enable() : command->profile->disable(), std::runtime_error);
        input->activeNotification()->unsubscribe(&site);

        EXPECT_EQ(input->active(), activating);
        EXPECT_EQ(announced, 1) << "the listeners heard of it";
        EXPECT_FALSE(command->profile->active());
        EXPECT_FALSE(sessionSet().contains(face)) << "the profile's pick left the session";
        EXPECT_FALSE(command->profile->hasAnySelections());
        const auto edge = pick("Edge");
        sessionSet().add(edge);
        EXPECT_EQ(command->edges->containsSelection(edge), activating) << "only an active input listens";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

namespace {

/// A selection input that takes no part in the activation: enabled, it leaves the others as they are.
class BystanderInput : public Kv::SelectionCommandInput {
public:
    static BystanderInput* make(Kv::CommandInputSet* set, std::uint8_t id)
    {
        auto* input = new BystanderInput(set, id);
        input->postCreation();
        return input;
    }

protected:
    void onEnabled() override {}
    void onDisabled() override {}

private:
    BystanderInput(Kv::CommandInputSet* set, std::uint8_t id)
        : SelectionCommandInput(set, id, KvTest::makeInfo(L"Bystander"), false)
    {
    }
};

/// The picker with a bystander after its two inputs.
class BystandedPicker : public Picker {
public:
    BystandedPicker(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Picker(definition, context)
    {
        bystander = BystanderInput::make(commandInputSet(), 3);
    }

    BystanderInput* bystander = nullptr;
};

} // namespace

// A listener throws out of the news that the session's set has changed as enabling the edges
// deactivates the profile, which takes its selection out of the session, or out of the news that a
// selection that the edges copy into the session joined it, and another out of the edges' news that
// they are active: the edges are active and take the session's picks, every other selection input
// is disabled, the bystander enabled after the profile included, and the first throw comes out
// after.
TEST_F(SelectionCommandInputTest, AnInputEnabledPastAThrowIsActiveAndEveryOtherIsDisabled)
{
    struct Case {
        const char* what;
        const char* news;
        std::function<void(BystandedPicker&)> prepare;
    };
    const Case cases[] = {
        {"out of the profile's deactivation", "changed",
         [](BystandedPicker& c) { c.profile->disableBehavior(Kv::DisableRemoveSelectionsFromSession); }},
        {"out of the copy into the session", "selected",
         [this](BystandedPicker& c) {
             c.edges->enableBehavior(Kv::EnableDefault | Kv::EnableCopySelectionsToSession);
             c.edges->enable();
             c.edges->addSelections({pick("Edge"), pick("Edge")});
             c.profile->enable();
             c.edges->clearInputSelectionsFromDefaultSessionSelSet();
         }},
    };
    BystandedPicker* const* made = defineInteractive<BystandedPicker>(L"BystandedCommand");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BystandedPicker* command = runSettled(L"BystandedCommand", made);
        command->profile->addSelections({pick()});
        c.prepare(*command);
        command->bystander->enable();
        ASSERT_TRUE(command->profile->enabled() && command->bystander->enabled());
        int activations = 0;
        KvTest::EventLog announced(command->edges);
        announced.onEvent = [&activations](Kv::CommandInputEvent* event) {
            const auto* state = Kr::queryInterface<Kv::SelectionInputStateChangeEvent>(event);
            if (state && state->eventContext() == Kv::SelectionInputStateChangeEvent::Activated) {
                ++activations;
                throw std::logic_error("announced");
            }
        };
        {
            const KvTest::SelectionNewsThrower thrower(session->selectionManager(), c.news);
            EXPECT_THROW(command->edges->enable(), std::runtime_error) << "the first throw comes out";
        }
        announced.onEvent = {};
        EXPECT_EQ(activations, 1) << "the edges announced that they are active";
        EXPECT_TRUE(command->edges->enabled());
        EXPECT_TRUE(command->edges->active());
        EXPECT_FALSE(command->profile->enabled() || command->profile->active());
        EXPECT_FALSE(command->bystander->enabled()) << "the input after the thrower was disabled too";
        for (const auto& selection : command->edges->value().selections())
            EXPECT_TRUE(sessionSet().contains(selection)) << "every selection of the edges was copied";
        const auto edge = pick("Edge");
        sessionSet().add(edge);
        EXPECT_TRUE(command->edges->containsSelection(edge)) << "the edges listen to the session";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

namespace {

/// A listener of one selection manager that acts once, told after the change that a selection
/// joined the session's set.
class ActsOnArrival : public Kv::SelectionEventSite {
public:
    ActsOnArrival(KvTest::ActOnce& once, Kv::SelectionMgr* manager)
        : m_once(once)
    {
        Kv::SelectionEventSource::get().subscribe(this, manager);
    }
    ~ActsOnArrival() override { Kv::SelectionEventSource::get().unsubscribe(this); }
    ActsOnArrival(const ActsOnArrival&) = delete;
    ActsOnArrival& operator=(const ActsOnArrival&) = delete;

    void selectionSelected(Kv::SelectionEvent* e) override
    {
        if (e->timing() == Kr::Event::After)
            m_once.perform();
    }

private:
    KvTest::ActOnce& m_once;
};

} // namespace

// A site told that the profile's selection, which it keeps while disabled, arrived back in the
// session as the edges are activated and copy it there destroys the bystander, which keeps an edge
// the same way: the copy passes over the input destroyed, reading nothing freed and copying none of
// its selections, and the edges become active.
TEST_F(SelectionCommandInputTest, AnInputDestroyedAsTheOthersSelectionsAreCopiedIntoTheSessionIsPassedOver)
{
    BystandedPicker* command = runSettled(L"BystandedCommand", defineInteractive<BystandedPicker>(L"BystandedCommand"));
    const auto face = pick();
    command->profile->addSelections({face});
    command->profile->clearInputSelectionsFromDefaultSessionSelSet();
    const auto edge = pick("Edge");
    command->bystander->value(Kr::SelectionSet(Kr::SelectionList{edge}));
    ASSERT_FALSE(sessionSet().contains(face) || sessionSet().contains(edge));
    command->edges->enableBehavior(Kv::EnableDefault | Kv::EnableCopySelectionsToSession);
    KvTest::ActOnce once([command] { command->bystander->destroyAdHoc(); });
    {
        const ActsOnArrival acts(once, session->selectionManager());
        command->edges->enable();
    }
    EXPECT_TRUE(once.acted()) << "the road was reached";
    EXPECT_FALSE(KvTest::holds(*command->commandInputSet(), command->bystander));
    EXPECT_TRUE(sessionSet().contains(face)) << "the profile's selection was copied";
    EXPECT_FALSE(sessionSet().contains(edge)) << "nothing of the input destroyed was copied";
    EXPECT_TRUE(command->edges->active());
}

// A site told that the first of two selections of an input arrived in the session destroys that
// input, as it is copied there: the edges' own as they are activated, or the bystander's, which it
// keeps there while disabled. The copy stops where the input went: nothing more of it is copied.
TEST_F(SelectionCommandInputTest, AnInputDestroyedPartwayThroughItsCopyIntoTheSessionHasNoMoreCopied)
{
    BystandedPicker* const* made = defineInteractive<BystandedPicker>(L"BystandedCommand");
    for (const bool itself : {true, false}) {
        SCOPED_TRACE(itself ? "the input activated" : "another input");
        BystandedPicker* command = runSettled(L"BystandedCommand", made);
        command->edges->enableBehavior(Kv::EnableDefault | Kv::EnableCopySelectionsToSession);
        Kv::SelectionCommandInput* destroyed = itself ? command->edges : command->bystander;
        const Kr::SelectionList edges{pick("Edge"), pick("Edge")};
        destroyed->value(Kr::SelectionSet(edges));
        ASSERT_FALSE(sessionSet().contains(edges[0]) || sessionSet().contains(edges[1]));
        KvTest::ActOnce once([destroyed] { destroyed->destroyAdHoc(); });
        {
            const ActsOnArrival acts(once, session->selectionManager());
            command->edges->enable();
        }
        EXPECT_TRUE(once.acted()) << "the road was reached";
        EXPECT_FALSE(KvTest::holds(*command->commandInputSet(), destroyed));
        EXPECT_TRUE(sessionSet().contains(edges[0])) << "the first was copied";
        EXPECT_FALSE(sessionSet().contains(edges[1])) << "nothing more of the input destroyed was copied";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
    }
}

namespace {

/// A selection that, once invalid, is promoted to the one it is given.
class PromotingSelection final : public Kr::LogicalSelection {
public:
    PromotingSelection(const Kr::ObjectPath& path, Kr::StrongRef<Kr::Selection> promotion)
        : Kr::LogicalSelection(path)
        , m_promotion(std::move(promotion))
    {
    }
    void getResilientSelections(Kr::SelectionList& out) const override { out.push_back(m_promotion); }

private:
    Kr::StrongRef<Kr::Selection> m_promotion;
};

} // namespace

TEST_F(SelectionCommandInputTest, PromotionReplacesOnlyTheSelectionsThatWerePromoted)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    Kr::Entity* face = document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get();
    const auto promotion = pick();
    const Kr::StrongRef<Kr::Selection> promoted(
        Kr::makeStrong<PromotingSelection>(Kr::ObjectPath::make(face), promotion));
    const auto kept = pick();
    profile->addSelections({promoted, kept});
    ASSERT_EQ(held(profile), 2u);

    promoted->markValid(false);
    profile->promoteResilentSelections();
    EXPECT_FALSE(profile->containsSelection(promoted));
    EXPECT_TRUE(profile->containsSelection(kept)) << "a later selection without promotions stays";
    EXPECT_TRUE(profile->containsSelection(promotion));
    EXPECT_TRUE(sessionSet().contains(promotion));
}

TEST_F(SelectionCommandInputTest, TheInputAnswersAsAStepCacherAndAJSONWriterAndKnowsWorkGeometry)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    EXPECT_NE(Kr::queryInterface<Kr::ITransactionStepCacher>(static_cast<Kv::CommandInputBase*>(profile)), nullptr);
    EXPECT_TRUE(profile->isSameOrDerivedFrom(Kv::IInputToJSON::interfaceId()));
    EXPECT_TRUE(profile->isSameOrDerivedFrom(Kv::CommandInputBase::interfaceId()));

    EXPECT_FALSE(profile->hasWorkGeometryFilter());
    profile->requiredFilter()->add(Kr::Geometry::WorkAxisSelectionFilter::get());
    EXPECT_TRUE(profile->hasWorkGeometryFilter());
    profile->requiredFilter(Kv::AnySelectionFilter::get());
    EXPECT_FALSE(profile->hasWorkGeometryFilter());
}

TEST_F(SelectionCommandInputTest, HighlightsOfTheActiveInputAreAnnouncedAndTranscribedWhenAsked)
{
    Picker* command = start();
    Kv::SelectionCommandInput* profile = command->profile;
    profile->transcriptPreSelection(true);
    std::vector<int> contexts;
    KvTest::EventLog log(profile);
    log.onEvent = [&](Kv::CommandInputEvent* event) {
        if (auto* preselection = Kr::queryInterface<Kv::SelectionInputPreselectionEvent>(event))
            contexts.push_back(preselection->eventContext());
    };
    Kr::TranscriptMgr::get().startRecording();

    const auto face = pick();
    Kv::SelectionEvent before(session->selectionManager(), face);
    before.setTiming(Kr::Event::Before);
    Kv::SelectionEvent after(session->selectionManager(), face);
    after.setTiming(Kr::Event::After);
    Kv::SelectionEventSite* site = profile;
    site->selectionHighlighted(&before);
    EXPECT_TRUE(contexts.empty()) << "a notice before the change is ignored";
    site->selectionHighlighted(&after);
    site->selectionUnhighlighted(&after);

    EXPECT_EQ(contexts, (std::vector<int>{0, 1}));
    const auto lines = Kr::TranscriptMgr::get().lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(L"Commands.PreSelection Profile ", 0), 0u);
    EXPECT_EQ(lines[1].rfind(L"Commands.PreUnSelection Profile ", 0), 0u);
    Kr::TranscriptMgr::get().stopRecording();
}
