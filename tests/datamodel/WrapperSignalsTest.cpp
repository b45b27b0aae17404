/*
 * Checks when the wrappers of kernel objects signal changes, by editing the objects and comparing
 * a log of the signals their wrappers emitted. The fixture builds two bodies and a sketch in their
 * containers, wraps them and starts the log. Most tests then edit inside runEdit, whose end
 * flushes the changes to the wrappers, and read the result with log.take, which also removes the
 * lines it returns. An empty runEdit flushes what an undo or redo left behind.
 */
#include "DataModelFixture.h"

#include "datamodel/BodySketchDMs.h"
#include "datamodel/ContainerDMs.h"
#include "datamodel/RenamableDMs.h"

#include <QPointer>

using namespace DataModelTest;
using Lines = std::vector<std::string>;

namespace {

class WrapperSignalsTest : public Fixture {
protected:
    WrapperSignalsTest()
    {
        bodies = make<Kr::BREP::Bodies>();
        first = make<Kr::BREP::Body>(bodies.get());
        second = make<Kr::BREP::Body>(bodies.get());
        first->rename(L"Plate");
        sketches = make<Kr::Geometry::Sketches>();
        sketch = make<Kr::Geometry::Sketch>(sketches.get());
        // Members first: a container looks its members' wrappers up.
        for (Kr::Entity* entity : {(Kr::Entity*)first.get(), (Kr::Entity*)second.get(), (Kr::Entity*)sketch.get()})
            wrap(entity);
        bodiesDM = wrap<Kv::BodiesDM>(bodies.get());
        sketchesDM = wrap<Kv::SketchesDM>(sketches.get());
        firstDM = manager()->dataModel(first.get());
        secondDM = manager()->dataModel(second.get());
        sketchDM = manager()->dataModel(sketch.get());
        // Watching starts after the setup, so the rename to "Plate" is not in the log. The
        // sketch's wrapper is not watched here: an empty log says nothing of it until a test
        // watches it.
        log.watch(firstDM, "first");
        log.watch(secondDM, "second");
        log.watch(bodiesDM, "bodies");
        log.watch(sketchesDM, "sketches");
    }

    Pw::ModelObjectList children(Kv::EntityDM* wrapper) const { return wrapper->childObjects(); }

    // These references keep the kernel objects usable after a command deletes them or an undo
    // takes them back, so tests can still pass them to the manager or ask isAlive.
    Kr::StrongRef<Kr::BREP::Bodies> bodies;
    Kr::StrongRef<Kr::BREP::Body> first, second, third;
    Kr::StrongRef<Kr::Geometry::Sketches> sketches;
    Kr::StrongRef<Kr::Geometry::Sketch> sketch;
    // Plain pointers that own nothing: sketchDM dangles once the deferred deletion of a removed
    // sketch's wrapper has run.
    Kv::EntityDM *bodiesDM = nullptr, *sketchesDM = nullptr, *firstDM = nullptr, *secondDM = nullptr,
                 *sketchDM = nullptr;
};

TEST_F(WrapperSignalsTest, ACommandThatRenamesHidesAddsAndDeletesIsAnnouncedWhenItEndsAndAgainWhenUndone)
{
    ASSERT_NE(bodiesDM, nullptr);
    EXPECT_EQ(children(bodiesDM), (Pw::ModelObjectList{firstDM, secondDM}));
    EXPECT_EQ(children(sketchesDM), (Pw::ModelObjectList{sketchDM}));
    Kv::EntityDM* thirdDM = nullptr;

    runEdit([&] {
        first->rename(L"Base plate");
        second->visible(false);
        third = make<Kr::BREP::Body>(bodies.get());
        thirdDM = wrap(third.get());
        asset()->deleteEntity(sketch.get());
        // Nothing is announced before the command has ended.
        EXPECT_TRUE(log.empty());
    });

    // The body has no rename text of its own yet, so that text follows the user name and one
    // rename gives two lines.
    EXPECT_EQ(log.take("first"),
              (Lines{"Kv::BodyDM.userNameChanged=Base plate", "Kv::BodyDM.renameTextChanged=Base plate"}));
    EXPECT_EQ(log.take("second"), (Lines{"Kv::EntityDM.isVisibleChanged=false", "Kv::BodyDM.isVisibleChanged=false"}));
    // The containers' wrappers are watched too, and log nothing although a body was added and a
    // sketch deleted.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(children(bodiesDM), (Pw::ModelObjectList{firstDM, secondDM, thirdDM}));
    EXPECT_EQ(manager()->dataModel(sketch.get()), nullptr);
    // The manager has already dropped this wrapper, but the object lives until deleteLaterNow runs
    // the deferred deletions. The QPointer must be taken before that call to see it go.
    QPointer<Kv::EntityDM> deleted(sketchDM);
    deleteLaterNow();
    EXPECT_TRUE(deleted.isNull());
    EXPECT_TRUE(children(sketchesDM).isEmpty());
    EXPECT_EQ(firstDM->property("userName").toString(), QStringLiteral("Base plate"));
    EXPECT_FALSE(secondDM->property("isVisible").toBool());

    ASSERT_TRUE(design()->transactionMgr()->undo());
    EXPECT_EQ(manager()->dataModel(third.get()), nullptr) << "the undone body left its manager at once";
    // The undo ran outside a command, so an empty one is needed to flush the restored name and
    // visibility.
    runEdit({});

    EXPECT_EQ(log.take("first"), (Lines{"Kv::BodyDM.userNameChanged=Plate", "Kv::BodyDM.renameTextChanged=Plate"}));
    EXPECT_EQ(log.take("second"), (Lines{"Kv::EntityDM.isVisibleChanged=true", "Kv::BodyDM.isVisibleChanged=true"}));
    EXPECT_TRUE(log.empty());
    deleteLaterNow();
    EXPECT_EQ(children(bodiesDM), (Pw::ModelObjectList{firstDM, secondDM}));
    // The sketch is back, but nobody has made it a wrapper again.
    EXPECT_TRUE(sketch->isAlive());
    EXPECT_TRUE(children(sketchesDM).isEmpty());
}

TEST_F(WrapperSignalsTest, ARenamedNamedViewShowsItsNewNameOnceTheCommandEnds)
{
    auto views = make<Kr::NameView::NamedViews>();
    auto view = make<Kr::NameView::NamedView>(views.get());
    view->name(L"Front");
    Kv::EntityDM* viewDM = wrap(view.get());
    ASSERT_NE(viewDM, nullptr);
    EXPECT_EQ(viewDM->property("name").toString(), QStringLiteral("Front"));
    log.watch(viewDM, "view");

    runEdit([&] { view->name(L"Front, closer"); });

    EXPECT_EQ(log.take("view"), (Lines{"Kv::NamedViewDM.nameChanged=Front, closer"}));
    EXPECT_EQ(viewDM->property("name").toString(), QStringLiteral("Front, closer"));
}

TEST_F(WrapperSignalsTest, AFlushWithNothingChangedSignalsNothingAndOnlyDirtyManagersAreVisited)
{
    runEdit([&] { first->rename(L"Plate 2"); });
    log.take("first");
    // The body stays marked dirty, so it is read again at the next flush, but emits nothing.
    EXPECT_TRUE(firstDM->isDirty());
    runEdit([&] { second->selectable(false); });
    EXPECT_TRUE(log.take("first").empty());
    EXPECT_EQ(log.take("second"), (Lines{"Kv::BodyDM.isSelectableChanged=false"}));
    runEdit({});
    EXPECT_TRUE(log.empty());
}

TEST_F(WrapperSignalsTest, ASlotMayDeleteWrappersOrCloseTheSessionDuringTheFlush)
{
    QPointer<Kv::EntityDM> victim(secondDM);
    // The cast is needed because firstDM is held as its base type, while the signal belongs to
    // Kv::BodyDM.
    QObject::connect(static_cast<Kv::BodyDM*>(firstDM), &Kv::BodyDM::userNameChanged, [&] {
        delete victim.data();
        host().closeDocument(design());
    });
    // Both bodies are renamed, so the wrapper the slot deletes also has a change due in the same
    // flush.
    first->rename(L"Gone");
    second->rename(L"Gone too");
    // Flushed directly: a command manager does not survive its own session closing under it.
    Kv::EntityManager::notifyAllDirtyEntities();
    EXPECT_TRUE(victim.isNull());
    EXPECT_EQ(firstDM->manager(), nullptr) << "the closed session's manager detached its wrappers";
}

TEST_F(WrapperSignalsTest, ChangesUnderUndoAndRedoAreFollowedAsTheyHappen)
{
    runEdit([&] { sketch->fullyConstrained(true); });
    ASSERT_TRUE(design()->transactionMgr()->undo());
    ASSERT_TRUE(design()->transactionMgr()->redo());
    // The edit has already been flushed, so its signal is not logged. The value went from true
    // back by undo and to true again by redo, which leaves the next flush no difference to
    // announce.
    log.watch(sketchDM, "sketch");
    runEdit({});
    EXPECT_TRUE(log.take("sketch").empty()) << "redo put the value back as it was";
    EXPECT_TRUE(sketchDM->property("isFullyConstrained").toBool());
}

TEST_F(WrapperSignalsTest, ARenameTextOfItsOwnIsAnnouncedApartFromTheUserName)
{
    log.watch(sketchDM, "sketch");
    runEdit([&] {
        first->rename(L"Plate (1)");
        first->renameText(L"Plate");
        sketch->renameText(L"Profile");
    });
    // The rename text was "Plate", following the old name, and is now "Plate" in its own right.
    // Its value did not change, so only the user name is announced.
    EXPECT_EQ(log.take("first"), (Lines{"Kv::BodyDM.userNameChanged=Plate (1)"}))
        << "the editor still starts from the text the user gave";
    EXPECT_EQ(log.take("sketch"), (Lines{"Kv::SketchDM.renameTextChanged=Profile"}));

    runEdit([&] { first->renameText(L"Base"); });
    EXPECT_EQ(log.take("first"), (Lines{"Kv::BodyDM.renameTextChanged=Base"}));
    EXPECT_EQ(firstDM->property("userName").toString(), QStringLiteral("Plate (1)"));
    EXPECT_EQ(firstDM->property("renameText").toString(), QStringLiteral("Base"));
    EXPECT_TRUE(log.empty());
}

TEST_F(WrapperSignalsTest, WhatASlotChangesInTheRenameStateIsHeardInTheSamePass)
{
    // A browser that locks an item as soon as it is renamed.
    QObject::connect(static_cast<Kv::BodyDM*>(firstDM), &Kv::BodyDM::userNameChanged,
                     [&] { first->renameLocked(true); });
    runEdit([&] { first->rename(L"Locked plate"); });
    // The slot locks the body while userNameChanged is being emitted, and canRename is announced
    // after it in the same flush. Were it left for the next flush, the last line would be missing
    // here.
    EXPECT_EQ(log.take("first"),
              (Lines{"Kv::BodyDM.userNameChanged=Locked plate", "Kv::BodyDM.renameTextChanged=Locked plate",
                     "Kv::BodyDM.canRenameChanged=false"}));
}

} // namespace
