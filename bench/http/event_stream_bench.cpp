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

// Posts to the stream with bare libcurl on this thread, `write` taking
// every chunk; `check` says whether a run got everything.
template <class Check>
void bareStreamRuns(benchmark::State& state, curl_write_callback write, void* data, Check check) {
    CURL* e = curl_easy_init();
    std::string url = eventServer().url("/stream");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "{}");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, data);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        if (curl_easy_perform(e) != CURLE_OK || !check()) state.SkipWithError("failed");
    }
    curl_easy_cleanup(e);
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * eventServer().body.size()));
}

void BM_BareLibcurlEventBytes(benchmark::State& state) {
    std::size_t total = 0;
    bareStreamRuns(state, &count, &total, [&] {
        bool all = total == eventServer().body.size();
        total = 0;
        return all;
    });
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
        auto reader = opened.get();
        auto done = readAll(reader, bursts);
        loop.runUntilIdle();
        if (!done.hasValue() || done.get() != kEvents) state.SkipWithError("events missing");
        auto stats = reader->stats();
        state.counters["pauses"] = stats.pauses;
        state.counters["peakUnread"] = static_cast<double>(stats.peakUnread);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * eventServer().body.size()));
}

void BM_EventStreamReader(benchmark::State& state) { readEvents(state, true); }
BENCHMARK(BM_EventStreamReader)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventStreamReaderOneByOne(benchmark::State& state) { readEvents(state, false); }
BENCHMARK(BM_EventStreamReaderOneByOne)->UseRealTime()->Unit(benchmark::kMillisecond);

// The least any reader of the stream does: bare libcurl on one thread, the
// same parser splitting the bytes into events. The gap between this and the
// bytes alone is the parsing; the rest of the reader's cost is the hops.
struct ParseSink {
    platform::EventStreamParser parser;
    platform::EventBatch out;
    std::size_t events = 0;
};
size_t parseChunk(char* data, size_t size, size_t n, void* p) {
    auto* s = static_cast<ParseSink*>(p);
    s->parser.feed(std::string_view(data, size * n), s->out);
    s->events += s->out.size();
    s->out.clear();
    return size * n;
}
void BM_BareLibcurlParsedEvents(benchmark::State& state) {
    ParseSink sink;
    bareStreamRuns(state, &parseChunk, &sink, [&] {
        bool all = sink.events == kEvents;
        sink.events = 0;
        return all;
    });
}
BENCHMARK(BM_BareLibcurlParsedEvents)->UseRealTime()->Unit(benchmark::kMillisecond);

// The transport's hops alone: the answer's chunks reach the loop through
// the client and its back-pressure, and nothing parses them.
void BM_StreamChunksOnly(benchmark::State& state) {
    platform::TestEventLoop loop;
    platform::BaseOptions o;
    o.baseUrl = eventServer().url();
    auto client = platform::Vexo::create(o);
    for (auto _ : state) {
        platform::Options ro;
        ro.responseType = platform::ResponseType::stream;
        ro.flow = std::make_shared<platform::StreamFlow>();
        auto flow = ro.flow;
        auto sent = client->request("POST", "/stream", platform::RequestData::text("{}"), {}, ro, std::nullopt);
        loop.runUntilIdle();
        platform::Response r = sent.get();
        std::size_t total = 0;
        bool done = false;
        auto sub = r.data.stream()->listen(
            [&](const std::string& c) { total += c.size(); flow->consumed(c.size()); },
            [&](std::exception_ptr) { done = true; }, [&] { done = true; });
        loop.runUntilIdle();
        if (!done || total != eventServer().body.size()) state.SkipWithError("bytes missing");
        state.counters["pauses"] = flow->pauses();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * eventServer().body.size()));
}
BENCHMARK(BM_StreamChunksOnly)->UseRealTime()->Unit(benchmark::kMillisecond);

// The parser alone, fed the stream in the chunks the server sends.
void BM_ParserOnly(benchmark::State& state) {
    const std::string& body = eventServer().body;
    for (auto _ : state) {
        platform::EventStreamParser p;
        platform::EventBatch out;
        std::size_t n = 0;
        for (std::size_t off = 0; off < body.size(); off += 16384) {
            p.feed(std::string_view(body).substr(off, 16384), out);
            n += out.size();
            out.clear();
        }
        if (n != kEvents) state.SkipWithError("events missing");
    }
}
BENCHMARK(BM_ParserOnly)->Unit(benchmark::kMillisecond);

}  // namespace
