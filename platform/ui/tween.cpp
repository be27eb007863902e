#include "platform/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/state/providers.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/ui/provider_binding.h"

namespace platform {
namespace {

// A CSS-style cubic Bézier from (0, 0) to (1, 1) with control points
// (x1, y1) and (x2, y2): solve x(u) = t for the parameter, answer y(u).
double cubicBezier(double x1, double y1, double x2, double y2, double t) {
    auto coord = [](double a, double b, double u) {
        const double v = 1 - u;
        return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
    };
    auto slope = [](double a, double b, double u) {
        const double v = 1 - u;
        return 3 * v * v * a + 6 * v * u * (b - a) + 3 * u * u * (1 - b);
    };
    double u = t;
    for (int i = 0; i < 8; ++i) {
        const double err = coord(x1, x2, u) - t;
        if (std::fabs(err) < 1e-7) return coord(y1, y2, u);
        const double d = slope(x1, x2, u);
        if (std::fabs(d) < 1e-6) break;
        u -= err / d;
    }
    // Newton left the interval or stalled: x(u) rises monotonically, so
    // bisection always gets there.
    double lo = 0, hi = 1;
    u = t;
    for (int i = 0; i < 60; ++i) {
        const double x = coord(x1, x2, u);
        if (std::fabs(x - t) < 1e-9) break;
        (x < t ? lo : hi) = u;
        u = (lo + hi) / 2;
    }
    return coord(y1, y2, u);
}

}  // namespace

double applyCurve(Curve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (curve) {
        case Curve::linear:
            return t;
        case Curve::easeInOut:
            return cubicBezier(0.42, 0.0, 0.58, 1.0, t);
        case Curve::easeOut:
            return cubicBezier(0.0, 0.0, 0.58, 1.0, t);
        case Curve::easeOutCubic:
            return cubicBezier(0.33, 1.0, 0.68, 1.0, t);
    }
    return t;
}

bool reducedMotionFor(Gtk::Widget& widget) {
    if (ProviderContainer* container = ProviderScope::of(widget)) return read(*container, reducedMotionProvider);
    return reducedMotionNow();
}

struct Tween::Run {
    EventLoop* loop = nullptr;
    TweenOptions options;
    OnValue onValue;
    Promise<TweenEnd> end;
    MonoTime started{};
    MonoTime lastFrame{};
    TimerHandle wait;
    double* value = nullptr;  // the owner's, cleared when the run ends
    bool done = false;
    bool calling = false;  // inside onValue, which must not be destroyed then

    explicit Run(EventLoop& l) : loop(&l), end(l) {}

    // Hands `v` to the owner; false when the callback ended the run.
    bool deliver(double v) {
        if (value) *value = v;
        if (onValue) {
            calling = true;
            onValue(v);
            calling = false;
        }
        if (!done) return true;
        onValue = nullptr;
        return false;
    }

    void finish(TweenEnd how) {
        if (done) return;
        done = true;
        value = nullptr;
        wait.cancel();
        // The callback's captures (often the owner itself) go with the run;
        // a callback that cancelled its own run is released once it returns.
        if (!calling) onValue = nullptr;
        end.setValue(how);
    }
};

Tween::~Tween() { cancel(); }

bool Tween::running() const { return run_ && !run_->done; }

void Tween::cancel() {
    if (!run_) return;
    auto run = std::move(run_);
    run->finish(TweenEnd::cancelled);
}

Future<TweenEnd> Tween::start(TweenOptions options, OnValue onValue) {
    cancel();
    EventLoop& loop = EventLoop::current();
    auto run = std::make_shared<Run>(loop);
    run->options = options;
    run->onValue = std::move(onValue);
    run->value = &value_;
    run->started = run->lastFrame = loop.now();
    auto end = run->end.future();
    run_ = run;
    const bool reduced =
        !options.animateUnderReducedMotion && (options.reducedMotion ? *options.reducedMotion : reducedMotionNow());
    const bool jump = options.duration <= Duration::zero() || reduced;
    if (jump) {
        if (run->deliver(1)) run->finish(TweenEnd::finished);
        if (run_ == run) run_.reset();
        return end;
    }
    loop.addPostFrameCallback([run] { tick(run); });
    return end;
}

void Tween::tick(const std::shared_ptr<Run>& run) {
    if (run->done) return;
    EventLoop& loop = *run->loop;
    const MonoTime now = loop.now();
    if (now <= run->lastFrame) {
        // No time passed since the last frame: look again a frame later
        // rather than asking for frames that would all show the same value.
        run->wait = loop.postDelayed(frameInterval, [run] {
            if (!run->done) run->loop->addPostFrameCallback([run] { tick(run); });
        });
        return;
    }
    run->lastFrame = now;
    const double t = std::chrono::duration<double>(now - run->started) /
                     std::chrono::duration<double>(run->options.duration);
    const double v = t >= 1 ? 1.0 : applyCurve(run->options.curve, t);
    // The callback may have cancelled or restarted the tween.
    if (!run->deliver(v)) return;
    if (t >= 1) {
        run->finish(TweenEnd::finished);
        return;
    }
    loop.addPostFrameCallback([run] { tick(run); });
}

}  // namespace platform
