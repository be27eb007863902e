// Server-sent events: the framing, and the reader against a real loopback
// server: chunking, order, back-pressure, cancel, silence, refusals and the
// refresh of a 401 before the stream begins.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <condition_variable>
#include <nlohmann/json.hpp>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EVENT_STREAM_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EVENT_STREAM_TEST_ASAN 1
#endif
#ifdef EVENT_STREAM_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/event_stream_parser.h"
#include "platform/http/event_stream_reader.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/http/vexo_failures.h"

using namespace platform;
using testing_http::LoopbackServer;
using testing_http::failureOf;
using testing_http::vexoOf;
using json = nlohmann::ordered_json;

namespace {

std::vector<ServerSentEvent> parseAll(const std::vector<std::string>& chunks) {
    EventStreamParser parser;
    std::vector<ServerSentEvent> out;
    for (const auto& c : chunks) parser.feed(c, out);
    return out;
}

// The same chunks parsed into batches: one batch for the whole input, or a
// fresh one per chunk as a reader that takes every burst sees them.
std::vector<ServerSentEvent> parseBatches(const std::vector<std::string>& chunks, bool freshPerChunk) {
    EventStreamParser parser;
    std::vector<ServerSentEvent> out;
    EventBatch batch;
    auto drain = [&] {
        for (ServerSentEventView ev : batch) out.push_back(ev.owned());
        batch = EventBatch();
    };
    for (const auto& c : chunks) {
        parser.feed(c, batch);
        if (freshPerChunk) drain();
    }
    drain();
    return out;
}

ServerSentEvent sse(std::string data, std::string type = "message", std::string id = "") {
    ServerSentEvent e;
    e.type = std::move(type);
    e.data = std::move(data);
    e.lastEventId = std::move(id);
    return e;
}

}  // namespace

TEST(EventStreamParserTest, FramesEventsAsTheFormatSays) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<ServerSentEvent> events;
    };
    const std::vector<Case> cases = {
        {"lf", "data: a\n\n", {sse("a")}},
        {"crlf", "data: a\r\n\r\n", {sse("a")}},
        {"cr", "data: a\r\r", {sse("a")}},
        {"data lines joined", "data: one\ndata: two\n\n", {sse("one\ntwo")}},
        {"no space after colon", "data:x\n\n", {sse("x")}},
        {"only one space dropped", "data:  x\n\n", {sse(" x")}},
        {"type and id", "event: token\nid: 7\ndata: {}\n\n", {sse("{}", "token", "7")}},
        {"id persists", "id: 1\ndata: a\n\ndata: b\n\n", {sse("a", "message", "1"), sse("b", "message", "1")}},
        {"type resets", "event: x\ndata: a\n\ndata: b\n\n", {sse("a", "x"), sse("b")}},
        {"comments ignored", ": keep-alive\ndata: a\n: more\n\n", {sse("a")}},
        {"no data, no event", "event: x\n\nid: 3\n\n", {}},
        {"empty data is an event", "data\n\n", {sse("")}},
        {"unknown fields ignored", "foo: bar\ndata: a\n\n", {sse("a")}},
        {"unfinished event dropped", "data: a\n\ndata: b\n", {sse("a")}},
        {"byte-order mark dropped", "\xEF\xBB\xBF" "data: a\n\n", {sse("a")}},
        {"mixed line ends", "data: a\r\ndata: b\rdata: c\n\r\n", {sse("a\nb\nc")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseAll({c.input}), c.events) << c.name;
        // The same bytes split at every point, and byte by byte.
        for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
            std::vector<std::string> halves = {c.input.substr(0, cut), c.input.substr(cut)};
            EXPECT_EQ(parseAll(halves), c.events) << c.name << " cut " << cut;
            EXPECT_EQ(parseBatches(halves, false), c.events) << c.name << " cut " << cut << " one batch";
            EXPECT_EQ(parseBatches(halves, true), c.events) << c.name << " cut " << cut << " batch per chunk";
        }
        std::vector<std::string> bytes;
        for (char ch : c.input) bytes.emplace_back(1, ch);
        EXPECT_EQ(parseAll(bytes), c.events) << c.name << " byte by byte";
        EXPECT_EQ(parseBatches(bytes, true), c.events) << c.name << " byte by byte, batch per chunk";
    }
}

TEST(EventStreamParserTest, EventsAfterABatchWasTakenKeepTheirOwnText) {
    // An event begun before its batch was handed on ends in the next batch,
    // and a slice keeps the text of exactly its events.
    EventStreamParser p;
    EventBatch first;
    p.feed("event: a\nid: 1\ndata: one\n\ndata: tw", first);
    EventBatch second;
    p.feed("o\ndata: more\n\nevent: c\ndata: three\n\n", second);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].owned(), sse("one", "a", "1"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].owned(), sse("two\nmore", "message", "1"));
    EXPECT_EQ(second[1].owned(), sse("three", "c", "1"));
    EventBatch tail = second.slice(1, 5);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].owned(), sse("three", "c", "1"));
    EXPECT_EQ(tail.bytesFrom(0), std::string("threec1").size());
    EXPECT_TRUE(second.slice(2, 1).empty());
}

TEST(EventStreamParserTest, ALargeBatchSpreadOverSeveralBuffersReadsAsOne) {
    EventStreamParser p;
    EventBatch batch;
    std::vector<ServerSentEvent> want;
    std::string wire;
    for (int i = 0; i < 3000; ++i) {
        std::string data = std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i);
        wire += "id: " + std::to_string(i) + "\ndata: " + data + "\n\n";
        want.push_back(sse(data, "message", std::to_string(i)));
    }
    for (std::size_t off = 0; off < wire.size(); off += 10000) p.feed(std::string_view(wire).substr(off, 10000), batch);
    ASSERT_EQ(batch.size(), want.size());
    std::vector<ServerSentEvent> got;
    for (ServerSentEventView ev : batch) got.push_back(ev.owned());
    EXPECT_EQ(got, want);
    EXPECT_EQ(batch[2999].owned(), want[2999]);
    EventBatch mid = batch.slice(1000, 1500);
    ASSERT_EQ(mid.size(), 1500u);
    for (std::size_t k = 0; k < mid.size(); ++k) ASSERT_EQ(mid[k].owned(), want[1000 + k]) << k;
    std::size_t bytes = 0;
    for (std::size_t k = 1000; k < want.size(); ++k)
        bytes += want[k].data.size() + want[k].type.size() + want[k].lastEventId.size();
    EXPECT_EQ(batch.bytesFrom(1000), bytes);
    // Dropping the leading buffers keeps every later event where it was.
    std::size_t dropped = batch.dropBefore(1000);
    EXPECT_GT(dropped, 0u);
    EXPECT_LE(dropped, 1000u);
    ASSERT_EQ(batch.size(), want.size() - dropped);
    EXPECT_EQ(batch[1000 - dropped].owned(), want[1000]);
    EXPECT_EQ(batch[batch.size() - 1].owned(), want.back());
}

TEST(EventStreamParserTest, TheLastEventIdIsKeptOncePerChangeAndCountsTowardTheEventCap) {
    const std::string id(64 * 1024, 'i');
    EventStreamParser p;
    p.setMaxEventBytes(1024 * 1024);
    EventBatch batch;
    std::string wire = "id: " + id + "\n";
    for (int i = 0; i < 2000; ++i) wire += "data:x\n\n";
    wire += "id: 7\ndata:y\n\n";
    p.feed(wire, batch);
    ASSERT_EQ(batch.size(), 2001u);
    EXPECT_EQ(batch[0].owned(), sse("x", "message", id));
    EXPECT_EQ(batch[1999].owned(), sse("x", "message", id));
    EXPECT_EQ(batch[2000].owned(), sse("y", "message", "7"));
    // One copy of the long id, not one per event.
    EXPECT_LT(batch.heldBytes(), id.size() + 2001 * 100);
    EventBatch tail = batch.slice(1500, 501);
    EXPECT_EQ(tail[0].owned(), sse("x", "message", id));
    EXPECT_EQ(tail[500].owned(), sse("y", "message", "7"));
    EXPECT_FALSE(p.tooLarge());

    // An id that alone passes the cap fails the stream, as a long event does.
    EventStreamParser capped;
    capped.setMaxEventBytes(16 * 1024);
    EventBatch out;
    capped.feed("id: " + std::string(20 * 1024, 'j') + "\n", out);
    EXPECT_TRUE(capped.tooLarge());
    EXPECT_TRUE(out.empty());
}

TEST(EventStreamParserTest, AFeedStopsRightAfterTheEventThatFillsItsRoom) {
    EventStreamParser p;
    EventBatch batch;
    const std::string wire = "data: 1\n\ndata: 2\r\n\r\ndata: 3\n\ndata: 4\n\n";
    std::size_t taken = p.feed(wire, batch, FeedRoom{2, SIZE_MAX});
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(wire.substr(taken), "data: 3\n\ndata: 4\n\n");
    // A room of one byte still takes one whole event.
    taken += p.feed(std::string_view(wire).substr(taken), batch, FeedRoom{SIZE_MAX, 1});
    ASSERT_EQ(batch.size(), 3u);
    taken += p.feed(std::string_view(wire).substr(taken), batch, FeedRoom{});
    EXPECT_EQ(taken, wire.size());
    std::vector<ServerSentEvent> got;
    for (ServerSentEventView ev : batch) got.push_back(ev.owned());
    EXPECT_EQ(got, (std::vector<ServerSentEvent>{sse("1"), sse("2"), sse("3"), sse("4")}));
}

TEST(EventStreamParserTest, ALargeBufferReadOneEventAtATimeGivesTheEventsOfOneBatchRead) {
    // Every kind of line end, comments, multi-line data and ids, and lines
    // long and short, so that the next line end of one kind often lies far
    // past the next of another.
    const char* const ends[] = {"\n", "\r", "\r\n"};
    std::string wire;
    for (int i = 0; i < 4000; ++i) {
        const std::string eol = ends[i % 3];
        const std::string other = ends[(i / 3) % 3];
        if (i % 7 == 0) wire += ": comment " + std::to_string(i) + other;
        if (i % 5 == 0) wire += "id: " + std::to_string(i) + eol;
        if (i % 11 == 0) wire += "event: kind" + other;
        wire += "data: " + std::string(static_cast<std::size_t>(i % 97), 'x') + std::to_string(i) + eol;
        if (i % 4 == 0) wire += "data:" + other + "data: more" + eol;
        wire += i % 13 == 0 ? "\r\n" : eol;
    }
    auto owned = [](const EventBatch& b) {
        std::vector<ServerSentEvent> v;
        for (ServerSentEventView ev : b) v.push_back(ev.owned());
        return v;
    };
    EventStreamParser whole;
    EventBatch batch;
    whole.feed(wire, batch);
    const std::vector<ServerSentEvent> want = owned(batch);
    ASSERT_EQ(want.size(), 4000u);
    EXPECT_EQ(want[4], sse("xxxx4\n\nmore", "message", "0"));
    EXPECT_EQ(want[11], sse(std::string(11, 'x') + "11", "kind", "10"));

    // The whole buffer at hand, one event per feed.
    EventStreamParser single;
    EventBatch singles;
    std::size_t taken = 0;
    while (taken < wire.size()) {
        const std::size_t before = singles.size();
        taken += single.feed(std::string_view(wire).substr(taken), singles, FeedRoom{1, SIZE_MAX});
        ASSERT_LE(singles.size(), before + 1);
    }
    EXPECT_EQ(owned(singles), want);

    // As a reader behind the wire sees it: chunks, many ending in a CR,
    // join the bytes still waiting while one event is taken per chunk.
    std::vector<std::size_t> cuts;
    for (std::size_t at = wire.find('\r'), k = 0; at != std::string::npos; at = wire.find('\r', at + 1), ++k)
        if (k % 37 == 0) cuts.push_back(at + 1);
    cuts.push_back(wire.size());
    EventStreamParser behind;
    EventBatch late;
    std::string waiting;
    std::size_t at = 0, from = 0;
    for (std::size_t cut : cuts) {
        for (; from < cut; from += 1500) {
            waiting.append(wire, from, std::min<std::size_t>(1500, cut - from));
            at += behind.feed(std::string_view(waiting).substr(at), late, FeedRoom{1, SIZE_MAX});
        }
        from = cut;
    }
    while (at < waiting.size()) at += behind.feed(std::string_view(waiting).substr(at), late, FeedRoom{1, SIZE_MAX});
    EXPECT_EQ(owned(late), want);
}

TEST(EventStreamParserTest, ReadsRetryOnlyWhenItIsDigits) {
    EventStreamParser p;
    std::vector<ServerSentEvent> out;
    p.feed("retry: 1500\n\n", out);
    EXPECT_EQ(p.retryMs(), 1500);
    p.feed("retry: 15x\n\nretry: -1\n\n", out);
    EXPECT_EQ(p.retryMs(), 1500);
    EXPECT_TRUE(out.empty());
}

namespace {

class EventStreamTest : public ::testing::Test {
protected:
    std::shared_ptr<Vexo> client() {
        BaseOptions o;
        o.baseUrl = server.url();
        return Vexo::create(o);
    }

    std::shared_ptr<EventStreamReader> open(EventStreamRequest request, std::shared_ptr<Vexo> c = nullptr) {
        auto f = EventStreamReader::open(c ? c : client(), std::move(request));
        loop.runUntilIdle();
        if (f.hasError()) ADD_FAILURE() << "open failed: " << vexoOf(f.error()).what();
        EXPECT_TRUE(f.hasValue());
        return f.hasValue() ? f.get() : nullptr;
    }

    VexoException openFailure(EventStreamRequest request) {
        return failureOf(loop, EventStreamReader::open(client(), std::move(request)));
    }

    // Reads every event; stops at the end or the first failure.
    std::vector<ServerSentEvent> readAll(const std::shared_ptr<EventStreamReader>& reader,
                                         std::exception_ptr* failure = nullptr) {
        std::vector<ServerSentEvent> got;
        for (;;) {
            auto f = reader->next();
            loop.runUntilIdle();
            if (f.hasError()) {
                if (failure) *failure = f.error();
                return got;
            }
            auto ev = f.get();
            if (!ev) return got;
            got.push_back(*ev);
        }
    }

    TestEventLoop loop;
    LoopbackServer server;
};

// Writes the given pieces as separate sends, pausing between them so that
// each reaches the client on its own.
void servePieces(httplib::Response& res, std::vector<std::string> pieces) {
    auto shared = std::make_shared<std::vector<std::string>>(std::move(pieces));
    auto index = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider("text/event-stream", [shared, index](size_t, httplib::DataSink& sink) {
        if (*index >= shared->size()) {
            sink.done();
            return true;
        }
        if (*index > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const std::string& p = (*shared)[(*index)++];
        sink.write(p.data(), p.size());
        return true;
    });
}

}  // namespace

TEST_F(EventStreamTest, PostsTheJsonBodyAndReadsEventsSplitOverChunks) {
    server.server().Post("/ai/stream", [](const httplib::Request&, httplib::Response& res) {
        servePieces(res, {"event: token\r\ndata: {\"t\":\"Hel", "lo\"}\r", "\n\r\n: ping\n", "data: two\n", "\n"});
    });
    server.start();
    EventStreamRequest r;
    r.path = "/ai/stream";
    r.body = RequestData::json(json{{"messages", json::array()}, {"sessionId", "s1"}});
    auto reader = open(r);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->response().statusCode, 200);
    auto events = readAll(reader);
    EXPECT_EQ(events, (std::vector<ServerSentEvent>{sse("{\"t\":\"Hello\"}", "token"), sse("two")}));
    EXPECT_TRUE(reader->ended());
    auto seen = server.last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("Accept"), "text/event-stream");
    EXPECT_EQ(json::parse(seen.body)["sessionId"], "s1");
}

TEST_F(EventStreamTest, GetWithABodyWorksToo) {
    server.server().Get("/events", [](const httplib::Request& req, httplib::Response& res) {
        // The server reads no body on a GET; what it was told of the body is enough.
        servePieces(res, {"data: " + req.get_header_value("Content-Type") + " " +
                              req.get_header_value("Content-Length") + "\n\n"});
    });
    server.start();
    EventStreamRequest r;
    r.method = "GET";
    r.path = "/events";
    r.body = RequestData::json(json{{"q", 1}});
    auto events = readAll(open(r));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, "application/json 7");
}

// Coroutine reader that takes one event per loop turn.
Future<std::size_t> slowConsumer(std::shared_ptr<EventStreamReader> reader, std::vector<int>* ids) {
    for (;;) {
        auto f = reader->next();
        std::optional<ServerSentEvent> ev = co_await std::move(f);
        if (!ev) break;
        ids->push_back(std::stoi(ev->lastEventId));
        auto turn = delay(Duration(0));
        co_await std::move(turn);
    }
    co_return ids->size();
}

TEST_F(EventStreamTest, TenThousandEventsToASlowReaderPauseTheTransferAndStayBounded) {
    constexpr int total = 10000;
    std::string body;
    for (int i = 0; i < total; ++i)
        body += "id: " + std::to_string(i) + "\ndata: {\"n\":" + std::to_string(i) + ",\"pad\":\"" +
                std::string(40, 'x') + "\"}\n\n";
    server.server().Post("/flood", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [&body](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            std::size_t n = std::min<std::size_t>(8192, body.size() - offset);
            return sink.write(body.data() + offset, n);
        });
    });
    server.start();
    EventStreamRequest r;
    r.path = "/flood";
    r.maxUnreadEvents = 32;
    r.byteWindow = 16 * 1024;
    auto reader = open(r);
    ASSERT_TRUE(reader);
    std::vector<int> ids;
    auto done = slowConsumer(reader, &ids);
    loop.runUntilIdle();
    ASSERT_TRUE(done.hasValue());
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) ASSERT_EQ(ids[i], i);
    auto stats = reader->stats();
    EXPECT_GT(stats.pauses, 0);
    EXPECT_GT(stats.resumes, 0);
    // What was held at once: far below the whole body of about 750 KB.
    EXPECT_LT(stats.peakBufferedBytes, 96u * 1024u);
    // Unread events: the bound, plus what the window and the chunks on their
    // way (at most 16 KB each) held when the reader asked for the pause.
    EXPECT_LT(stats.peakUnread, 32u + (16u * 1024u + 2u * 16u * 1024u) / 60u);
}

// Heap bytes in use, as the allocator counts them (all threads).
std::size_t heapInUse() {
#ifdef EVENT_STREAM_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

TEST_F(EventStreamTest, ALongIdThenManyTinyEventsToAReaderThatWaitsStayWithinTheDefaultCaps) {
    // 20,000 one-byte events under a 64 KB id, then more under a short one,
    // more than the wire may run ahead of the reader.
    const std::string id(64 * 1024, 'i');
    constexpr int underLongId = 20000, total = 100000;
    std::string body = "id: " + id + "\n";
    for (int i = 0; i < underLongId; ++i) body += "data:x\n\n";
    body += "id: 1\n";
    for (int i = underLongId; i < total; ++i) body += "data:y\n\n";
    server.server().Post("/flood", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [&body](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            std::size_t n = std::min<std::size_t>(16 * 1024, body.size() - offset);
            return sink.write(body.data() + offset, n);
        });
    });
    server.start();
    const EventStreamRequest defaults;
    const std::size_t caps = defaults.maxUnreadBytes + defaults.maxEventBytes + defaults.byteWindow;
    EventStreamRequest r;
    r.path = "/flood";
    const std::size_t before = heapInUse();
    auto reader = open(r);
    ASSERT_TRUE(reader);
    // Nobody reads: the wire runs until the reader's bound pauses it.
    loop.runUntilIdle();
    const std::size_t waiting = heapInUse();
    EXPECT_LT(waiting > before ? waiting - before : 0, 4 * caps);
    EXPECT_GT(reader->stats().pauses, 0);
    EXPECT_LE(reader->unread(), defaults.maxUnreadEvents);

    // Then every event comes, in order, each with the one id, and the reader
    // never holds more while it is read.
    std::size_t got = 0, peak = waiting;
    for (;;) {
        auto f = reader->nextBatch();
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
        const EventBatch& batch = f.get();
        if (batch.empty()) break;
        for (ServerSentEventView ev : batch) {
            const bool early = got++ < static_cast<std::size_t>(underLongId);
            ASSERT_EQ(ev.data, early ? "x" : "y");
            ASSERT_EQ(ev.lastEventId, early ? std::string_view(id) : std::string_view("1"));
        }
        peak = std::max(peak, heapInUse());
    }
    EXPECT_EQ(got, static_cast<std::size_t>(total));
    EXPECT_LT(peak > before ? peak - before : 0, 4 * caps);
    EXPECT_LT(reader->stats().peakBufferedBytes, 2 * caps);
}

// Few events, each large but within the event cap: the count bound alone
// would let a reader that waits hold all of them; the byte bound holds it
// to about one.
TEST_F(EventStreamTest, AFewLargeEventsToAReaderThatWaitsStayWithinTheDefaultByteCap) {
    constexpr int total = 64;
    const std::string data(512 * 1024, 'z');
    std::string body;
    for (int i = 0; i < total; ++i) body += "data:" + std::to_string(i % 10) + data + "\n\n";
    server.server().Post("/large", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [&body](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            std::size_t n = std::min<std::size_t>(64 * 1024, body.size() - offset);
            return sink.write(body.data() + offset, n);
        });
    });
    server.start();
    const EventStreamRequest defaults;
    ASSERT_LT(data.size() + 1, defaults.maxEventBytes);
    ASSERT_GT(static_cast<std::size_t>(total), defaults.maxUnreadBytes / data.size());
    const std::size_t caps = defaults.maxUnreadBytes + defaults.maxEventBytes + defaults.byteWindow;
    EventStreamRequest r;
    r.path = "/large";
    const std::size_t before = heapInUse();
    auto reader = open(r);
    ASSERT_TRUE(reader);
    // Nobody reads: the wire runs until the reader's byte bound pauses it.
    for (int i = 0; i < 50 && reader->stats().pauses == 0; ++i) loop.runUntilIdle();
    loop.runUntilIdle();
    const std::size_t waiting = heapInUse();
    EXPECT_GT(reader->stats().pauses, 0);
    EXPECT_LE(reader->unread(), defaults.maxUnreadBytes / data.size() + 1);
    EXPECT_LT(waiting > before ? waiting - before : 0, 4 * caps);

    // Then every event comes whole and in order.
    int got = 0;
    for (;;) {
        auto f = reader->next();
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
        const auto& ev = f.get();
        if (!ev) break;
        ASSERT_EQ(ev->data.size(), data.size() + 1);
        ASSERT_EQ(ev->data[0], static_cast<char>('0' + got % 10));
        ++got;
    }
    EXPECT_EQ(got, total);
    EXPECT_LT(reader->stats().peakBufferedBytes, 2 * caps);
}

TEST_F(EventStreamTest, CancelMidStreamStopsTheTransfer) {
    std::atomic<bool> serverStopped{false};
    std::mutex m;
    std::condition_variable cv;
    server.server().Post("/endless", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            "text/event-stream",
            [](size_t, httplib::DataSink& sink) {
                std::string ev = "data: more\n\n";
                return sink.write(ev.data(), ev.size());
            },
            [&](bool) {
                std::lock_guard<std::mutex> lock(m);
                serverStopped = true;
                cv.notify_all();
            });
    });
    server.start();
    EventStreamRequest r;
    r.path = "/endless";
    auto reader = open(r);
    ASSERT_TRUE(reader);
    for (int i = 0; i < 5; ++i) {
        auto f = reader->next();
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
        EXPECT_EQ(f.get()->data, "more");
    }
    EXPECT_GT(reader->unread(), 0u);
    reader->cancel("member pressed stop");
    loop.runUntilIdle();  // returns: the transfer is gone
    EXPECT_EQ(reader->unread(), 0u);
    auto after = reader->next();
    ASSERT_TRUE(after.hasError());
    auto e = vexoOf(after.error());
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "member pressed stop");
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return serverStopped.load(); }));
}

TEST_F(EventStreamTest, CancelTokenStopsTheStreamWithItsReason) {
    server.server().Post("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
            std::string ev = "data: more\n\n";
            return sink.write(ev.data(), ev.size());
        });
    });
    server.start();
    CancelToken token;
    EventStreamRequest r;
    r.path = "/endless";
    r.cancelToken = token;
    auto reader = open(r);
    ASSERT_TRUE(reader);
    auto first = reader->next();
    loop.runUntilIdle();
    ASSERT_TRUE(first.hasValue());
    token.cancel("signed out");
    std::exception_ptr failure;
    readAll(reader, &failure);
    ASSERT_TRUE(failure);
    EXPECT_EQ(vexoOf(failure).cancelReason(), "signed out");
}

TEST_F(EventStreamTest, SilenceBetweenEventsFailsWithReceiveTimeout) {
    server.server().Post("/stall", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                std::string ev = "data: one\n\ndata: two\n\n";
                return sink.write(ev.data(), ev.size());
            }
            server.waitGate();
            sink.done();
            return true;
        });
    });
    server.start();
    EventStreamRequest r;
    r.path = "/stall";
    r.receiveTimeout = 300ms;
    auto reader = open(r);
    ASSERT_TRUE(reader);
    std::exception_ptr failure;
    auto events = readAll(reader, &failure);
    EXPECT_EQ(events, (std::vector<ServerSentEvent>{sse("one"), sse("two")}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(vexoOf(failure).type, VexoExceptionType::receiveTimeout);
}

TEST_F(EventStreamTest, RefusedStatusFailsWithItsBoundedBodyUnparsed) {
    server.server().Post("/busy", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content(R"({"error":"busy"})", "application/json");
    });
    std::atomic<std::size_t> sent{0};
    server.server().Post("/huge", [&sent](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_chunked_content_provider("text/plain", [&sent](size_t offset, httplib::DataSink& sink) {
            if (offset >= 8 * 1024 * 1024) {
                sink.done();
                return true;
            }
            std::string block(64 * 1024, 'e');
            sent += block.size();
            return sink.write(block.data(), block.size());
        });
    });
    server.start();
    EventStreamRequest r;
    r.path = "/busy";
    auto e = openFailure(r);
    EXPECT_EQ(e.type, VexoExceptionType::badResponse);
    ASSERT_TRUE(e.response);
    EXPECT_EQ(e.response->statusCode, 503);
    ASSERT_NE(e.response->data.json(), nullptr);
    EXPECT_EQ((*e.response->data.json())["error"], "busy");

    r.path = "/huge";
    auto big = openFailure(r);
    EXPECT_EQ(big.statusCode(), 500);
    ASSERT_NE(big.response->data.text(), nullptr);
    EXPECT_EQ(big.response->data.text()->size(), 64u * 1024u);
}

TEST_F(EventStreamTest, UnauthorizedBeforeTheFirstByteGoesThroughTheRefreshStep) {
    server.server().Post("/ai/stream", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != "Bearer fresh") {
            res.status = 401;
            res.set_content(R"({"error":"token_expired"})", "application/json");
            return;
        }
        servePieces(res, {"data: after refresh\n\n"});
    });
    server.start();
    auto c = client();
    c->options().headers.set("Authorization", "Bearer stale");
    std::weak_ptr<Vexo> weak = c;
    int refreshes = 0;
    c->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
        nullptr, nullptr, [weak, &refreshes](VexoException e) -> Future<ErrorStep> {
            auto self = weak.lock();
            if (!self || e.statusCode() != 401 || refreshes > 0) co_return ErrorStep::next(std::move(e));
            ++refreshes;
            RequestOptions again = e.requestOptions;
            again.headers.set("Authorization", "Bearer fresh");
            auto replay = self->fetch(std::move(again));
            self.reset();
            Response answer = co_await std::move(replay);
            co_return ErrorStep::resolve(std::move(answer));
        }));
    EventStreamRequest r;
    r.path = "/ai/stream";
    auto reader = open(r, c);
    ASSERT_TRUE(reader);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(readAll(reader), (std::vector<ServerSentEvent>{sse("after refresh")}));
    EXPECT_EQ(server.count("/ai/stream"), 2u);
}

TEST_F(EventStreamTest, AnEventPastItsCapFailsTheStream) {
    server.server().Post("/big", [](const httplib::Request&, httplib::Response& res) {
        servePieces(res, {"data: small\n\n", "data: " + std::string(100 * 1024, 'z') + "\n\n"});
    });
    server.start();
    EventStreamRequest r;
    r.path = "/big";
    r.maxEventBytes = 16 * 1024;
    auto reader = open(r);
    ASSERT_TRUE(reader);
    std::exception_ptr failure;
    auto events = readAll(reader, &failure);
    EXPECT_EQ(events, (std::vector<ServerSentEvent>{sse("small")}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(vexoOf(failure).type, VexoExceptionType::bodyTooLarge);
}

TEST_F(EventStreamTest, AFailureAfterTheStreamBeganEndsItWithoutAReplay) {
    server.server().Post("/ai/stream", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 0) return false;  // the connection drops mid-answer
            std::string ev = "data: first\n\n";
            return sink.write(ev.data(), ev.size());
        });
    });
    server.start();
    auto c = client();
    int errorSteps = 0;
    c->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
        nullptr, nullptr, [&errorSteps](VexoException e) -> Future<ErrorStep> {
            ++errorSteps;
            return makeReadyFuture(ErrorStep::next(std::move(e)));
        }));
    EventStreamRequest r;
    r.path = "/ai/stream";
    auto reader = open(r, c);
    ASSERT_TRUE(reader);
    std::exception_ptr failure;
    EXPECT_EQ(readAll(reader, &failure), (std::vector<ServerSentEvent>{sse("first")}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(vexoOf(failure).type, VexoExceptionType::connectionError);
    EXPECT_EQ(errorSteps, 0);
    EXPECT_EQ(server.count("/ai/stream"), 1u);
}

TEST_F(EventStreamTest, BurstsHandOutEveryWaitingEventInOrder) {
    server.server().Post("/burst", [](const httplib::Request&, httplib::Response& res) {
        servePieces(res, {"data: 1\n\ndata: 2\n\ndata: 3\n\n", "data: 4\n\n"});
    });
    server.start();
    EventStreamRequest r;
    r.path = "/burst";
    auto reader = open(r);
    ASSERT_TRUE(reader);
    std::vector<std::string> seen;
    for (;;) {
        auto f = reader->nextBatch(2);
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
        const EventBatch& batch = f.get();
        EXPECT_LE(batch.size(), 2u);
        if (batch.empty()) break;
        for (ServerSentEventView ev : batch) seen.emplace_back(ev.data);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(EventStreamTest, SingleEventsAndBurstsTakenInTurnFromOneLargeBurstKeepTheOrder) {
    // Many events in one send: taken one at a time (the reader drops what
    // it handed out as it goes) and in bounded bursts, alternately.
    constexpr int total = 1500;
    std::string block;
    for (int i = 0; i < total; ++i) block += "id: " + std::to_string(i) + "\ndata: e" + std::to_string(i) + "\n\n";
    server.server().Post("/mixed", [block](const httplib::Request&, httplib::Response& res) {
        servePieces(res, {block});
    });
    server.start();
    EventStreamRequest r;
    r.path = "/mixed";
    r.maxUnreadEvents = 4 * total;
    r.byteWindow = 1024 * 1024;
    auto reader = open(r);
    ASSERT_TRUE(reader);
    std::vector<ServerSentEvent> got;
    bool ended = false;
    for (int round = 0; !ended; ++round) {
        if (round % 2 == 0) {
            for (int k = 0; k < 300 && !ended; ++k) {
                auto f = reader->next();
                loop.runUntilIdle();
                ASSERT_TRUE(f.hasValue());
                auto ev = f.get();
                if (ev)
                    got.push_back(*ev);
                else
                    ended = true;
            }
        } else {
            auto f = reader->nextBatch(77);
            loop.runUntilIdle();
            ASSERT_TRUE(f.hasValue());
            const EventBatch& batch = f.get();
            ended = batch.empty();
            EXPECT_LE(batch.size(), 77u);
            for (ServerSentEventView ev : batch) got.push_back(ev.owned());
        }
    }
    ASSERT_EQ(got.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], sse("e" + std::to_string(i), "message", std::to_string(i))) << i;
}
