#pragma once

// A tiny event family, built the way every family of the platform and the library is built: its
// source names only its handlers and delivers through Kr::deliver.

#include "Foundation/Events/Deliver.h"

#include <string>
#include <vector>

namespace KvTest {

class PingEvent : public Kr::Event {
public:
    explicit PingEvent(const Kr::Object* about = nullptr, int value = 0)
        : m_about(about)
        , m_value(value)
    {
    }
    PingEvent(const PingEvent&) = default;
    PingEvent& operator=(const PingEvent&) = default;

    /// The family's events are handed on as the base class; a copy keeps the class.
    virtual PingEvent* clone() const { return new PingEvent(*this); }
    virtual std::string kind() const { return "ping"; }

    Kr::EventFilter onFilter() const override { return Kr::ObjectEventFilter::make(m_about); }
    bool isValid() const override { return m_valid; }

    int value() const { return m_value; }
    void answer(int value) { m_answer = value; }
    int answer() const { return m_answer; }
    void invalidate() { m_valid = false; }

private:
    const Kr::Object* m_about;
    int m_value;
    int m_answer = 0;
    bool m_valid = true;
};

class LoudPingEvent : public PingEvent {
public:
    using PingEvent::PingEvent;
    LoudPingEvent* clone() const override { return new LoudPingEvent(*this); }
    std::string kind() const override { return "loud"; }
};

class PingSite : public Kr::EventSite {
public:
    virtual void pinged(PingEvent*) {}
    virtual void ponged(PingEvent*) {}
};

class PingSource : public Kr::EventSource {
public:
    explicit PingSource(bool immediate = false)
        : Kr::EventSource("PingSource", immediate)
    {
    }

    void firePinged(PingEvent* event) { Kr::deliver(*this, &PingSite::pinged, event); }
    void firePonged(PingEvent* event) { Kr::deliver(*this, &PingSite::ponged, event); }
    /// Every site is pinged, whatever one throws.
    void firePingedToEach(PingEvent* event) { Kr::deliverToEach(*this, &PingSite::pinged, event); }
};

/// Something events can be about.
class Thing : public Kr::Object {};

} // namespace KvTest
