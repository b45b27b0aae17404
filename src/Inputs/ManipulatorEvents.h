#pragma once

#include "Common/Export.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <cstdint>

namespace Kv {

class CommandInputSet;
class Manipulator;
class ManipulatorPlacementData;

/// Base of every event about a handle. A small value that the firer owns for the duration of the
/// fire call. It answers only its own interface id; the derived events answer theirs and this one.
class KV_API ManipulatorEvent : public Kr::Event {
    KR_INTERFACE_ROOT(Kv::ManipulatorEvent)

public:
    explicit ManipulatorEvent(Manipulator* manipulator);
    ManipulatorEvent(const ManipulatorEvent&) = default;
    ManipulatorEvent& operator=(const ManipulatorEvent&) = default;
    ~ManipulatorEvent() override;

    /// The copy that travels when delivery waits for the user-interface thread. Change and
    /// state-change events keep their class; the others travel as a plain event, since their
    /// record or input set belongs to the firer and is gone by then.
    virtual ManipulatorEvent* clone() const;

    Manipulator* manipulator() const { return m_pManipulator; }

    /// The handle's filter, so that sites subscribed for one handle hear only its events.
    Kr::EventFilter onFilter() const override;

    template <class T>
    T* query() const
    {
        return static_cast<T*>(queryInterface(T::interfaceId()));
    }

private:
    Manipulator* m_pManipulator;
};

/// One step of a drag.
class KV_API ManipulatorChangeEvent : public ManipulatorEvent {
    KR_INTERFACE(Kv::ManipulatorChangeEvent, ManipulatorEvent)

public:
    /// Value inputs treat `eChanged` and `eChanging` alike; no handle here fires `eChanging`.
    enum ChangeContext : std::int32_t { eChangesBegin = 1, eChanging = 2, eChangesEnd = 3, eChanged = 4 };

    ManipulatorChangeEvent(Manipulator* manipulator, ChangeContext context);
    ManipulatorChangeEvent(const ManipulatorChangeEvent&) = default;
    ManipulatorChangeEvent& operator=(const ManipulatorChangeEvent&) = default;
    ~ManipulatorChangeEvent() override;

    ManipulatorEvent* clone() const override { return new ManipulatorChangeEvent(*this); }
    ChangeContext context() const { return m_context; }

private:
    ChangeContext m_context;
};

/// A change of state bits 1, 2 or 4 of a handle (states 1, 2, 3), or of other bits (state 0).
class KV_API ManipulatorStateChangeEvent : public ManipulatorEvent {
    KR_INTERFACE(Kv::ManipulatorStateChangeEvent, ManipulatorEvent)

public:
    enum ManipulatorState : std::int32_t { eNone = 0, eState1 = 1, eState2 = 2, eState3 = 3 };

    /// The on-flag starts false.
    ManipulatorStateChangeEvent(Manipulator* manipulator, ManipulatorState state);
    ManipulatorStateChangeEvent(const ManipulatorStateChangeEvent&) = default;
    ManipulatorStateChangeEvent& operator=(const ManipulatorStateChangeEvent&) = default;
    ~ManipulatorStateChangeEvent() override;

    ManipulatorEvent* clone() const override { return new ManipulatorStateChangeEvent(*this); }

    ManipulatorState state() const { return m_state; }
    void state(ManipulatorState state) { m_state = state; }
    /// True when the state's bit was added, false when it was removed.
    bool on() const { return m_on; }
    void on(bool on) { m_on = on; }

private:
    ManipulatorState m_state;
    bool m_on = false;
};

/// A handle asks for its placement. The record belongs to the asker, who reads it as soon as the
/// fire call returns; a listener fills it and sets `isPlacementDataFetched`.
class KV_API ManipulatorPlacementQueryEvent : public ManipulatorEvent {
    KR_INTERFACE(Kv::ManipulatorPlacementQueryEvent, ManipulatorEvent)

public:
    ManipulatorPlacementQueryEvent(Manipulator* manipulator, ManipulatorPlacementData* record);
    ManipulatorPlacementQueryEvent(const ManipulatorPlacementQueryEvent&) = default;
    ManipulatorPlacementQueryEvent& operator=(const ManipulatorPlacementQueryEvent&) = default;
    ~ManipulatorPlacementQueryEvent() override;

    ManipulatorPlacementData* getPlacementData() const { return m_pPlacementData; }

private:
    ManipulatorPlacementData* m_pPlacementData;
};

/// A handle has made an input set of its own for its command.
class KV_API ManipulatorCommandInputSetEvent : public ManipulatorEvent {
    KR_INTERFACE(Kv::ManipulatorCommandInputSetEvent, ManipulatorEvent)

public:
    ManipulatorCommandInputSetEvent(Manipulator* manipulator, CommandInputSet* inputSet);
    ManipulatorCommandInputSetEvent(const ManipulatorCommandInputSetEvent&) = default;
    ManipulatorCommandInputSetEvent& operator=(const ManipulatorCommandInputSetEvent&) = default;
    ~ManipulatorCommandInputSetEvent() override;

    CommandInputSet* commandInputSet() const { return m_pCommandInputSet; }

private:
    CommandInputSet* m_pCommandInputSet;
};

/// Fired by a fillet handle when it is picked (context 0) or released (context 1).
class KV_API FilletManipulatorEvent : public ManipulatorEvent {
    KR_INTERFACE(Kv::FilletManipulatorEvent, ManipulatorEvent)

public:
    enum FilletManipulatorEventContext : std::int32_t { ePicked = 0, eReleased = 1 };

    FilletManipulatorEvent(Manipulator* manipulator, FilletManipulatorEventContext context);
    FilletManipulatorEvent(const FilletManipulatorEvent&) = default;
    FilletManipulatorEvent& operator=(const FilletManipulatorEvent&) = default;
    ~FilletManipulatorEvent() override;

    /// Keeps its class: it carries nothing that the firer owns.
    ManipulatorEvent* clone() const override { return new FilletManipulatorEvent(*this); }
    FilletManipulatorEventContext context() const { return m_context; }

private:
    FilletManipulatorEventContext m_context;
};

/// A pick of a flip handle. It carries only the handle.
class KV_API FlipManipulatorEvent : public ManipulatorEvent {
    KR_INTERFACE(Kv::FlipManipulatorEvent, ManipulatorEvent)

public:
    explicit FlipManipulatorEvent(Manipulator* manipulator);
    FlipManipulatorEvent(const FlipManipulatorEvent&) = default;
    FlipManipulatorEvent& operator=(const FlipManipulatorEvent&) = default;
    ~FlipManipulatorEvent() override;

    ManipulatorEvent* clone() const override { return new FlipManipulatorEvent(*this); }
};

/// Base of every listener to handles. Every handler does nothing by default; only the two that the
/// source's fire operations name are ever called.
class KV_API ManipulatorEventSite : public Kr::EventSite {
public:
    ~ManipulatorEventSite() override;

    virtual void onManipulatorEvent(ManipulatorEvent*) {}
    virtual void manipulatorChangesBegin(ManipulatorEvent*) {}
    virtual void manipulatorChanged(ManipulatorEvent*) {}
    virtual void manipulatorChangesEnd(ManipulatorEvent*) {}
    virtual void onManipulatorCommandInputSetEvent(ManipulatorEvent*) {}

protected:
    ManipulatorEventSite() = default;
    ManipulatorEventSite(const ManipulatorEventSite&) = default;
    ManipulatorEventSite& operator=(const ManipulatorEventSite&) = default;
};

/// The one source of handle events ("ManipulatorEventSource"). Off the user-interface thread an
/// event is copied (see `ManipulatorEvent::clone`) and delivered later on that thread.
class KV_API ManipulatorEventSource : public Kr::EventSource {
public:
    /// Made on first use; lives until unload.
    static ManipulatorEventSource& get();

    ~ManipulatorEventSource() override;

    /// For the events of one handle; a site holds at most one subscription per handle.
    void subscribe(ManipulatorEventSite* site, const Manipulator* manipulator);
    /// Ends the site's subscription for the handle, when it has exactly one.
    void unsubscribe(ManipulatorEventSite* site, const Manipulator* manipulator);
    /// For the events of every handle.
    void subscribe(ManipulatorEventSite* site);
    void unsubscribe(ManipulatorEventSite* site);

    /// Change, state-change, placement-query and the kinds' own events.
    void fireManipulatorEvent(ManipulatorEvent* event);
    void fireManipulatorCommandInputSetEvent(ManipulatorEvent* event);

private:
    ManipulatorEventSource();
};

} // namespace Kv
