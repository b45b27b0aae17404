/*
 * Checks how a selection filter decides on a pick, how it lets listeners change that decision, and
 * how filters are gathered and looked up. A call to filter() reaches the overridden onFilter()
 * only while the filter is enabled, and what that accepts then goes as an event to the sites
 * subscribed to the filter. TypeFilter and QuerySite count their calls, so a test can tell at
 * which stage a selection was turned away. Event source and finder are reached through static
 * calls, so what a test subscribes there has to be undone.
 */
#include "SelectionFixture.h"

#include "Foundation/Status.h"
#include "Model/Selections/SelectionFilter.h"
#include "Model/Selections/SelectionFilterEvents.h"

#include <functional>

namespace {

/// Accepts the entities of one type; can be switched off.
class TypeFilter : public Kr::EnumerableSelectionFilter {
public:
    explicit TypeFilter(std::string type)
        : m_type(std::move(type))
    {
    }
    bool enabled = true;
    // Counts the calls that get as far as onFilter(), which tells a refusal by the base class from
    // one by the type check.
    int asked = 0;
    Kr::SelectionFilterList children;

protected:
    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext*) override
    {
        ++asked;
        // The colon belongs to the prefix: "Body:" matches "Body:1" but not a type whose name
        // merely starts with "Body".
        return RecordingHandler::name(selection).starts_with(m_type + ":") ? selection : nullptr;
    }
    bool onIsEnabled() const override { return enabled; }
    void onGetChildSelectionFilters(Kr::SelectionFilterList& out) const override
    {
        // Appends, so that filters already in the caller's list stay there.
        out.insert(out.end(), children.begin(), children.end());
    }

private:
    std::string m_type;
};

/// Answers the secondary query as it is told.
class QuerySite : public Kr::SelectionFilterEventSite {
public:
    std::function<void(Kr::SecondaryFilteringQueryEvent*)> answer;
    int heard = 0;
    void selectionFilterEvent(Kr::SelectionFilterEvent* event) override
    {
        // Counts before the cast and before looking for an answer, so an event is heard even when
        // nothing replies to it.
        ++heard;
        if (auto* query = Kr::queryInterface<Kr::SecondaryFilteringQueryEvent>(event); query && answer)
            answer(query);
    }
};

TEST_F(SelectionTest, AFilterRefusesWhileDisabledAndAsksItsListenersAboutWhatItAccepts)
{
    auto* body = makeBody(1.0);
    const auto bodyPick = pick(body);
    const auto facePick = pick(makeFace(body));
    TypeFilter bodies("Body");
    TypeFilter faces("Face");
    QuerySite site;
    // Site and filter are both locals, so the subscription is ended at the bottom of the test
    // while they still exist.
    Kr::SelectionFilterEventSource::get().subscribe(&site, &bodies);

    EXPECT_EQ(bodies.filter(bodyPick), bodyPick);
    EXPECT_EQ(site.heard, 1);
    EXPECT_FALSE(bodies.filter(facePick));
    EXPECT_FALSE(bodies.filter(nullptr));
    EXPECT_EQ(site.heard, 1) << "refusals are not put to the listeners";
    faces.filter(facePick);
    EXPECT_EQ(site.heard, 1) << "the site listens to one filter";

    Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eUserPick);
    site.answer = [&](Kr::SecondaryFilteringQueryEvent* query) {
        EXPECT_EQ(query->selectionFilter(), &bodies);
        EXPECT_EQ(query->selectionFilterContext(), &context);
        EXPECT_EQ(query->originalSelection(), bodyPick);
        query->permitted(false);
    };
    EXPECT_FALSE(bodies.filter(bodyPick, &context));

    // The filter's own type check would refuse a face, yet the face comes out: a replacement is
    // not filtered again.
    site.answer = [&](Kr::SecondaryFilteringQueryEvent* query) { query->selection(facePick); };
    EXPECT_EQ(bodies.filter(bodyPick, &context), facePick) << "a listener may put another selection in its place";

    bodies.enabled = false;
    // An unchanged count shows that a disabled filter refuses without calling onFilter() at all.
    const int asked = bodies.asked;
    EXPECT_FALSE(bodies.filter(bodyPick));
    EXPECT_EQ(bodies.asked, asked);
    Kr::SelectionFilterEventSource::get().unsubscribe(&site, &bodies);
}

TEST_F(SelectionTest, AContextCountsWhatThePassAccepted)
{
    Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eUserPick | Kr::SelectionFilterContext::eCheckOnly,
                                       true);
    EXPECT_TRUE(context.hasFlag(5));
    EXPECT_FALSE(context.hasFlag(8));
    EXPECT_TRUE(context.filteringForPreselection());
    context.addAcceptedSelection(pick(makeBody(1.0)));
    // Null is accepted as an argument but adds nothing, so the count stays at one.
    context.addAcceptedSelection(nullptr);
    EXPECT_EQ(context.acceptedSelections().size(), 1u);
}

TEST_F(SelectionTest, CategoriesAreGatheredFromTheWholeFilterTreeOnceEachByName)
{
    TypeFilter faces("Face");
    TypeFilter edges("Edge");
    TypeFilter bodies("Body");
    faces.selectionCategory(Kr::SelectionCategory::find("Faces"));
    edges.selectionCategory(Kr::SelectionCategory::find("Edges"));
    bodies.selectionCategory(Kr::SelectionCategory::find("Faces"));
    // The filter is its own child here, so the walk over the tree must cope with a cycle as well
    // as with the null entry below.
    bodies.children = {&edges, &bodies};

    // "Faces" is set on two filters but comes out once, and "Edges" precedes it although the faces
    // filter is handed in first.
    const auto categories = Kr::EnumerableSelectionFilter::getSortedSelectionCategories({&faces, &bodies, nullptr});
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0]->name(), "Edges");
    EXPECT_EQ(categories[1], Kr::SelectionCategory::find("Faces"));
}

TEST_F(SelectionTest, ANamedFilterIsFoundUntilItDies)
{
    const auto* name = Kr::UniqueString::find("TestBodyFilter");
    {
        TypeFilter bodies("Body");
        Kr::SelectionFilterFinder::registerFilter(name, &bodies);
        EXPECT_EQ(Kr::SelectionFilterFinder::findFilter(name), &bodies);
    }
    // The filter was destroyed at the brace above without being unregistered, and the finder must
    // answer null instead of a dangling pointer.
    EXPECT_EQ(Kr::SelectionFilterFinder::findFilter(name), nullptr);
}

} // namespace
