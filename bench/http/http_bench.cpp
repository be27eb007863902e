// One GET round trip through the REST client's whole interceptor chain,
// next to the same request made with bare libcurl, against a loopback server;
// with event_stream_bench.cpp, the event-stream reader against bare libcurl
// parsing the same stream. Prints both ratios against their targets (1.2x)
// and a PASS or FAIL line each; exits 1 on a FAIL.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "bench/ratio_main.h"
#include "platform/async/test_event_loop.h"

namespace {

struct Server {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    Server() {
        http.set_keep_alive_max_count(1000000);
        http.set_tcp_nodelay(true);
        // Both sides ask for compressed answers; the server sends this one
        // as it is (it compresses only a bare "application/json"), so
        // neither side's time is the server's Brotli.
        http.Get("/items", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"items":[{"id":"i1"},{"id":"i2"}]})", "application/json; charset=utf-8");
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
    // The same wire as the client: compressed answers accepted, and the
    // header fields the chain adds (the server reads every byte of them).
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_slist* fields = nullptr;
    for (const char* field : {"Content-Type: application/json", "X-Quorvane-App-Version: 1.0.0+1",
                              "X-Client-Id: 00000000-0000-0000-0000-000000000000",
                              "Authorization: Bearer bench-token"})
        fields = curl_slist_append(fields, field);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, fields);
    for (auto _ : state) {
        if (curl_easy_perform(e) != CURLE_OK) state.SkipWithError("request failed");
    }
    curl_easy_cleanup(e);
    curl_slist_free_all(fields);
}
BENCHMARK(BM_BareLibcurlGet)->UseRealTime();

// The app's REST client of the loopback server, with its whole chain.
std::shared_ptr<quorvane::VexoInstance> apiClient() {
    auto hooks = std::make_shared<quorvane::RestSessionHooks>();
    hooks->currentBearer = [] { return std::optional<std::string>("bench-token"); };
    hooks->appVersion = [] { return std::optional<std::string>("1.0.0+1"); };
    quorvane::ApiConfig config;
    config.apiBaseUrl = server().url();
    config.oauthClientId = "00000000-0000-0000-0000-000000000000";
    auto instance = quorvane::VexoInstance::create(hooks, {}, config);
    return instance;
}

void BM_FullChainGet(benchmark::State& state) {
    platform::TestEventLoop loop;
    auto instance = apiClient();
    for (auto _ : state) {
        auto f = instance->client()->get("/items");
        loop.runUntilIdle();
        if (!f.hasValue()) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_FullChainGet)->UseRealTime();

// Where the chain's time goes. The same GET on a client without
// interceptors: the bare wire, run on the loop's own thread, plus the
// client's per-request work (a transfer set up and torn down, the answer
// decoded and handed on through its futures).
void BM_PlainVexoGet(benchmark::State& state) {
    platform::TestEventLoop loop;
    platform::BaseOptions o;
    o.baseUrl = server().url();
    auto client = platform::Vexo::create(o);
    for (auto _ : state) {
        auto f = client->get("/items");
        loop.runUntilIdle();
        if (!f.hasValue()) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_PlainVexoGet)->UseRealTime();

// The whole interceptor chain with no wire at all: a last request step
// answers at once and the response steps run on that answer.
void BM_FullChainWithoutWire(benchmark::State& state) {
    platform::TestEventLoop loop;
    auto instance = apiClient();
    auto answer = platform::ResponseData::fromJson(nlohmann::ordered_json::parse(R"({"items":[{"id":"i1"},{"id":"i2"}]})"));
    instance->client()->interceptors().push_back(std::make_shared<platform::InterceptorsWrapper>(
        [answer](platform::RequestOptions o) {
            platform::Response r;
            r.requestOptions = std::move(o);
            r.statusCode = 200;
            r.data = answer;
            return platform::makeReadyFuture(platform::RequestStep::resolve(std::move(r), true));
        }));
    for (auto _ : state) {
        auto f = instance->client()->get("/items");
        loop.runUntilIdle();
        if (!f.hasValue()) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_FullChainWithoutWire)->UseRealTime();

// The two hops alone: a task to another thread that waits on its own, and
// its answer posted back to the loop, as a transfer on the I/O thread
// (a stream, a download, an upload) costs.
void BM_ThreadHopRoundTrip(benchmark::State& state) {
    platform::TestEventLoop loop;
    std::mutex m;
    std::condition_variable cv;
    bool pending = false, stop = false;
    platform::EventLoop* target = &loop;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [&] { return pending || stop; });
            if (stop) return;
            pending = false;
            target->postFromThread([] {});
            target->endExternalWork();
        }
    });
    for (auto _ : state) {
        loop.beginExternalWork();
        {
            std::lock_guard<std::mutex> lock(m);
            pending = true;
        }
        cv.notify_one();
        loop.runUntilIdle();
    }
    {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
    }
    cv.notify_one();
    worker.join();
}
BENCHMARK(BM_ThreadHopRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv,
        {{"REST chain GET", "BM_FullChainGet", "BM_BareLibcurlGet", 1.2},
         {"event-stream reader", "BM_EventStreamReader", "BM_BareLibcurlParsedEvents", 1.2}});
}
