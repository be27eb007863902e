#include <gtest/gtest.h>

#include "app/api/realtime_auth.h"
#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"

using namespace platform;
using namespace quorvane;

namespace {
// A refresh service double: one refresh at a time, shared by its callers.
struct RefreshService {
    SingleFlight<bool> flight;
    int runs = 0;
    bool succeeds = true;
    bool unavailable = false;
    std::optional<bool> lastUnavailable;
    Future<bool> refreshThroughOutage() {
        return flight.run([this] {
            ++runs;
            return delay(100ms).then([this] {
                lastUnavailable = !succeeds && unavailable;
                return succeeds;
            });
        });
    }
};
}  // namespace

TEST(RealtimeAuthTest, TokenComesFromTheSessionAndRefreshIsShared) {
    TestEventLoop loop;
    bool latched = false;
    std::optional<std::string> stored = "tok";
    RefreshService service;
    int serviceReads = 0;
    RealtimeAuthSources sources;
    sources.currentBearer = [&]() -> std::optional<std::string> {
        if (latched) return std::nullopt;
        return stored;
    };
    sources.tokenRefreshService = [&] {
        ++serviceReads;
        return RealtimeAuthSources::Refresher{[&] { return service.refreshThroughOutage(); },
                                              [&] { return service.lastUnavailable.value_or(false); }};
    };
    RealtimeAuth auth = realtimeAuth(sources);
    EXPECT_EQ(auth.token(), "tok");
    latched = true;
    EXPECT_EQ(auth.token(), std::nullopt);

    auto a = auth.refresh();
    auto b = auth.refresh();
    loop.advance(100ms);
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
    EXPECT_EQ(service.runs, 1);
    EXPECT_EQ(serviceReads, 2);

    service.succeeds = false;
    service.unavailable = true;
    auto c = auth.refresh();
    loop.advance(100ms);
    EXPECT_FALSE(c.get());
    EXPECT_TRUE(auth.refreshUnavailable());
    service.unavailable = false;
    auto d = auth.refresh();
    loop.advance(100ms);
    EXPECT_FALSE(d.get());
    EXPECT_FALSE(auth.refreshUnavailable());
}
