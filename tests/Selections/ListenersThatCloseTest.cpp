// A listener of what a session's selection manager tells (a selection selected, unselected,
// highlighted or unhighlighted, a change of the set, the question whether a selection may go, and
// each of them while a set is popped) may close the session's document, and so destroy the
// manager, or pop the set that tells it. Whatever the manager and its sets were doing stops there:
// nothing freed is used, and a manager whose session has gone tells nothing more.

#include "SelectionFixture.h"

#include "Selections/SelectionEvents.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include <string>
#include <vector>

namespace {

/// Where the listener acts: an event with its timing, or one of the manager's notifications.
enum class Road {
    SelectedBefore,
    SelectedAfter,
    SelectionBegin,
    UnselectedBefore,
    UnselectedAfter,
    SelectionEnd,
    UnselectPermitted,
    HighlightedBefore,
    HighlightedAfter,
    HighlightBegin,
    UnhighlightedBefore,
    UnhighlightedAfter,
    HighlightEnd,
    SetChangedBefore,
    SetChangedAfter,
};

/// How the road is reached: a change of a set, or popping the top set (whose selections leave) or
/// the set above the one that holds the selection (which is restored).
enum class Change { Add, Remove, PopTop, PopRestoring };

/// What the listener does there.
enum class Act { CloseDocument, PopSet };

struct Case {
    const char* name;
    Road road;
    Change change;
    bool highlight = false;
};

const Case kCases[] = {
    {"SelectedBefore", Road::SelectedBefore, Change::Add},
    {"SelectedAfter", Road::SelectedAfter, Change::Add},
    {"SelectionBegin", Road::SelectionBegin, Change::Add},
    {"UnselectedBefore", Road::UnselectedBefore, Change::Remove},
    {"UnselectedAfter", Road::UnselectedAfter, Change::Remove},
    {"SelectionEnd", Road::SelectionEnd, Change::Remove},
    {"UnselectPermitted", Road::UnselectPermitted, Change::Remove},
    {"HighlightedBefore", Road::HighlightedBefore, Change::Add, true},
    {"HighlightedAfter", Road::HighlightedAfter, Change::Add, true},
    {"HighlightBegin", Road::HighlightBegin, Change::Add, true},
    {"UnhighlightedBefore", Road::UnhighlightedBefore, Change::Remove, true},
    {"UnhighlightedAfter", Road::UnhighlightedAfter, Change::Remove, true},
    {"HighlightEnd", Road::HighlightEnd, Change::Remove, true},
    {"SetChangedBefore", Road::SetChangedBefore, Change::Add},
    {"SetChangedAfter", Road::SetChangedAfter, Change::Add},
    {"PopTop UnselectedBefore", Road::UnselectedBefore, Change::PopTop},
    {"PopTop UnselectedAfter", Road::UnselectedAfter, Change::PopTop},
    {"PopTop SelectionEnd", Road::SelectionEnd, Change::PopTop},
    {"PopRestoring UnselectedAfter", Road::UnselectedAfter, Change::PopRestoring},
    {"PopRestoring SelectedAfter", Road::SelectedAfter, Change::PopRestoring},
    {"PopRestoring SetChangedAfter", Road::SetChangedAfter, Change::PopRestoring},
};

/// Closes the document when its road is told, once armed, and counts what the manager tells after.
class Closer : public Kv::SelectionEventSite {
public:
    Closer(Road road, Act act, Kr::Document* document, Kv::SelectionMgr* manager)
        : m_road(road)
        , m_act(act)
        , m_document(document)
        , m_manager(manager)
    {
        Kv::SelectionEventSource::get().subscribe(this, true);
        const auto on = [this](Road notified) {
            return [this, notified](const Kr::StrongRef<Kr::Selection>&) { hear(notified, Kr::Event::Default); };
        };
        manager->selectionBeginNotification()->subscribe(this, on(Road::SelectionBegin));
        manager->selectionEndNotification()->subscribe(this, on(Road::SelectionEnd));
        manager->highlightBeginNotification()->subscribe(this, on(Road::HighlightBegin));
        manager->highlightEndNotification()->subscribe(this, on(Road::HighlightEnd));
    }
    ~Closer() override { Kv::SelectionEventSource::get().unsubscribe(this); }

    bool armed = false;
    bool acted = false;
    bool closed = false;
    /// What the manager told once the document had closed.
    int toldAfterwards = 0;

    void selectionSelected(Kv::SelectionEvent* event) override
    {
        heard(event->selectionManager(), event->timing(), Road::SelectedBefore, Road::SelectedAfter);
    }
    void selectionUnselected(Kv::SelectionEvent* event) override
    {
        heard(event->selectionManager(), event->timing(), Road::UnselectedBefore, Road::UnselectedAfter);
    }
    void selectionUnselectPermitted(Kv::SelectionPermittedQueryEvent* event) override
    {
        heard(event->selectionManager(), Kr::Event::Default, Road::UnselectPermitted, Road::UnselectPermitted);
    }
    void selectionHighlighted(Kv::SelectionEvent* event) override
    {
        heard(event->selectionManager(), event->timing(), Road::HighlightedBefore, Road::HighlightedAfter);
    }
    void selectionUnhighlighted(Kv::SelectionEvent* event) override
    {
        heard(event->selectionManager(), event->timing(), Road::UnhighlightedBefore, Road::UnhighlightedAfter);
    }
    void selectionSelectedSetChanged(Kv::SelectionSetEvent* event) override
    {
        heard(event->selectionManager(), event->timing(), Road::SetChangedBefore, Road::SetChangedAfter);
    }

private:
    void heard(const Kv::SelectionMgr* manager, Kr::Event::ETiming timing, Road before, Road after)
    {
        if (manager == m_manager)
            hear(timing == Kr::Event::After ? after : before, timing);
    }
    void hear(Road road, Kr::Event::ETiming)
    {
        if (closed) {
            ++toldAfterwards;
            return;
        }
        if (!armed || acted || road != m_road)
            return;
        acted = true;
        if (m_act == Act::PopSet) {
            m_manager->popSelectionSet();
            return;
        }
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(m_document));
        closed = true;
    }

    Road m_road;
    Act m_act;
    Kr::Document* m_document;
    Kv::SelectionMgr* m_manager;
};

/// Documents with sessions, as the library follows them; the fixture's own manager is not used.
class ListenersThatCloseTest : public SelectionTest {
protected:
    void play(const Case& one, Act act)
    {
        auto& documents = Kr::DocumentMgr::get();
        Kr::Document* closing = documents.createDocument(L"Closing");
        Kr::Asset* design = closing->createAsset(L"Design", "DesignAsset");
        Kv::AssetSession* session = Kv::SessionMgr::assetSession(design);
        ASSERT_NE(session, nullptr);
        Kv::SelectionMgr* selections = session->selectionManager();
        const Kr::StrongRef<Kr::Selection> face = pick(design->createEntity(Kr::EntityMetaType::find("Face")).get());
        Kr::SelectionSet* set = one.highlight ? selections->highlightSet() : selections->selectionSet();
        std::vector<Kv::AssetSession*> sessions;
        Kv::SessionMgr::assetSessions(sessions);
        const std::size_t open = sessions.size();

        Kr::SelectionSet* const base = selections->selectionSet();
        if (act == Act::PopSet && (one.change == Change::Add || one.change == Change::Remove)) {
            selections->pushSelectionSet();
            set = selections->selectionSet();
        }

        Closer closer(one.road, act, closing, selections);
        switch (one.change) {
        case Change::Add:
            closer.armed = true;
            set->add(face);
            break;
        case Change::Remove:
            set->add(face);
            closer.armed = true;
            set->remove(face);
            break;
        case Change::PopTop:
            selections->pushSelectionSet();
            selections->selectionSet()->add(face);
            closer.armed = true;
            selections->popSelectionSet();
            break;
        case Change::PopRestoring:
            set->add(face);
            selections->pushSelectionSet();
            closer.armed = true;
            selections->popSelectionSet();
            break;
        }
        EXPECT_TRUE(closer.acted) << "the road was reached";
        if (act == Act::PopSet) {
            const bool popping = one.change == Change::PopTop || one.change == Change::PopRestoring;
            EXPECT_EQ(selections->selectionSet(), popping ? nullptr : base) << "each pop took one set off";
            EXPECT_TRUE(documents.closeDocument(closing));
            return;
        }
        EXPECT_EQ(closer.toldAfterwards, 0) << "a manager whose session has gone tells nothing more";
        EXPECT_FALSE(documents.isValid(closing));
        sessions.clear();
        Kv::SessionMgr::assetSessions(sessions);
        EXPECT_EQ(sessions.size(), open - 1) << "the session went with its document";
    }
};

} // namespace

TEST_F(ListenersThatCloseTest, ASelectionManagerSurvivesEveryListenerThatClosesItsDocumentOrPopsItsSet)
{
    for (const Act act : {Act::CloseDocument, Act::PopSet})
        for (const Case& one : kCases) {
            // Popping a selection set leaves the highlight set alone.
            if (act == Act::PopSet && one.highlight)
                continue;
            SCOPED_TRACE(std::string(one.name) + (act == Act::PopSet ? " PopSet" : " CloseDocument"));
            play(one, act);
            if (HasFatalFailure())
                return;
        }
}
