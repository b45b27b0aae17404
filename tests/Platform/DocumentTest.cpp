#include "ModelFixture.h"

#include "Foundation/Text/Strings.h"
#include "Model/Design/DesignTypes.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/DocumentServices.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Transactions/RequestEvents.h"
#include "Services/EntityEvents.h"

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST_F(ModelTest, ValidityIsAnsweredForDeadPointersWithoutTouchingThem)
{
    auto* other = Kr::DocumentMgr::get().createDocument(L"Lid");
    const Kr::Asset* otherAsset = other->createAsset(L"Lid Design", "DesignAsset");
    EXPECT_TRUE(Kr::DocumentMgr::get().isValid(other));
    EXPECT_TRUE(Kr::AssetUtil::isValidAsset(otherAsset, true));

    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(other));
    EXPECT_FALSE(Kr::AssetUtil::isValidAsset(otherAsset));
    EXPECT_FALSE(Kr::DocumentMgr::get().closeDocument(other));
    EXPECT_FALSE(Kr::AssetUtil::isValidAsset(nullptr));
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 1u);
}

// A record of a document that closed is not taken for one opened later, wherever it is made.
TEST_F(ModelTest, APassiveReferenceToADocumentReadsNullOnceTheDocumentIsGone)
{
    Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
    const Kr::PassiveRef<const Kr::Document> reference(lid);
    const Kr::PassiveRef<const Kr::Document> again(lid);
    EXPECT_EQ(reference.get(), lid);
    EXPECT_EQ(reference, again);

    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(lid));
    EXPECT_EQ(reference.get(), nullptr);
    EXPECT_EQ(again.get(), nullptr);
}

/// Hears the news of every asset and document from when it is made until it is destroyed.
struct AssetAndDocumentSite : Kr::AssetEventSite, Kr::DocumentEventSite {
    AssetAndDocumentSite()
    {
        Kr::AssetEventSource::get().subscribe(static_cast<Kr::AssetEventSite*>(this), {}, true);
        Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this), {}, true);
    }
    ~AssetAndDocumentSite() override
    {
        Kr::AssetEventSource::get().unsubscribe(static_cast<Kr::AssetEventSite*>(this), {});
        Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this), {});
    }
};

TEST_F(ModelTest, AListenerThatClosesAClosingDocumentAgainLeavesTheCloseToTheFirst)
{
    /// Closes the document again when told of its closing in one phase.
    struct Recloser : AssetAndDocumentSite {
        enum Phase { DocumentBefore, AssetBefore, AssetAfter };
        Phase phase = DocumentBefore;
        Kr::Document* closing = nullptr;
        int refused = 0;
        void assetClosing(Kr::AssetEvent* event) override
        {
            const Phase now = event->timing() == Kr::Event::Before ? AssetBefore : AssetAfter;
            if (now == phase && event->asset()->document() == closing)
                reclose();
        }
        void documentClosing(Kr::DocumentClosingEvent* event) override
        {
            if (phase == DocumentBefore && event->timing() == Kr::Event::Before && event->document() == closing)
                reclose();
        }
        void reclose() { refused += !Kr::DocumentMgr::get().closeDocument(closing); }
    } recloser;
    for (const auto phase : {Recloser::DocumentBefore, Recloser::AssetBefore, Recloser::AssetAfter}) {
        SCOPED_TRACE(phase);
        auto* other = Kr::DocumentMgr::get().createDocument(L"Lid");
        other->createAsset(L"Lid Design", "DesignAsset");
        recloser.phase = phase;
        recloser.closing = other;
        recloser.refused = 0;

        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
        EXPECT_EQ(recloser.refused, 1);
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(other));
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 1u);
        recloser.closing = nullptr;
    }
}

// A listener of a document's close throws as it is told that the document will close, that its
// asset will close or closed, that the document closed or that it is gone. Nothing refuses the close
// by throwing: the document goes, every other listener hears each news of it, one that refuses the
// close is asked too, and the throw goes on to the caller, once the document went.
TEST_F(ModelTest, AListenerThatThrowsAsADocumentClosesKeepsNoOtherFromHearingIt)
{
    /// Hears the news of a document's close, in order; the thrower throws out of the news it is given.
    struct Hears : AssetAndDocumentSite {
        std::string throwsAt;
        std::vector<std::string> heard;
        bool vetoes = false;
        void assetClosing(Kr::AssetEvent* event) override
        {
            hear(event->timing() == Kr::Event::Before ? "asset closing" : "asset closed");
        }
        void documentClosing(Kr::DocumentClosingEvent* event) override
        {
            const bool asked = event->timing() == Kr::Event::Before;
            if (asked && vetoes)
                event->veto(true);
            hear(asked ? "closing" : "closed");
        }
        void documentClosed(Kr::DocumentEvent*) override { hear("gone"); }
        void hear(const std::string& news)
        {
            heard.push_back(news);
            if (news == throwsAt)
                throw std::runtime_error(news);
        }
    };
    const std::vector<std::string> news{"closing", "asset closing", "asset closed", "closed", "gone"};
    for (const std::string& at : news)
        for (const bool vetoed : {false, true}) {
            if (vetoed && at != "closing")
                continue;
            SCOPED_TRACE(at + (vetoed ? ", another refusing the close" : ""));
            Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
            lid->createAsset(L"Lid Design", "DesignAsset");
            Hears thrower, other;
            thrower.throwsAt = at;
            other.vetoes = vetoed;

            std::string said;
            bool closed = false;
            try {
                closed = Kr::DocumentMgr::get().closeDocument(lid);
            } catch (const std::runtime_error& thrown) {
                said = thrown.what();
            }
            EXPECT_EQ(said, at) << "the throw did not go on";
            EXPECT_FALSE(closed);
            if (vetoed) {
                EXPECT_TRUE(Kr::DocumentMgr::get().isValid(lid)) << "the refusal was not heard";
                EXPECT_EQ(other.heard, std::vector<std::string>{"closing"});
                thrower.throwsAt.clear();
                other.vetoes = false;
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(lid));
            } else {
                EXPECT_FALSE(Kr::DocumentMgr::get().isValid(lid));
                EXPECT_EQ(other.heard, news) << "a listener was not told";
                EXPECT_EQ(thrower.heard, news);
            }
        }
}

// A listener throws as it is told that a document or a design was made, or that a document joined
// the requests under way. Every other listener hears of it all the same, and may reach it: it stays
// open, and the throw goes on to the caller once all were told.
TEST_F(ModelTest, AListenerThatThrowsAsADocumentOrADesignIsMadeKeepsNoOtherFromHearingIt)
{
    /// Hears of documents and designs made and of documents joined; the thrower throws out of each.
    struct Hears : Kr::AssetEventSite, Kr::DocumentEventSite, Kr::RequestEventSite {
        bool throws = false;
        std::vector<Kr::Document*> documents;
        std::vector<Kr::Asset*> assets;
        Hears()
        {
            Kr::AssetEventSource::get().subscribe(static_cast<Kr::AssetEventSite*>(this), {}, true);
            Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this), {}, true);
            Kr::RequestEventSource::get().subscribe(static_cast<Kr::RequestEventSite*>(this), {}, true);
        }
        ~Hears() override
        {
            Kr::AssetEventSource::get().unsubscribe(static_cast<Kr::AssetEventSite*>(this), {});
            Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this), {});
            Kr::RequestEventSource::get().unsubscribe(static_cast<Kr::RequestEventSite*>(this), {});
        }
        void documentCreated(Kr::DocumentEvent* event) override
        {
            documents.push_back(event->document());
            heard();
        }
        void assetCreated(Kr::AssetEvent* event) override
        {
            assets.push_back(event->asset());
            heard();
        }
        void newDocumentAdded(Kr::DocumentEvent* event) override
        {
            documents.push_back(event->document());
            heard();
        }
        void heard() const
        {
            if (throws)
                throw std::runtime_error("Heard");
        }
    };
    Hears thrower, other;
    thrower.throws = true;

    EXPECT_THROW(Kr::DocumentMgr::get().createDocument(L"Lid"), std::runtime_error);
    ASSERT_EQ(thrower.documents.size(), 1u);
    Kr::Document* lid = thrower.documents.front();
    EXPECT_TRUE(Kr::DocumentMgr::get().isValid(lid));
    EXPECT_EQ(other.documents, thrower.documents) << "a listener was not told of the document";

    EXPECT_THROW(lid->createAsset(L"Lid Design", "DesignAsset"), std::runtime_error);
    ASSERT_EQ(thrower.assets.size(), 1u);
    EXPECT_TRUE(Kr::AssetUtil::isValidAsset(thrower.assets.front(), true));
    EXPECT_EQ(other.assets, thrower.assets) << "a listener was not told of the design";

    Kr::DocumentEvent joined(lid);
    EXPECT_THROW(Kr::RequestEventSource::get().fireNewDocumentAdded(&joined), std::runtime_error);
    EXPECT_EQ(thrower.documents, (std::vector<Kr::Document*>{lid, lid}));
    EXPECT_EQ(other.documents, thrower.documents) << "a listener was not told of the joining";
}

TEST_F(ModelTest, ADocumentClosedWhileItsCreationIsAnnouncedIsDeletedOnceEveryoneWasTold)
{
    /// The first closes the new document; the second, told after it, reads what it was told of.
    struct Listener : Kr::DocumentEventSite {
        bool closes = false;
        std::vector<std::wstring> heard;
        explicit Listener(bool closing)
            : closes(closing)
        {
            Kr::DocumentEventSource::get().subscribe(this, {}, true);
        }
        ~Listener() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
        void documentCreated(Kr::DocumentEvent* event) override
        {
            heard.push_back(event->document()->documentName());
            if (closes) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(event->document()));
            }
        }
    };
    const Listener closer(true);
    const Listener later(false);

    EXPECT_EQ(Kr::DocumentMgr::get().createDocument(L"Lid"), nullptr) << "the new document did not stay open";
    EXPECT_EQ(later.heard, std::vector<std::wstring>{L"Lid"});
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 1u);
}

// The same for a design made in a document: a listener told of it closes the document, and the
// listener told after it reads the design it was told of.
TEST_F(ModelTest, ADocumentClosedWhileAnAssetsCreationIsAnnouncedIsDeletedOnceEveryoneWasTold)
{
    /// The first closes the document of the new design; the second, told after it, reads the design.
    struct Listener : Kr::AssetEventSite {
        bool closes = false;
        std::vector<std::wstring> heard;
        explicit Listener(bool closing)
            : closes(closing)
        {
            Kr::AssetEventSource::get().subscribe(this, {}, true);
        }
        ~Listener() override { Kr::AssetEventSource::get().unsubscribe(this, {}); }
        void assetCreated(Kr::AssetEvent* event) override
        {
            heard.push_back(event->asset()->name());
            if (closes) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(event->asset()->document()));
            }
        }
    };
    Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
    const Listener closer(true);
    const Listener later(false);

    EXPECT_EQ(lid->createAsset(L"Lid Design", "DesignAsset"), nullptr) << "the closed document handed back its design";
    EXPECT_EQ(later.heard, std::vector<std::wstring>{L"Lid Design"});
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(lid));
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 1u);
}

// Closing every document is one pass over those open as it begins: a listener that closes one of
// them and opens others on the way, also in the place of the one it closed, where the memory is
// handed out again, leaves those it opened open.
TEST_F(ModelTest, DocumentsOpenedWhileAllCloseStayOpenAlsoInThePlaceOfOneClosedOnTheWay)
{
    constexpr int opening = 8;
    /// Told that one document closed, closes another and opens others.
    struct Opener final : Kr::DocumentEventSite {
        Kr::Document* told = nullptr;
        Kr::Document* closes = nullptr;
        std::vector<Kr::Document*> opened;
        Opener() { Kr::DocumentEventSource::get().subscribe(this, {}, true); }
        ~Opener() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
        void documentClosed(Kr::DocumentEvent* event) override
        {
            if (event->document() != told || !opened.empty())
                return;
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(closes));
            for (int count = 0; count < opening; ++count)
                opened.push_back(Kr::DocumentMgr::get().createDocument(L"Fresh"));
        }
    } opener;
    opener.closes = Kr::DocumentMgr::get().createDocument(L"Lid");
    opener.told = Kr::DocumentMgr::get().createDocument(L"Screw");

    Kr::DocumentMgr::get().closeAll();
    ASSERT_EQ(opener.opened.size(), std::size_t(opening)) << "the last opened closes first";
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), std::size_t(opening));
    for (Kr::Document* document : opener.opened)
        EXPECT_TRUE(Kr::DocumentMgr::get().isValid(document));
}

TEST_F(ModelTest, AnEntityHeldPastItsDocumentNoLongerReachesIt)
{
    Kr::StrongRef<Kr::Entity> body(makeBody(1.0));
    // Previews make many entities that die with their aborted steps; the held one is still reached.
    for (int preview = 0; preview < 300; ++preview) {
        transactions->start(L"Preview", "PreviewCommand");
        asset->createEntity(faceType(), body.get());
        transactions->abort();
    }
    Kr::DocumentMgr::get().closeAll();
    EXPECT_FALSE(body->isAlive());
    EXPECT_EQ(body->asset(), nullptr);
}

TEST_F(ModelTest, TheFirstEntityOfATypeIsTheLiveOneWithTheLowestId)
{
    Kr::Entity* first = makeBody(1.0);
    Kr::Entity* face = asset->createEntity(faceType(), first).get();
    Kr::Entity* second = makeBody(2.0);
    EXPECT_EQ(asset->firstEntity(bodyType()), first);
    EXPECT_EQ(asset->firstEntity(faceType()), face);
    EXPECT_EQ(asset->firstEntity(nullptr), nullptr);

    transactions->start(L"Delete", "DeleteCommand");
    ASSERT_TRUE(asset->deleteEntity(first));
    transactions->commit();
    EXPECT_EQ(asset->firstEntity(bodyType()), second);
    EXPECT_EQ(asset->firstEntity(faceType()), nullptr) << "the face went with its body";
    EXPECT_EQ(asset->entities(), std::vector<Kr::Entity*>{second});

    ASSERT_TRUE(transactions->undo());
    EXPECT_EQ(asset->firstEntity(bodyType()), first);
    EXPECT_EQ(asset->firstEntity(faceType()), face);
}

TEST_F(ModelTest, LocksCountAndSurviveAClosedDocument)
{
    auto* other = Kr::DocumentMgr::get().createDocument(L"Lid");
    {
        Kr::DocumentLocker outer(L"outer", {document, other});
        {
            Kr::DocumentLocker inner(L"inner", {document});
            EXPECT_EQ(document->lockReasons(), (std::vector<std::wstring>{L"outer", L"inner"}));
        }
        EXPECT_EQ(document->lockReasons(), std::vector<std::wstring>{L"outer"});
        EXPECT_TRUE(other->isLocked());
        Kr::DocumentMgr::get().closeDocument(other);
    }
    EXPECT_FALSE(document->isLocked());
}

TEST_F(ModelTest, ReferencedDocumentsAreFoundThroughEveryLevel)
{
    auto* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
    auto* screw = Kr::DocumentMgr::get().createDocument(L"Screw");
    auto* lidAsset = lid->createAsset(L"Lid Design", "DesignAsset");
    auto* screwAsset = screw->createAsset(L"Screw Design", "DesignAsset");
    asset->addReferencedAsset(lidAsset);
    lidAsset->addReferencedAsset(screwAsset);
    screwAsset->addReferencedAsset(asset);

    auto& dependencies = Kr::AssetDependencyMgr::get();
    EXPECT_EQ(dependencies.refdDocuments(document), std::set<Kr::Document*>{lid});
    EXPECT_EQ(dependencies.refdDocumentsAll(document), (std::set<Kr::Document*>{lid, screw}));

    std::vector<Kr::Asset*> assets;
    asset->refdAssets(assets, false, true);
    EXPECT_EQ(assets, (std::vector<Kr::Asset*>{lidAsset, screwAsset}));

    Kr::DocumentMgr::get().closeDocument(screw);
    EXPECT_EQ(dependencies.refdDocumentsAll(document), std::set<Kr::Document*>{lid});
}

TEST_F(ModelTest, AutoSaveAndEditInPlaceKeepReadableState)
{
    auto& autoSave = Kr::AutoSaveController::get();
    autoSave.disable(document, true);
    autoSave.disable(document);
    EXPECT_FALSE(autoSave.isEnabled(document));
    EXPECT_EQ(autoSave.disableCount(document), 2);
    autoSave.enable(document);
    autoSave.enable(document);
    autoSave.enable(document);
    EXPECT_TRUE(autoSave.isEnabled(document));

    auto* part = document->createAsset(L"Part", "DesignAsset");
    auto& eip = Kr::EIPMgr::get();
    EXPECT_EQ(eip.contextAsset(part), nullptr);
    eip.beginEditInPlace(part, asset, true);
    EXPECT_TRUE(eip.isEditInPlaceSessionActive());
    EXPECT_EQ(eip.contextAsset(part), asset);
    EXPECT_EQ(eip.contextAsset(asset), nullptr);
    EXPECT_TRUE(eip.associativeEIPEdit());
    eip.endEditInPlace();
    EXPECT_EQ(eip.editingAsset(), nullptr);
}

TEST_F(ModelTest, AssetsAreFoundByTypeAndReadOnlyDocumentsCannotBeMarkedDirty)
{
    auto* sketch = document->createAsset(L"Sketch", "SketchAsset");
    auto* second = document->createAsset(L"Second", "DesignAsset");
    EXPECT_EQ(document->findAssets("DesignAsset"), (std::vector<Kr::Asset*>{asset, second}));
    EXPECT_EQ(document->findAssets("DesignAsset", false), std::vector<Kr::Asset*>{asset});
    EXPECT_EQ(document->findAsset(L"Sketch"), sketch);
    EXPECT_TRUE(asset->canMarkDirty());
    document->readOnly(true);
    EXPECT_FALSE(asset->canMarkDirty());
}

TEST_F(ModelTest, TheListingNamesEachEntityByThePathThatPicksIt)
{
    Kr::Entity* body = makeBody(1.0);
    Kr::Entity* face = asset->createEntity(faceType(), body).get();
    Kr::Entity* edge = asset->createEntity(Kr::EntityMetaType::find("Edge"), face).get();
    std::istringstream listing(design().toString());
    std::vector<Kr::Object*> named;
    for (std::string line; std::getline(listing, line);)
        named.push_back(
            Kr::OnkMgr::get().stringToObjectPath(Kr::fromUtf8(line.substr(0, line.find(" parent "))), document).leaf());
    EXPECT_EQ(named, (std::vector<Kr::Object*>{body, face, edge})) << design().toString();
}

// The listing of a large design writes each entity's line from the entity: it is the line its
// snapshot gives, down to the path of a nested entity and every kind of value.
TEST_F(ModelTest, AnEntitysLineIsItsLineInTheSnapshot)
{
    Kr::Entity* body = makeBody(0.1 + 0.2);
    Kr::Entity* face = asset->createEntity(faceType(), body).get();
    face->setValue("name", std::wstring(L"Top \"lid\"\n"));
    face->setValue("planar", true);
    Kr::Entity* edge = asset->createEntity(Kr::EntityMetaType::find("Edge"), face).get();
    edge->setValue("count", 12);
    const Kr::DesignSnapshot snapshot = design();
    const std::vector<Kr::Entity*> entities = asset->entities();
    ASSERT_EQ(entities.size(), 3u);
    ASSERT_EQ(snapshot.items.size(), entities.size());
    for (std::size_t i = 0; i < entities.size(); ++i) {
        std::string written = "> ";
        Kr::DesignSnapshot::appendLine(written, *asset, *entities[i]);
        EXPECT_EQ(written, "> " + snapshot.line(i));
    }
    EXPECT_NE(snapshot.line(2).find("/Body:"), std::string::npos) << snapshot.line(2);
}

TEST_F(ModelTest, ANumberSetWholeReadsAsThatNumber)
{
    auto* body = dynamic_cast<Kr::Design::DesignEntity*>(asset->createEntity(Kr::BREP::Body::s_metaType()).get());
    ASSERT_NE(body, nullptr);
    body->setValue("thickness", 5);
    EXPECT_EQ(body->real("thickness", 0.0), 5.0);
    body->setValue("thickness", 2.5);
    EXPECT_EQ(body->real("thickness", 0.0), 2.5);
    body->setValue("thickness", std::wstring(L"thick"));
    EXPECT_EQ(body->real("thickness", -1.0), -1.0) << "a text is no number";
}

// The listing is one line an entity whatever its texts hold, and every number in it reads back as
// the double it was.
TEST(DesignSnapshotTest, EachEntityIsOneLineWithItsTextsEscapedAndItsNumbersExact)
{
    const std::wstring forged = L"Vent\n  Design/Plate:7 parent 0 name=\"Fake\" thickness=99";
    Kr::DesignSnapshot design;
    design.items.push_back({L"Design", 1, "Plate", 0, {{"name", std::wstring(L"Base")}, {"thickness", 5.0}}});
    design.items.push_back({L"Design", 2, "Hole", 1, {{"diameter", 1.0000004}, {"name", forged}}});
    design.items.push_back(
        {L"Odd/Asset\n", 3, "Hole", 0, {{"depth", 0.1 + 0.2}, {"name", std::wstring(L"C:\\bore\t\x7f")}}});
    design.items.push_back({L"Design", 4, "Extrusion", 1, {{"distance", 1.25}, {"far", 1e20}, {"tiny", 5e-324}}});

    const std::string listing = design.toString();
    EXPECT_EQ(listing, "Design/Plate:1 parent 0 name=\"Base\" thickness=5\n"
                       "Design/Plate:1/Hole:2 parent 1 diameter=1.0000004 "
                       "name=\"Vent\\u{A}  Design/Plate:7 parent 0 name=\\\"Fake\\\" thickness=99\"\n"
                       "Odd%2FAsset%0A/Hole:3 parent 0 depth=0.30000000000000004 name=\"C:\\\\bore\\u{9}\\u{7F}\"\n"
                       "Design/Plate:1/Extrusion:4 parent 1 distance=1.25 far=1e+20 tiny=5e-324\n");

    // What a quoted text holds reads back as the text, through the reader of quoted parameters.
    const auto line = listing.substr(listing.find("Design/Plate:1/Hole:2"));
    const auto quoted = line.substr(line.find("name=") + 5, line.find('\n') - line.find("name=") - 5);
    EXPECT_EQ(Kr::Strings::unquote(Kr::fromUtf8(quoted)), forged);
}

// An observer of the entities that a document takes with it as it goes may record the document
// then, on every road that closes it; such a record reads null once the document is gone, as one
// taken before the close does.
TEST_F(ModelTest, ADocumentRecordedAsItsEntitiesGoReadsNullOnceItIsGone)
{
    struct Recorder final : Kr::EntityEventSite {
        Recorder() { Kr::EntityEventSource::get().subscribe(this); }
        ~Recorder() override { Kr::EntityEventSource::get().unsubscribe(this); }
        void entityRemoved(Kr::EntityEvent* event) override
        {
            const Kr::Asset* owner = event->entity()->asset();
            if (owner && owner->document())
                records.emplace_back(owner->document());
        }
        std::vector<Kr::PassiveRef<const Kr::Document>> records;
    };
    const std::vector<std::pair<const char*, std::function<void(Kr::Document*)>>> roads{
        {"close", [](Kr::Document* lid) { Kr::DocumentMgr::get().closeDocument(lid); }},
        {"close all", [](Kr::Document*) { Kr::DocumentMgr::get().closeAll(); }},
    };
    for (const auto& [road, close] : roads) {
        SCOPED_TRACE(road);
        Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
        lid->createAsset(L"Lid Design", "DesignAsset")->createEntity(bodyType());
        Recorder recorder;
        close(lid);
        ASSERT_FALSE(recorder.records.empty()) << "the observer was told as the document went";
        for (const auto& record : recorder.records)
            EXPECT_FALSE(record.isValid());
    }
}

// A lock outlives the document it locked, which closes; documents opened afterwards, one of which
// the allocator may make at the closed one's address, are locked for the same reason. Letting the
// first lock go leaves each of them locked. Only an allocator that hands that address back (the
// optimised build's does, the sanitised build's never does) lets this find a fault.
TEST_F(ModelTest, ALockOfAClosedDocumentLeavesTheLocksOfDocumentsOpenedAfterIt)
{
    constexpr int kOpened = 32;
    auto& documents = Kr::DocumentMgr::get();
    std::optional<Kr::DocumentLocker> first(std::in_place, L"Commit",
                                            std::set<Kr::Document*>{documents.createDocument(L"Lid")});
    ASSERT_TRUE(documents.closeDocument(*first->documents().begin()));

    std::vector<Kr::Document*> opened;
    std::deque<Kr::DocumentLocker> locks;
    for (int count = 0; count < kOpened; ++count) {
        opened.push_back(documents.createDocument(L"Fresh"));
        locks.emplace_back(L"Commit", std::set<Kr::Document*>{opened.back()});
    }
    first.reset();
    for (const Kr::Document* document : opened)
        EXPECT_TRUE(document->isLocked()) << "the closed document's lock took a newcomer's away";
}

// An entity observer, or a listener of the entity events, throws as a document that is closed, or
// closed while it is kept, takes the entity with it: nothing refuses that, and nobody is left to hear
// the throw. The document goes, every other observer and listener hears each entity go, and the throw
// goes no further.
TEST_F(ModelTest, AThrowAsADocumentTakesItsEntitiesWithItGoesNoFurther)
{
    /// Hears the entities leave; the thrower among them throws each time.
    struct Hears final : Kr::IEntityObserver, Kr::EntityEventSite {
        explicit Hears(bool throws)
            : throwing(throws)
        {
            Kr::EntityEventSource::get().subscribe(this);
        }
        ~Hears() override { Kr::EntityEventSource::get().unsubscribe(this); }
        void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact) override
        {
            ++deletions;
            hear();
        }
        void entityRemoved(Kr::EntityEvent*) override
        {
            ++removals;
            hear();
        }
        void hear() const
        {
            if (throwing)
                throw std::runtime_error("Refused");
        }
        bool throwing;
        int deletions = 0;
        int removals = 0;
    };
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "closed while kept" : "closed");
        Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
        Kr::Asset* design = lid->createAsset(L"Lid Design", "DesignAsset");
        Kr::StrongRef<Kr::Entity> body = design->createEntity(bodyType());
        Kr::StrongRef<Kr::Entity> face = design->createEntity(faceType(), body.get());
        Hears thrower(true), other(false);
        for (Kr::Entity* entity : {body.get(), face.get()}) {
            entity->subscribe(&thrower);
            entity->subscribe(&other);
        }

        {
            std::optional<Kr::KeptDocument> keep;
            if (kept)
                keep.emplace(lid);
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(lid));
        }
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(lid));
        EXPECT_FALSE(body->isAlive());
        EXPECT_FALSE(face->isAlive());
        EXPECT_EQ(other.deletions, 2) << "an observer was not told";
        EXPECT_EQ(other.removals, 2) << "a listener was not told";
        EXPECT_EQ(thrower.deletions, 2);
    }
}

// An observer of the entities that a document takes with it as it goes keeps the document for a
// stretch of work, as a replay or a command's begin does. The keep finds the document closed and
// keeps nothing: it does not delete, a second time, the document whose deletion told it.
TEST_F(ModelTest, AKeepTakenAsADocumentGoesFindsItClosedAndLeavesItsDeletionAlone)
{
    struct Keeper final : Kr::EntityEventSite {
        Keeper() { Kr::EntityEventSource::get().subscribe(this); }
        ~Keeper() override { Kr::EntityEventSource::get().unsubscribe(this); }
        void entityRemoved(Kr::EntityEvent* event) override
        {
            const Kr::Asset* owner = event->entity()->asset();
            if (!owner || !owner->document())
                return;
            const Kr::KeptDocument keep(owner->document());
            ++kept;
            if (keep.open())
                ++foundOpen;
        }
        int kept = 0;
        int foundOpen = 0;
    };
    const std::vector<std::pair<const char*, std::function<void(Kr::Document*)>>> roads{
        {"close", [](Kr::Document* lid) { Kr::DocumentMgr::get().closeDocument(lid); }},
        {"close all", [](Kr::Document*) { Kr::DocumentMgr::get().closeAll(); }},
        {"close while kept",
         [](Kr::Document* lid) {
             const Kr::KeptDocument outer(lid);
             Kr::DocumentMgr::get().closeDocument(lid);
         }},
    };
    for (const auto& [road, close] : roads) {
        SCOPED_TRACE(road);
        Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
        lid->createAsset(L"Lid Design", "DesignAsset")->createEntity(bodyType());
        Keeper keeper;
        close(lid);
        EXPECT_GT(keeper.kept, 0) << "the observer was told as the document went";
        EXPECT_EQ(keeper.foundOpen, 0) << "a document being deleted was kept as open";
    }
}

// An observer of the entities that a document takes with it as it goes asks whether the document
// has unsaved changes, as any observer may. It is answered what the document had as its deletion
// began, without the transactions, which went first; a save marked then leaves it clean.
TEST_F(ModelTest, ADocumentBeingDeletedAnswersWhetherItIsDirtyAsItWasWhenItsDeletionBegan)
{
    struct Asker final : Kr::EntityEventSite {
        Asker() { Kr::EntityEventSource::get().subscribe(this); }
        ~Asker() override { Kr::EntityEventSource::get().unsubscribe(this); }
        void entityRemoved(Kr::EntityEvent* event) override
        {
            const Kr::Asset* owner = event->entity()->asset();
            Kr::Document* going = owner ? owner->document() : nullptr;
            if (!going || answered)
                return;
            answered = true;
            dirty = going->isDirty(false);
            dirtyWithReferences = going->isDirty(true);
            going->markSaved();
            dirtyAfterSave = going->isDirty(false);
        }
        bool answered = false;
        bool dirty = false;
        bool dirtyWithReferences = false;
        bool dirtyAfterSave = true;
    };
    /// Changes the body's width in a step, which it leaves open or commits.
    const auto edit = [](Kr::Document* lid, Kr::Entity* body, bool commit) {
        lid->transactionMgr()->start(L"Edit", "EditCommand");
        body->setValue("width", 12.0);
        if (commit)
            lid->transactionMgr()->commit();
    };
    const struct {
        const char* name;
        std::function<void(Kr::Document*, Kr::Entity*)> state;
        bool dirty;
    } roads[] = {
        {"changed and never saved", [&](Kr::Document* lid, Kr::Entity* body) { edit(lid, body, true); }, true},
        {"saved after its change",
         [&](Kr::Document* lid, Kr::Entity* body) {
             edit(lid, body, true);
             lid->markSaved();
         },
         false},
        {"amid a change", [&](Kr::Document* lid, Kr::Entity* body) { edit(lid, body, false); }, true},
        {"marked dirty", [](Kr::Document* lid, Kr::Entity*) { lid->markDirty(true); }, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
        Kr::Asset* lidAsset = lid->createAsset(L"Lid Design", "DesignAsset");
        Kr::Entity* body = lidAsset->createEntity(bodyType()).get();
        lid->markSaved();
        road.state(lid, body);
        ASSERT_EQ(lid->isDirty(false), road.dirty);
        Asker asker;
        ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(lid));
        ASSERT_TRUE(asker.answered) << "the observer was told as the document went";
        EXPECT_EQ(asker.dirty, road.dirty);
        EXPECT_EQ(asker.dirtyWithReferences, road.dirty);
        EXPECT_FALSE(asker.dirtyAfterSave);
    }
}

// A document refers to a design of another one, which goes first while something else still holds
// that design. An observer of the entities that each takes with it asks whether the referring
// document has unsaved changes, its references included: the referenced one counts, as it was when
// its deletion began, while it is being deleted, and no longer once it has gone.
TEST_F(ModelTest, ADocumentAskedWithItsReferencesCountsOneBeingDeletedAsItWasAndNoneThatWent)
{
    struct Asker final : Kr::EntityEventSite {
        Asker() { Kr::EntityEventSource::get().subscribe(this); }
        ~Asker() override { Kr::EntityEventSource::get().unsubscribe(this); }
        void entityRemoved(Kr::EntityEvent*) override
        {
            if (answers.size() < 1 + phase)
                answers.push_back(referring->isDirty(true));
        }
        Kr::Document* referring = nullptr;
        std::size_t phase = 0;
        std::vector<bool> answers;
    };
    Kr::Document* base = Kr::DocumentMgr::get().createDocument(L"Base");
    Kr::StrongRef<Kr::Asset> baseAsset(base->createAsset(L"Base Design", "DesignAsset"));
    baseAsset->createEntity(bodyType());
    Kr::Document* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
    Kr::Asset* lidAsset = lid->createAsset(L"Lid Design", "DesignAsset");
    lidAsset->createEntity(bodyType());
    lidAsset->addReferencedAsset(baseAsset.get());
    lid->markSaved();
    ASSERT_FALSE(lid->isDirty(false));
    ASSERT_TRUE(lid->isDirty(true)) << "the base was never saved";

    Asker asker;
    asker.referring = lid;
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(base));
    EXPECT_EQ(asker.answers, std::vector<bool>{true}) << "the base as its deletion began";
    EXPECT_FALSE(lid->isDirty(true)) << "a base that went";

    asker.phase = 1;
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(lid));
    EXPECT_EQ(asker.answers, (std::vector<bool>{true, false}));
}

} // namespace
