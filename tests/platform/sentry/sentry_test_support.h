#pragma once
// A started client that posts to a fake ingest on loopback, on a test loop.
#include <functional>

#include "platform/async/random.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "tests/platform/sentry/fake_ingest.h"

namespace sentry_test {

class ClientFixture {
public:
    explicit ClientFixture(std::function<void(platform::sentry::SentryOptions&)> extra = {}) : random(7) {
        auto f = platform::sentry::Sentry::init([&](platform::sentry::SentryOptions& o) {
            o.dsn = ingest.dsn();
            o.random = &random;
            if (extra) extra(o);
        });
        loop.runUntilIdle();
        f.get();
    }
    ~ClientFixture() { platform::sentry::Sentry::close(); }

    // Lets the transport deliver what was captured.
    void deliver() { loop.runUntilIdle(); }

    platform::TestEventLoop loop;
    FakeIngest ingest;
    platform::SeededRandom random;
};

}  // namespace sentry_test
