#pragma once
// Signs the member out after 900 seconds without pointer or key activity,
// checked every 15 seconds and at once when the system resumes from
// suspend. Idle time is measured on the boot-time clock, which goes on while
// the system is suspended and ignores changes of the system clock: a laptop
// closed with a session open and opened the next morning is signed out.
#include <functional>
#include <memory>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"

namespace Gtk {
class Window;
}
namespace platform {
class InputObserver;
class ProviderContainer;
struct InputEvent;
}  // namespace platform

namespace quorvane {

inline constexpr const char* idleLogoffMessage = "Signed out after 15 minutes of inactivity.";

struct IdleAutoLogoffConfig {
    // Whether a member is signed in.
    std::function<bool()> signedIn;
    // Run when the limit is reached; its failure is ignored.
    std::function<platform::Future<void>()> idleAction;
    platform::Duration idleLimit = std::chrono::seconds(900);
    platform::Duration checkInterval = std::chrono::seconds(15);
    // The clock idle time is measured on; empty: bootClockNow.
    std::function<platform::MonoTime()> idleClock;
};

// The loop's monotonic time plus the time the system spent suspended
// (CLOCK_BOOTTIME): on a real loop the boot-time clock itself.
platform::MonoTime bootClockNow();

// The idle check itself, free of any toolkit: whoever sees input calls
// markActivity. Its timer runs from creation until the object goes, signed
// in or not.
class IdleAutoLogoffState : public std::enable_shared_from_this<IdleAutoLogoffState> {
public:
    static std::shared_ptr<IdleAutoLogoffState> create(IdleAutoLogoffConfig config);
    ~IdleAutoLogoffState();

    void markActivity();
    // The system woke from suspend: the idle time that passed meanwhile
    // counts at once, not only at the next periodic check.
    void systemResumed();
    // One check: while signed out it only marks activity, so a new session's
    // idle time starts at its sign-in; signed in and idle for the limit, it
    // runs the idle action once (later checks wait until it ended).
    void checkNow();
    bool busy() const { return busy_; }
    platform::MonoTime lastActivity() const { return lastActivity_; }

private:
    explicit IdleAutoLogoffState(IdleAutoLogoffConfig config);
    platform::Future<void> runIdleAction();
    platform::MonoTime idleNow() const;

    IdleAutoLogoffConfig config_;
    platform::MonoTime lastActivity_;
    platform::TimerHandle timer_;
    bool busy_ = false;
};

// Whether an input event counts as activity: every key event, pointer
// presses, motion (hovering included) and scrolling.
bool countsAsActivity(const platform::InputEvent& event);

// The desktop wrapper: watches every key and pointer event of `window`
// without keeping it from the content. The signed-in test reads the session
// state; the idle action runs the sign-out (keeping unsent work) and then
// publishes idleLogoffMessage.
class IdleAutoLogoff {
public:
    IdleAutoLogoff(Gtk::Window& window, IdleAutoLogoffConfig config);
    ~IdleAutoLogoff();
    IdleAutoLogoff(const IdleAutoLogoff&) = delete;
    IdleAutoLogoff& operator=(const IdleAutoLogoff&) = delete;

    IdleAutoLogoffState& state() { return *state_; }

private:
    std::shared_ptr<IdleAutoLogoffState> state_;
    std::unique_ptr<platform::InputObserver> observer_;
    struct ResumeWatch;
    std::unique_ptr<ResumeWatch> resumeWatch_;
};

// The configuration the root view uses on the desktop.
IdleAutoLogoffConfig desktopIdleLogoffConfig(platform::ProviderContainer& container);

}  // namespace quorvane
