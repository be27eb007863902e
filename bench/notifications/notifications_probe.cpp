// The notifications poll on the UI thread: one poll re-reading 1,000 loaded
// notifications (twenty pages of 50, compared and published) next to one
// first-page load of 50, in this run, over an in-memory repository that
// answers at once, so what is timed is the controller's own work. Target:
// within 60x: three times the twenty pages, for the ids checked against the
// ones seen and the read flags compared before and after (medians of runs). Prints the figures and a PASS/FAIL line; exits 1 on a FAIL.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/providers/notifications/notification_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/providers/notifications/memory_notifications.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quorvane;
using namespace quorvane::notifications_test;

constexpr int kRuns = 9;
constexpr int kLoaded = 1000;
constexpr double kMaxRatio = 60;

double pollMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double pollMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct PollRun {
    double firstPageMs = 0;
    double pollMs = 0;
};

PollRun onePollRun() {
    platform::TestEventLoop loop;
    auto repo = std::make_shared<MemoryNotifications>();
    repo->fill("dana", kLoaded + 200, "n", 10);
    UserActivityTracker tracker{loop};
    auto polling = std::make_shared<SimplifiedPollingService>(tracker, std::make_shared<SteadyNetwork>());
    PollRun run;
    {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<NotificationRepository>(repo)));
        o.overrides.push_back(simplifiedPollingServiceProvider.overrideWithValue(polling));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith(
            [](platform::Ref) { return platform::Future<std::string>::ready(std::string("dana")); }));
        platform::ProviderContainer container(std::move(o));
        auto watch = platform::listen(container, notificationsControllerProvider, [](const auto*, const auto&) {});
        (void)platform::read(container, currentUIDAsyncProvider);
        loop.runUntilIdle();
        // The first page, timed.
        platform::invalidate(container, notificationsControllerProvider);
        auto start = Clock::now();
        (void)platform::read(container, notificationsControllerProvider);
        loop.runUntilIdle();
        run.firstPageMs = pollMs(Clock::now() - start);
        auto controller = platform::notifier(container, notificationsControllerProvider);
        while (platform::read(container, notificationsControllerProvider).valueOrNull()->notifications.size() <
               static_cast<std::size_t>(kLoaded)) {
            controller->loadMoreNotifications().ignore();
            loop.runUntilIdle();
        }
        // Five new ones, then one poll over the 1,000.
        auto& list = repo->byMember["dana"];
        for (int i = 0; i < 5; ++i) list.insert(list.begin(), notice("new" + std::to_string(i), "dana", i));
        start = Clock::now();
        controller->pollForNotificationUpdates().ignore();
        loop.runUntilIdle();
        run.pollMs = pollMs(Clock::now() - start);
        watch.close();
    }
    polling->dispose();
    loop.runUntilIdle();
    return run;
}

}  // namespace

int main() {
    std::vector<double> first;
    std::vector<double> polls;
    for (int i = 0; i < kRuns; ++i) {
        const PollRun r = onePollRun();
        first.push_back(r.firstPageMs);
        polls.push_back(r.pollMs);
    }
    const double firstMs = pollMedian(first);
    const double pollMsMedian = pollMedian(polls);
    const double ratio = firstMs > 0 ? pollMsMedian / firstMs : 0;
    std::printf("first page of 50: %.3f ms (median of %d)\n", firstMs, kRuns);
    std::printf("poll over %d loaded: %.3f ms (median of %d)\n", kLoaded, pollMsMedian, kRuns);
    std::printf("ratio %.2f, target at most %.1f: %s\n", ratio, kMaxRatio, ratio <= kMaxRatio ? "PASS" : "FAIL");
    return ratio <= kMaxRatio ? 0 : 1;
}
