#pragma once
// The service started against a fake ingest on loopback, on a test loop.
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/random.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "tests/app/services/error_reporting/test_routes.h"
#include "tests/platform/sentry/fake_ingest.h"

namespace error_reporting_test {

class ServiceFixture {
public:
    explicit ServiceFixture(quorvane::SentryService::PackageInfo info = {"1.4.0", "42"}) : random(11) {
        quorvane::SentryService::Settings s;
        s.dsn = ingest.dsn();
        s.packageInfo = [info] { return info; };
        s.apiBaseUrl = std::string("https://") + kTestApiHost;
        s.random = &random;
        auto f = quorvane::SentryService::init({}, s);
        loop.runUntilIdle();
        f.get();
    }
    ~ServiceFixture() { platform::sentry::Sentry::close(); }

    void deliver() { loop.runUntilIdle(); }
    // The service samples one transaction in ten in "prod"; tests of
    // transactions need every one.
    void sampleEveryTransaction() {
        auto options = platform::sentry::Sentry::currentOptions();
        if (!options) return;
        platform::sentry::Sentry::init([&](platform::sentry::SentryOptions& o) {
            o = *options;
            o.transport = nullptr;
            o.tracesSampleRate = 1.0;
        }).ignore();
    }
    quorvane::SentryService& service() { return quorvane::SentryService::instance(); }

    platform::TestEventLoop loop;
    sentry_test::FakeIngest ingest;
    platform::SeededRandom random;
};

}  // namespace error_reporting_test
