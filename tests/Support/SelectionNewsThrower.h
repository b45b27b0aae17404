#pragma once

#include "Selections/SelectionEvents.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace KvTest {

/// A listener of one selection manager that throws once out of the news named by `throwsOutOf`, as
/// it is told after the change: "selected", "unselected", "highlighted", "unhighlighted", or
/// "changed" for the selected set's change. It hears the manager while it lives, also one destroyed
/// before it.
class SelectionNewsThrower : public Kv::SelectionEventSite {
public:
    explicit SelectionNewsThrower(Kv::SelectionMgr* manager, std::string news = {})
        : throwsOutOf(std::move(news))
    {
        Kv::SelectionEventSource::get().subscribe(this, manager);
    }
    ~SelectionNewsThrower() override { Kv::SelectionEventSource::get().unsubscribe(this); }
    SelectionNewsThrower(const SelectionNewsThrower&) = delete;
    SelectionNewsThrower& operator=(const SelectionNewsThrower&) = delete;

    /// Emptied as it throws.
    std::string throwsOutOf;

    void selectionSelected(Kv::SelectionEvent* e) override { throwAfter(e, "selected"); }
    void selectionUnselected(Kv::SelectionEvent* e) override { throwAfter(e, "unselected"); }
    void selectionHighlighted(Kv::SelectionEvent* e) override { throwAfter(e, "highlighted"); }
    void selectionUnhighlighted(Kv::SelectionEvent* e) override { throwAfter(e, "unhighlighted"); }
    void selectionSelectedSetChanged(Kv::SelectionSetEvent* e) override { throwAfter(e, "changed"); }

private:
    void throwAfter(const Kr::Event* e, const char* news)
    {
        if (throwsOutOf != news || e->timing() != Kr::Event::After)
            return;
        throwsOutOf.clear();
        throw std::runtime_error(news);
    }
};

} // namespace KvTest
