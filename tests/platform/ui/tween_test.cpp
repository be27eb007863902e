#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/async/test_event_loop.h"
#include "platform/ui/tween.h"

using platform::Curve;
using platform::Tween;
using platform::TweenEnd;
using platform::TweenOptions;
using namespace std::chrono_literals;

namespace {

TweenOptions options(platform::Duration d, Curve c = Curve::linear) {
    TweenOptions o;
    o.duration = d;
    o.curve = c;
    o.reducedMotion = false;
    return o;
}

// The curve's value found by walking its parameter finely, a different
// road from the solver's.
double bezierByWalking(double x1, double y1, double x2, double y2, double t) {
    auto coord = [](double a, double b, double u) {
        return 3 * (1 - u) * (1 - u) * u * a + 3 * (1 - u) * u * u * b + u * u * u;
    };
    double best = 0, bestErr = 1e9;
    for (int i = 0; i <= 200000; ++i) {
        const double u = i / 200000.0;
        const double err = std::fabs(coord(x1, x2, u) - t);
        if (err < bestErr) bestErr = err, best = u;
    }
    return coord(y1, y2, best);
}

struct CurveCase {
    Curve curve;
    double x1, y1, x2, y2;
};

TEST(CurveTest, EachCurveIsItsCubicFromZeroToOne) {
    const CurveCase cases[] = {
        {Curve::easeInOut, 0.42, 0.0, 0.58, 1.0},
        {Curve::easeOut, 0.0, 0.0, 0.58, 1.0},
        {Curve::easeOutCubic, 0.33, 1.0, 0.68, 1.0},
        {Curve::linear, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(int(c.curve));
        EXPECT_EQ(platform::applyCurve(c.curve, 0.0), 0.0);
        EXPECT_EQ(platform::applyCurve(c.curve, 1.0), 1.0);
        EXPECT_EQ(platform::applyCurve(c.curve, -0.5), 0.0);
        EXPECT_EQ(platform::applyCurve(c.curve, 1.5), 1.0);
        double previous = 0;
        for (int i = 1; i < 20; ++i) {
            const double t = i / 20.0;
            const double v = platform::applyCurve(c.curve, t);
            EXPECT_NEAR(v, bezierByWalking(c.x1, c.y1, c.x2, c.y2, t), 1e-4) << "at " << t;
            EXPECT_GE(v, previous) << "at " << t;
            previous = v;
        }
    }
}

TEST(CurveTest, ShapesThatTheNamesPromise) {
    // In and out is symmetric; the outs are fast first; the cubic out is
    // close to 1 - (1 - t)^3.
    for (double t : {0.1, 0.25, 0.4}) {
        EXPECT_NEAR(platform::applyCurve(Curve::easeInOut, t) + platform::applyCurve(Curve::easeInOut, 1 - t), 1.0,
                    1e-6);
        EXPECT_LT(platform::applyCurve(Curve::easeInOut, t), t);
    }
    for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        EXPECT_GT(platform::applyCurve(Curve::easeOut, t), t);
        EXPECT_GT(platform::applyCurve(Curve::easeOutCubic, t), platform::applyCurve(Curve::easeOut, t));
        EXPECT_NEAR(platform::applyCurve(Curve::easeOutCubic, t), 1 - std::pow(1 - t, 3), 0.03);
    }
}

class TweenTest : public ::testing::Test {
protected:
    platform::TestEventLoop loop;
};

TEST_F(TweenTest, MovesWithTheLoopsFramesAndFinishesAtOne) {
    Tween tween;
    std::vector<double> values;
    auto end = tween.start(options(200ms), [&](double v) { values.push_back(v); });
    loop.runUntilIdle();
    EXPECT_TRUE(values.empty()) << "no time has passed";
    loop.advance(100ms);
    ASSERT_FALSE(values.empty());
    EXPECT_GT(values.back(), 0.4);
    EXPECT_LE(values.back(), 0.5);
    EXPECT_FALSE(end.isReady());
    EXPECT_TRUE(tween.running());
    loop.advance(100ms + Tween::frameInterval);
    ASSERT_TRUE(end.isReady());
    EXPECT_EQ(end.get(), TweenEnd::finished);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_EQ(tween.value(), 1.0);
    EXPECT_FALSE(tween.running());
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
    // One value per frame of a 60 Hz clock, not one per pumped frame.
    EXPECT_LE(values.size(), 14u);
    EXPECT_GE(values.size(), 11u);
    const auto count = values.size();
    loop.advance(1s);
    EXPECT_EQ(values.size(), count);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(TweenTest, OnlyADrawnFrameMovesIt) {
    loop.setAutoPumpFrames(false);
    Tween tween;
    std::vector<double> values;
    auto end = tween.start(options(100ms), [&](double v) { values.push_back(v); });
    loop.advance(1s);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(loop.frameRequested());
    loop.pumpFrame();
    // The first frame after a second of no frames lands at the end.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.back(), 1.0);
    loop.runUntilIdle();
    EXPECT_EQ(end.get(), TweenEnd::finished);
}

TEST_F(TweenTest, EachFrameShowsTheCurveAtItsTime) {
    Tween tween;
    const auto start = loop.now();
    std::vector<std::pair<double, double>> seen;  // (elapsed fraction, value)
    auto end = tween.start(options(200ms, Curve::easeOutCubic), [&](double v) {
        seen.emplace_back(std::chrono::duration<double>(loop.now() - start) / std::chrono::duration<double>(200ms), v);
    });
    loop.advance(1s);
    EXPECT_EQ(end.get(), TweenEnd::finished);
    ASSERT_GE(seen.size(), 3u);
    for (const auto& [t, v] : seen) EXPECT_DOUBLE_EQ(v, platform::applyCurve(Curve::easeOutCubic, t)) << "at " << t;
    // The cubic out is past halfway after a quarter of the time.
    EXPECT_GT(seen[2].second, 0.5);
}

TEST_F(TweenTest, CancelStopsWhereItIs) {
    Tween tween;
    std::vector<double> values;
    auto end = tween.start(options(200ms), [&](double v) { values.push_back(v); });
    loop.advance(50ms);
    tween.cancel();
    loop.runUntilIdle();
    ASSERT_TRUE(end.isReady());
    EXPECT_EQ(end.get(), TweenEnd::cancelled);
    const auto seen = values;
    loop.advance(1s);
    EXPECT_EQ(values, seen);
    EXPECT_LT(tween.value(), 0.5);
    EXPECT_FALSE(tween.running());
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(TweenTest, ANewRunCancelsTheOldOne) {
    Tween tween;
    int oldCalls = 0;
    auto first = tween.start(options(200ms), [&](double) { ++oldCalls; });
    loop.advance(40ms);
    const int before = oldCalls;
    auto second = tween.start(options(100ms), [](double) {});
    loop.advance(200ms);
    EXPECT_EQ(first.get(), TweenEnd::cancelled);
    EXPECT_EQ(second.get(), TweenEnd::finished);
    EXPECT_EQ(oldCalls, before);
}

TEST_F(TweenTest, CancellingFromItsOwnCallback) {
    Tween tween;
    int calls = 0;
    auto owned = std::make_shared<std::vector<int>>(64, 7);
    std::weak_ptr<std::vector<int>> watch = owned;
    // The callback still uses what it holds after cancelling its own run.
    auto end = tween.start(options(200ms), [&, owned = std::move(owned)](double) {
        ++calls;
        tween.cancel();
        calls += (*owned)[63] - 7;
    });
    loop.advance(1s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(end.get(), TweenEnd::cancelled);
    // Released once it returned.
    EXPECT_TRUE(watch.expired());
}

TEST_F(TweenTest, DestroyedTweenNeverCallsBack) {
    int calls = 0;
    platform::Future<TweenEnd> end;
    {
        Tween tween;
        end = tween.start(options(200ms), [&](double) { ++calls; });
        loop.advance(20ms);
    }
    const int before = calls;
    loop.advance(1s);
    EXPECT_EQ(calls, before);
    EXPECT_EQ(end.get(), TweenEnd::cancelled);
}

TEST_F(TweenTest, ReducedMotionJumpsToTheEndUnlessOptedOut) {
    struct Case {
        bool reduced;
        bool optOut;
        platform::Duration duration;
        bool jumps;
    };
    const Case cases[] = {
        {true, false, 200ms, true},
        {true, true, 90ms, false},
        {false, false, 200ms, false},
        {false, false, 0ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reduced << c.optOut << c.duration.count());
        Tween tween;
        TweenOptions o = options(c.duration);
        o.reducedMotion = c.reduced;
        o.animateUnderReducedMotion = c.optOut;
        std::vector<double> values;
        const int framesBefore = loop.framesDrawn();
        auto end = tween.start(o, [&](double v) { values.push_back(v); });
        if (c.jumps) {
            // At once, before the call returns and without a frame.
            EXPECT_EQ(values, std::vector<double>{1.0});
            loop.runUntilIdle();
            EXPECT_EQ(end.get(), TweenEnd::finished);
            EXPECT_EQ(loop.framesDrawn(), framesBefore);
        } else {
            EXPECT_TRUE(values.empty());
            loop.advance(c.duration / 2);
            ASSERT_FALSE(values.empty());
            EXPECT_LT(values.back(), 1.0);
            EXPECT_FALSE(end.isReady());
            loop.advance(c.duration);
            EXPECT_EQ(end.get(), TweenEnd::finished);
        }
    }
}

}  // namespace
