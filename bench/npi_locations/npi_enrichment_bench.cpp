// Enriching the five addresses of Grace Liu's registry record (NPI
// 1554433221) through the place service of the local backend, with the
// answer for one address (2101 N Northlake Way) held back by the backend's
// `places-latency`: all five sent together, as the enhancement service sends
// them, next to the same five requests made one after another. The counter
// "ratio" is the time together over the time one after another, measured in
// the same run; with one slow answer it stays near the slow answer over the
// sum of all five.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/api/vexo_instance.h"
#include "app/services/npi/npi_location_enhancement_service.h"
#include "app/services/places/google_places_enhancement_service.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;

constexpr int kDelayMs = 40;

NPIPracticeLocation address(const char* purpose, const char* line, const char* city, const char* zip) {
    return NPIPracticeLocation{std::string(line), std::nullopt, std::string(city), std::string("WA"),
                               std::string(zip),  std::nullopt, std::string(purpose) == "MAILING",
                               std::string(purpose)};
}

// The record's five addresses, as the registry gives them.
std::vector<NPIPracticeLocation> graceLiuAddresses() {
    return {address("LOCATION", "1200 5TH AVE", "SEATTLE", "98101"),
            address("MAILING", "400 BROAD ST", "SEATTLE", "98109"),
            address("LOCATION", "2101 N NORTHLAKE WAY", "SEATTLE", "98103"),
            address("LOCATION", "10500 NE 8TH ST", "BELLEVUE", "98004"),
            address("LOCATION", "3000 LANDERHOLM CIR SE", "BELLEVUE", "98007")};
}

struct Backend {
    std::unique_ptr<devserver::DevServer> server;
    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    Backend() {
        devserver::DevServerOptions options;
        options.port = 0;
        options.demoEmail = "bench@quorvane.test";
        options.demoPassword = "bench-demo-password";
        options.signingKey = "a signing key for the enrichment bench, 32+ bytes";
        options.passwordHashIterations = 1000;
        options.settings["places-latency"] = std::to_string(kDelayMs);
        options.settings["places-latency-match"] = "northlake";
        server = std::make_unique<devserver::DevServer>(std::move(options));
        server->start();
        ApiConfig config = apiConfig();
        config.apiBaseUrl = server->baseUrl();
        // The enhancement route is open: no bearer.
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
    }
    template <class T>
    T wait(platform::Future<T> f) {
        while (!f.isReady()) {
            loop.runUntilIdle();
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return f.get();
    }
};

Backend& backend() {
    static Backend b;
    return b;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_EnrichFiveAddressesOneDelayed(benchmark::State& state) {
    Backend& b = backend();
    NPILocationEnhancementService together(b.api->client());
    GooglePlacesEnhancementService places(b.api->client());
    const auto addresses = graceLiuAddresses();
    double togetherMs = 0;
    double sequentialMs = 0;
    std::size_t enhanced = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto all = b.wait(together.enhanceNPIPracticeLocations(addresses));
        const double t = msSince(start);
        togetherMs += t;
        enhanced = all.size();

        start = Clock::now();
        for (const auto& a : addresses) benchmark::DoNotOptimize(b.wait(places.enhancePracticeLocationFromNPI(a)));
        sequentialMs += msSince(start);
        state.SetIterationTime(t / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["together_ms"] = togetherMs / n;
    state.counters["one_after_another_ms"] = sequentialMs / n;
    state.counters["ratio"] = sequentialMs > 0 ? togetherMs / sequentialMs : 0;
    state.counters["enhanced"] = static_cast<double>(enhanced);
    state.counters["delay_ms"] = kDelayMs;
}
BENCHMARK(BM_EnrichFiveAddressesOneDelayed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
