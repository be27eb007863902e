// One GET round trip through the REST client's whole interceptor chain,
// next to the same request made with bare libcurl, against a loopback server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <thread>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"

namespace {

struct Server {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    Server() {
        http.set_keep_alive_max_count(1000000);
        http.set_tcp_nodelay(true);
        http.Get("/items", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"items":[{"id":"i1"},{"id":"i2"}]})", "application/json");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    ~Server() {
        http.stop();
        thread.join();
    }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

Server& server() {
    static Server s;
    return s;
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

void BM_BareLibcurlGet(benchmark::State& state) {
    CURL* e = curl_easy_init();
    std::string url = server().url("/items");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The same wire as the client: compressed answers accepted.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    for (auto _ : state) {
        if (curl_easy_perform(e) != CURLE_OK) state.SkipWithError("request failed");
    }
    curl_easy_cleanup(e);
}
BENCHMARK(BM_BareLibcurlGet)->UseRealTime();

void BM_FullChainGet(benchmark::State& state) {
    platform::TestEventLoop loop;
    auto hooks = std::make_shared<quorvane::RestSessionHooks>();
    hooks->currentBearer = [] { return std::optional<std::string>("bench-token"); };
    hooks->appVersion = [] { return std::optional<std::string>("1.0.0+1"); };
    quorvane::ApiConfig config;
    config.apiBaseUrl = server().url();
    config.oauthClientId = "00000000-0000-0000-0000-000000000000";
    auto instance = quorvane::VexoInstance::create(hooks, {}, config);
    for (auto _ : state) {
        auto f = instance->client()->get("/items");
        loop.runUntilIdle();
        if (!f.hasValue()) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_FullChainGet)->UseRealTime();

}  // namespace
