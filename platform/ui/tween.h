#pragma once
// A value that runs from 0 to 1 over a duration, one step per drawn frame
// of the loop. Owners keep a Tween as a member: destroying it cancels the
// run, so its callback never outlives them.
//
// The end is a Future<TweenEnd>: `finished` when the value reached 1,
// `cancelled` when the run was cancelled, replaced by another run or its
// Tween was destroyed. It never fails.
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace platform {

enum class Curve { linear, easeInOut, easeOut, easeOutCubic };

// The curve's value at `t` in [0, 1] (clamped); 0 at 0 and 1 at 1.
double applyCurve(Curve curve, double t);

enum class TweenEnd { finished, cancelled };

struct TweenOptions {
    Duration duration = std::chrono::milliseconds(200);
    Curve curve = Curve::easeInOut;
    // Whether the desktop asks for reduced motion; unset reads its setting
    // now. Widgets pass reducedMotionFor(*this).
    std::optional<bool> reducedMotion;
    // Feedback that still moves under reduced motion (a press scale).
    bool animateUnderReducedMotion = false;
};

// The reduced-motion setting that applies to `widget`: its provider scope's
// reducedMotionProvider, or the desktop's setting when it has no scope.
bool reducedMotionFor(Gtk::Widget& widget);

// a + (b - a) * t
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

class Tween {
public:
    // Receives the curved value in [0, 1]; the last call of a finished run
    // gets exactly 1.
    using OnValue = std::function<void(double)>;

    Tween() = default;
    ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Cancels a running run and starts a new one on the current loop. With
    // a zero duration, or under reduced motion unless opted out, onValue(1)
    // runs before this returns and the run has finished.
    Future<TweenEnd> start(TweenOptions options, OnValue onValue);
    // Leaves the value where it is; its future answers `cancelled`.
    void cancel();
    bool running() const;
    // The last curved value handed out (0 before any run).
    double value() const { return value_; }

    // How long the loop waits before looking again when a frame came
    // without the clock having moved (the test loop draws such frames).
    static constexpr Duration frameInterval = Duration(16667);

private:
    struct Run;
    static void tick(const std::shared_ptr<Run>& run);
    std::shared_ptr<Run> run_;
    double value_ = 0;
};

}  // namespace platform
