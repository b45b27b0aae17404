// The host opens and closes documents as the application does, while listeners of the sessions
// may close a document from inside the opening or the closing of another: the host then goes on
// only with what is still open, and never makes a closing document current again.

#include "Support/HostFixture.h"

#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/Entity.h"
#include "Services/EntityEvents.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/SessionMgr.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

using KvTest::HostTest;

namespace {

Kr::Document* documentOf(Kv::AssetSession* session)
{
    Kr::Asset* asset = session->asset();
    return asset ? asset->document() : nullptr;
}

/// Runs its act once, on the first session event of its kind.
class OnSessionEvent : public Kv::SessionEventSite {
public:
    enum Kind { BeginDocument, BeginAsset, Activate, End };

    OnSessionEvent(Kind kind, std::function<void(Kv::AssetSession*)> act)
        : m_kind(kind)
        , m_act(std::move(act))
    {
        Kv::SessionEventSource::get().subscribe(this, true);
    }
    ~OnSessionEvent() override { Kv::SessionEventSource::get().unsubscribe(this, true); }

    /// Only a session of this document, when one is named.
    Kr::Document* only = nullptr;
    bool acted = false;

    void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
    {
        if (m_kind != BeginDocument || acted)
            return;
        acted = true;
        Kr::DocumentMgr::get().closeDocument(event->documentSession()->document());
    }
    void sessionBeginForAsset(Kv::AssetSessionEvent* event) override { hear(BeginAsset, event->assetSession()); }
    void sessionActivateForAsset(Kv::AssetSessionEvent* event) override { hear(Activate, event->assetSession()); }
    void sessionEndForAsset(Kv::AssetSessionEvent* event) override { hear(End, event->assetSession()); }

private:
    void hear(Kind kind, Kv::AssetSession* session)
    {
        if (kind != m_kind || acted || (only && documentOf(session) != only))
            return;
        acted = true;
        m_act(session);
    }

    Kind m_kind;
    std::function<void(Kv::AssetSession*)> m_act;
};

/// Closes the document of the first entity that enters a design while it lives.
class ClosesAsAnEntityComes final : public Kr::EntityEventSite {
public:
    ClosesAsAnEntityComes() { Kr::EntityEventSource::get().subscribe(this, {}, true); }
    ~ClosesAsAnEntityComes() override { Kr::EntityEventSource::get().unsubscribe(this, {}); }
    ClosesAsAnEntityComes(const ClosesAsAnEntityComes&) = delete;
    ClosesAsAnEntityComes& operator=(const ClosesAsAnEntityComes&) = delete;

    std::function<void(Kr::Document*)> close;
    bool acted = false;

private:
    void entityAdded(Kr::EntityEvent* event) override
    {
        if (std::exchange(acted, true))
            return;
        close(event->entity()->asset()->document());
    }
};

} // namespace

TEST_F(HostTest, ADocumentThatAListenerClosesWhileItOpensIsNotOpenedAndTheCurrentOneStays)
{
    Kv::AssetSession* before = host().activeSession();
    ASSERT_NE(before, nullptr);
    // The document's own begin comes while the data model still announces the new document.
    for (const auto kind : {OnSessionEvent::BeginDocument, OnSessionEvent::BeginAsset, OnSessionEvent::Activate}) {
        SCOPED_TRACE(kind);
        OnSessionEvent closer(kind, [this](Kv::AssetSession* session) { host().closeDocument(documentOf(session)); });
        const std::size_t open = Kr::DocumentMgr::get().documents();

        EXPECT_EQ(host().openDocument(L"Brief"), nullptr) << "the host tells that the document did not open";
        EXPECT_TRUE(closer.acted);
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), open);
        ASSERT_NE(host().activeSession(), nullptr) << "the host goes on in the design it showed";
        EXPECT_EQ(host().activeSession()->asset()->document(), design());
    }
    run(L"Commands.Start HeldCommand");
    EXPECT_NE(activeCommand(), nullptr);
}

TEST_F(HostTest, ClosingADocumentWhoseEndClosesAnotherLeavesNoClosingDocumentCurrent)
{
    Kr::Document* other = host().openDocument(L"Other");
    ASSERT_TRUE(host().setCurrent(design()));
    // Closing the other document, the host looks for one to show while the design still closes.
    OnSessionEvent closer(OnSessionEvent::End, [this, other](Kv::AssetSession*) { host().closeDocument(other); });
    closer.only = design();

    EXPECT_TRUE(host().closeDocument(design()));
    EXPECT_TRUE(closer.acted);
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(other));
    EXPECT_EQ(host().activeSession(), nullptr) << "no closing document became current again";

    Kr::Document* next = host().openDocument(L"Next");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(host().activeSession(), nullptr);
    EXPECT_EQ(host().activeSession()->asset()->document(), next);
    run(L"Commands.Start HeldCommand");
    EXPECT_NE(activeCommand(), nullptr);
}

TEST_F(HostTest, ADocumentClosedAgainWhileItClosesIsNotMadeCurrentByTheCloseOfAnother)
{
    // The other document is current; the design, closing in the background, is closed once more by
    // a listener of its closing, which then closes the current one, so that the host looks for a
    // document to show while the design still closes.
    struct Closer : Kr::DocumentEventSite {
        Kr::Document* of = nullptr;
        std::function<void()> act;
        bool acted = false;
        Closer() { Kr::DocumentEventSource::get().subscribe(this, {}, true); }
        ~Closer() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
        void documentClosing(Kr::DocumentClosingEvent* event) override
        {
            if (acted || event->timing() != Kr::Event::Before || event->document() != of)
                return;
            acted = true;
            act();
        }
    };
    Kr::Document* other = host().openDocument(L"Other");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(host().activeSession()->asset()->document(), other);
    Kv::AssetSession* shown = nullptr;
    Closer closer;
    closer.of = design();
    closer.act = [&] {
        EXPECT_FALSE(host().closeDocument(design())) << "the close under way does the work";
        EXPECT_TRUE(host().closeDocument(other));
        shown = host().activeSession();
    };

    EXPECT_TRUE(host().closeDocument(design()));
    EXPECT_TRUE(closer.acted);
    EXPECT_EQ(shown, nullptr) << "the closing design was not made current";
    EXPECT_EQ(host().activeSession(), nullptr);
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0U);
}

// The sample design is opened whole, its plate made in it; a listener that closes it as the plate
// comes, directly or through the host, leaves a design that did not open: nothing more is written
// into it, and the host goes on in the design it showed.
TEST_F(HostTest, ASampleDesignThatAListenerClosesAsItsPlateComesIsNotOpened)
{
    for (const bool throughTheHost : {false, true}) {
        SCOPED_TRACE(throughTheHost ? "closed by the host" : "closed by the document manager");
        ASSERT_TRUE(host().setCurrent(design()));
        ClosesAsAnEntityComes closer;
        closer.close = [&](Kr::Document* document) {
            if (throughTheHost)
                host().closeDocument(document);
            else
                Kr::DocumentMgr::get().closeDocument(document);
        };
        const std::size_t open = Kr::DocumentMgr::get().documents();

        EXPECT_EQ(host().openSampleDesign(L"Brief"), nullptr) << "the host tells that the design did not open";
        EXPECT_TRUE(closer.acted);
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), open);
        ASSERT_TRUE(host().setCurrent(design()));
        EXPECT_EQ(host().activeSession()->asset()->document(), design());
    }
}
