#pragma once

// A listener of a document's close that acts once, at a moment of that close that a test names.

#include "Model/Documents/DocumentEvents.h"
#include "Services/EntityEvents.h"

#include <functional>
#include <utility>

namespace CommandFixture {

/// A moment of a document's close at which a listener acts.
enum class AtClose {
    /// It is asked whether it may close: its own closing notice before, where the close may still be
    /// refused.
    ItMayStillBeRefused,
    /// Its designs are to close: their notice before, once the close can no longer be refused.
    ItsDesignsAreToClose,
    /// Its designs close: their notice after they closed.
    ItsDesignsClose,
    /// It closes: its own closing notice, after its designs.
    ItCloses,
    /// Its entities go: the removal of each entity that leaves with it.
    AsItsEntitiesGo,
    /// It closed: the notice that it is no longer open.
    ToldThatItClosed,
};

/// A listener of every document's close that does its work once, from the first notice of its
/// moment; the work is dropped before it runs, so that a notice it brings about does nothing.
class ActsOnceAtClose final : public Kr::DocumentEventSite, public Kr::AssetEventSite, public Kr::EntityEventSite {
public:
    explicit ActsOnceAtClose(AtClose moment)
        : m_moment(moment)
    {
        Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this), {}, true);
        Kr::AssetEventSource::get().subscribe(static_cast<Kr::AssetEventSite*>(this), {}, true);
        Kr::EntityEventSource::get().subscribe(static_cast<Kr::EntityEventSite*>(this), {}, true);
    }
    ~ActsOnceAtClose() override
    {
        Kr::EntityEventSource::get().unsubscribe(static_cast<Kr::EntityEventSite*>(this), {});
        Kr::AssetEventSource::get().unsubscribe(static_cast<Kr::AssetEventSite*>(this), {});
        Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this), {});
    }
    ActsOnceAtClose(const ActsOnceAtClose&) = delete;
    ActsOnceAtClose& operator=(const ActsOnceAtClose&) = delete;

    std::function<void()> work;
    /// Refuses the close once it has done its work, asked whether the document may close.
    bool refuses = false;

private:
    void assetClosing(Kr::AssetEvent* event) override
    {
        actAt(event->timing() == Kr::Event::After ? AtClose::ItsDesignsClose : AtClose::ItsDesignsAreToClose);
    }
    void documentClosing(Kr::DocumentClosingEvent* event) override
    {
        if (event->timing() == Kr::Event::After) {
            actAt(AtClose::ItCloses);
        } else if (m_moment == AtClose::ItMayStillBeRefused && work) {
            actAt(AtClose::ItMayStillBeRefused);
            if (refuses)
                event->veto(true);
        }
    }
    void entityRemoved(Kr::EntityEvent*) override { actAt(AtClose::AsItsEntitiesGo); }
    void documentClosed(Kr::DocumentEvent*) override { actAt(AtClose::ToldThatItClosed); }
    void actAt(AtClose now)
    {
        if (now == m_moment && work)
            std::exchange(work, {})();
    }

    AtClose m_moment;
};

} // namespace CommandFixture
