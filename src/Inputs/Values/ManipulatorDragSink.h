#pragma once

#include "Inputs/ManipulatorEvents.h"

namespace Kv {

class Manipulator;

/// How an input follows the drag of one of its handles. A drag arrives as change events: context 1
/// when the changes begin, 4 (and 2, which no handle fires but inputs treat alike) for every move,
/// 3 when they end. Each input states what it does at those three points; the dispatch, the
/// treatment of context 2 and the test for a change event live here alone.
///
/// `begin` typically drops the expression and opens the input's change bracket, `take` stores the
/// handle's quantity the unforced way (an unset input takes it, an essentially equal value changes
/// nothing, any other is stored inside one bracket), `end` closes the bracket. `take` receives the
/// handle that fired; it decides itself whether that handle is of the kind it reads, through
/// `ValueInputHandles`.
namespace ManipulatorDragSink {

/// Answers whether the event was a change event; every other event is left to the caller.
template <class Begin, class Take, class End>
bool follow(ManipulatorEvent* event, Begin&& begin, Take&& take, End&& end)
{
    auto* change = event ? event->query<ManipulatorChangeEvent>() : nullptr;
    if (!change)
        return false;
    switch (change->context()) {
    case ManipulatorChangeEvent::eChangesBegin: begin(); break;
    case ManipulatorChangeEvent::eChanging:
    case ManipulatorChangeEvent::eChanged:
        if (Manipulator* handle = change->manipulator())
            take(*handle);
        break;
    case ManipulatorChangeEvent::eChangesEnd: end(); break;
    }
    return true;
}

} // namespace ManipulatorDragSink

} // namespace Kv
