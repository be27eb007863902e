#include <gtest/gtest.h>

#include "app/services/product_events/app_opened_tracker.h"

using platform::AppLifecycleState;
using quorvane::AppOpenedTracker;

TEST(AppOpenedTrackerTest, CountsStartsInTheForegroundAndReturnsFromAway) {
    using S = AppLifecycleState;
    struct Case {
        const char* what;
        std::optional<S> start;
        std::vector<S> changes;
        int openings;
    };
    const std::vector<Case> cases{
        {"started with no state reported", std::nullopt, {}, 1},
        {"started resumed", S::resumed, {}, 1},
        {"started inactive", S::inactive, {}, 0},
        {"started hidden, then shown", S::hidden, {S::inactive, S::resumed}, 1},
        {"started paused, never shown", S::paused, {S::hidden}, 0},
        {"focus lost and regained", S::resumed, {S::inactive, S::resumed, S::inactive, S::resumed}, 1},
        {"minimised and restored", S::resumed, {S::inactive, S::hidden, S::inactive, S::resumed}, 2},
        {"paused twice", S::resumed, {S::paused, S::resumed, S::paused, S::resumed}, 3},
        {"detached and back", std::nullopt, {S::detached, S::resumed}, 2},
        {"resumed reported twice", S::hidden, {S::resumed, S::resumed}, 1},
    };
    for (const Case& c : cases) {
        int openings = 0;
        AppOpenedTracker tracker(c.start, [&] { ++openings; });
        for (S s : c.changes) tracker.didChangeAppLifecycleState(s);
        EXPECT_EQ(openings, c.openings) << c.what;
    }
}
