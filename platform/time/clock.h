#pragma once
// The wall clock, injected wherever "now" decides a result, so that tests
// pick the moment.
#include "platform/time/date_time.h"

namespace platform {

class EventLoop;

class Clock {
public:
    virtual ~Clock() = default;
    // The current instant, as local time.
    virtual DateTime now() const = 0;

    // The real clock of the machine.
    static const Clock& system();
};

// Reads the wall time of an event loop, so a test loop's virtual time applies.
class LoopClock final : public Clock {
public:
    explicit LoopClock(const EventLoop& loop) : loop_(loop) {}
    DateTime now() const override;

private:
    const EventLoop& loop_;
};

// Stays where it is set.
class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime t) : now_(t.toLocal()) {}
    DateTime now() const override { return now_; }
    void set(DateTime t) { now_ = t.toLocal(); }
    void advance(DateTime::Microseconds d) { now_ = now_.add(d); }

private:
    DateTime now_;
};

}  // namespace platform
