// Event throughput: the event-stream reader (transport thread, loop, parser,
// back-pressure, pulled one event at a time) against bare libcurl reading
// the same bytes on one thread, in the same run, from the same server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <thread>

#include "platform/async/test_event_loop.h"
#include "platform/http/event_stream_reader.h"

namespace {

constexpr int kEvents = 20000;

struct EventServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::string body;
    EventServer() {
        for (int i = 0; i < kEvents; ++i)
            body += "id: " + std::to_string(i) + "\ndata: {\"type\":\"token\",\"text\":\"word" + std::to_string(i) +
                    "\"}\n\n";
        http.set_keep_alive_max_count(1000000);
        http.set_tcp_nodelay(true);
        http.Post("/stream", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/event-stream", [this](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body.data() + offset, std::min<std::size_t>(16384, body.size() - offset));
            });
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    ~EventServer() {
        http.stop();
        thread.join();
    }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

EventServer& eventServer() {
    static EventServer s;
    return s;
}

size_t count(char*, size_t size, size_t n, void* total) {
    *static_cast<std::size_t*>(total) += size * n;
    return size * n;
}

void BM_BareLibcurlEventBytes(benchmark::State& state) {
    CURL* e = curl_easy_init();
    std::string url = eventServer().url("/stream");
    std::size_t total = 0;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "{}");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &count);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &total);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        total = 0;
        if (curl_easy_perform(e) != CURLE_OK || total != eventServer().body.size()) state.SkipWithError("failed");
    }
    curl_easy_cleanup(e);
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * eventServer().body.size()));
}
BENCHMARK(BM_BareLibcurlEventBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

// Events taken one future at a time, or a burst per future.
platform::Future<int> readAll(std::shared_ptr<platform::EventStreamReader> reader, bool bursts) {
    int n = 0;
    for (;;) {
        if (bursts) {
            auto f = reader->nextBatch();
            platform::EventBatch batch = co_await std::move(f);
            if (batch.empty()) break;
            n += static_cast<int>(batch.size());
        } else {
            auto f = reader->next();
            std::optional<platform::ServerSentEvent> ev = co_await std::move(f);
            if (!ev) break;
            ++n;
        }
    }
    co_return n;
}

void readEvents(benchmark::State& state, bool bursts) {
    platform::TestEventLoop loop;
    platform::BaseOptions o;
    o.baseUrl = eventServer().url();
    auto client = platform::Vexo::create(o);
    for (auto _ : state) {
        platform::EventStreamRequest r;
        r.path = "/stream";
        r.body = platform::RequestData::text("{}");
        auto opened = platform::EventStreamReader::open(client, r);
        loop.runUntilIdle();
        if (!opened.hasValue()) {
            state.SkipWithError("open failed");
            break;
        }
        auto done = readAll(opened.get(), bursts);
        loop.runUntilIdle();
        if (!done.hasValue() || done.get() != kEvents) state.SkipWithError("events missing");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * eventServer().body.size()));
}

void BM_EventStreamReader(benchmark::State& state) { readEvents(state, true); }
BENCHMARK(BM_EventStreamReader)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventStreamReaderOneByOne(benchmark::State& state) { readEvents(state, false); }
BENCHMARK(BM_EventStreamReaderOneByOne)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
