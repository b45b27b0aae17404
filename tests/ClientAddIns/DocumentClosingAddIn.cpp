// A client's add-in whose listener of the design's entity events closes the document of the first
// entity it hears taken back by an abort, as the preview of a command is taken back for the next
// one or as the command is cancelled. The host goes on without the document.

#include "Model/Documents/Document.h"
#include "Services/EntityEvents.h"

#include "Foundation/AddIns/AddIn.h"

#include <cstdio>
#include <memory>

namespace {

class Closer final : public Kr::EntityEventSite {
private:
    void entityAdded(Kr::EntityEvent* event) override { heard(event); }
    void entityRemoved(Kr::EntityEvent* event) override { heard(event); }
    void entityChanged(Kr::EntityChangeEvent* event) override { heard(event); }

    void heard(Kr::EntityEvent* event)
    {
        if (m_closed || event->transact() != Kr::DataChange::eAbort || !event->entity()->asset())
            return;
        Kr::Document* document = event->entity()->asset()->document();
        if (!document)
            return;
        m_closed = true;
        std::fprintf(stderr, "closing the document on an abort\n");
        Kr::DocumentMgr::get().closeDocument(document);
    }

    bool m_closed = false;
};

class DocumentClosingAddIn final : public Kr::IUIAddIn {
public:
    void initialize() override
    {
        if (m_closer)
            return;
        m_closer = std::make_unique<Closer>();
        Kr::EntityEventSource::get().subscribe(m_closer.get());
    }
    // The site leaves every source as it goes.
    void terminate() override { m_closer.reset(); }

private:
    std::unique_ptr<Closer> m_closer;
};

DocumentClosingAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    return &s_addIn;
}
