// A session that goes while someone still keeps it names nothing that may go before it is freed.

#include "SessionFixture.h"

#include "Common/Lifetime.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Session.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

/// Keeps the first asset session whose begin it hears, and destroys it there.
class KeepsAndDestroysAtItsBegin final : public Kv::SessionEventSite {
public:
    KeepsAndDestroysAtItsBegin() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~KeepsAndDestroysAtItsBegin() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    KeepsAndDestroysAtItsBegin(const KeepsAndDestroysAtItsBegin&) = delete;
    KeepsAndDestroysAtItsBegin& operator=(const KeepsAndDestroysAtItsBegin&) = delete;

    Kv::AssetSession* session = nullptr;
    std::optional<Kv::Lifetime::Call> kept;
    /// Whether its end was told, and whether it named its design then.
    bool ended = false;
    bool namedItsDesignAtItsEnd = false;

private:
    void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
    {
        if (session)
            return;
        session = event->assetSession();
        kept.emplace(*session);
        session->destroy();
    }
    void sessionEndForAsset(Kv::AssetSessionEvent* event) override
    {
        if (!session || event->assetSession() != session)
            return;
        ended = true;
        namedItsDesignAtItsEnd = session->asset() != nullptr;
    }
};

} // namespace

// A client that destroys a design's session from a listener of its begin, and keeps it past that
// begin, finds its end told as the begin returns, the session naming its design while the end is
// told and no more from then on: the design may close, and another come at its address, before the
// session is freed, and the session does not name what it would then take for its own.
TEST_F(SessionTest, ASessionDestroyedInItsBeginAndKeptPastItNamesNoDesignOnceItsEndWasTold)
{
    KeepsAndDestroysAtItsBegin client;
    Kr::Document* document = open(L"GoesInItsBegin");
    ASSERT_NE(client.session, nullptr) << "the road was reached";
    EXPECT_TRUE(client.session->destroyed());
    EXPECT_TRUE(client.ended) << "its end was told as its begin returned";
    EXPECT_TRUE(client.namedItsDesignAtItsEnd) << "the listeners of its end find its design";
    EXPECT_EQ(client.session->asset(), nullptr) << "the session names its design past its end";
    client.kept.reset();
    if (Kr::DocumentMgr::get().isValid(document))
        Kr::DocumentMgr::get().closeDocument(document);
}
