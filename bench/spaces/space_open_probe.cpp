// Opening a space to its first rows: the space by id and the first page of
// its feed, read and decoded by the space and post repositories through the
// app's REST client, against the local backend in this process with every
// answer waiting 5 ms; next to the same two GETs sent by bare libcurl on one
// handle, in this run. Target: within 1.5x (medians of runs). Prints the
// figures and a PASS/FAIL line; exits 1 on a FAIL.
#include <curl/curl.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/space/space_repository.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 9;
constexpr int kOpens = 10;
constexpr double kMaxRatio = 1.5;
const char* kPassword = "bench-demo-password";

double openMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double openMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The two GETs one after the other, as the page waits for the space first.
double curlOpens(CURL* easy, const std::string& base, curl_slist* headers, const std::string& spaceId, int& failures) {
    auto discard = +[](char*, size_t size, size_t n, void*) -> size_t { return size * n; };
    const std::string urls[] = {base + "/spaces/" + spaceId,
                                base + "/postables/space_postables/" + spaceId + "?page=1&limit=" +
                                    std::to_string(kPostableFeedPageSize) + "&includePolls=true"};
    const auto t0 = Clock::now();
    for (int i = 0; i < kOpens; ++i) {
        for (const std::string& url : urls) {
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
            long status = 0;
            if (curl_easy_perform(easy) != CURLE_OK) ++failures;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (status != 200) ++failures;
        }
    }
    return openMs(Clock::now() - t0) / kOpens;
}

template <class T>
bool settle(platform::TestEventLoop& loop, platform::Future<T>& f) {
    while (!f.isReady()) {
        loop.runUntilIdle();
        if (!f.isReady()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    try {
        f.get();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    devserver::DevServerOptions o;
    o.port = 0;
    o.demoEmail = "demo@quorvane.test";
    o.demoPassword = kPassword;
    o.signingKey = "a signing key for the bench, 32+ bytes";
    o.passwordHashIterations = 1000;
    o.latency = std::chrono::milliseconds(5);
    devserver::DevServer server(o);
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    auto signedIn = client.Post("/sso/public/auth/v2", Json{{"email", "demo@quorvane.test"}, {"password", kPassword}}.dump(),
                                "application/json");
    if (!signedIn || signedIn->status != 200) {
        std::printf("FAIL space open: the local backend refused the sign-in\n");
        return 1;
    }
    const std::string bearer = Json::parse(signedIn->body).value("access_token", "");
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string spaceId = devserver::demoSpaceId("endo-forum");

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    session.bearer = bearer;
    ApiConfig config;
    config.apiBaseUrl = base;
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    PollEtagInterceptor::instance()->clear();
    auto api = VexoInstance::create(session.hooks(), std::nullopt, config);
    SpaceRepositoryImpl spaces(api);
    PostableRepositoryImpl posts(api);

    CURL* easy = curl_easy_init();
    const std::string auth = "Authorization: Bearer " + bearer;
    curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
    std::vector<double> opened, bare;
    int failures = 0, bareFailures = 0;
    std::size_t rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(curlOpens(easy, base, headers, spaceId, bareFailures));
        const auto t0 = Clock::now();
        for (int i = 0; i < kOpens; ++i) {
            auto space = spaces.getSpaceById(spaceId);
            if (!settle(loop, space)) ++failures;
            auto page = posts.getSpacePostables(spaceId, 1);
            if (!settle(loop, page)) ++failures;
            else rows = page.get().postables.size();
        }
        opened.push_back(openMs(Clock::now() - t0) / kOpens);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    const double ratio = openMedian(opened) / openMedian(bare);
    std::printf("space open: %zu first rows: repositories %.2f ms, bare curl %.2f ms, ratio %.2f (target <= %.1f); "
                "failed: app %d, bare %d\n",
                rows, openMedian(opened), openMedian(bare), ratio, kMaxRatio, failures, bareFailures);
    const bool ok = ratio <= kMaxRatio && failures == 0 && bareFailures == 0 && rows > 0;
    std::printf("%s space open\n", ok ? "PASS" : "FAIL");
    server.stop();
    curl_global_cleanup();
    return ok ? 0 : 1;
}
