// The assistant against a hostile loopback server: a line that never ends,
// one frame of 100 MB, an answer that never ends and a chat page of 100 MB.
// Each ends with its error, and the client stops reading long before the
// server has written what it meant to: what the client holds stays within
// its caps, not the server's sizes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_stream.h"
#include "platform/http/vexo_exception.h"
#include "tests/app/services/assistant/assistant_fixture.h"

namespace quorvane {
namespace {

using namespace assistant_test;

constexpr std::int64_t kMiB = 1024 * 1024;

// What the server sends on the chat stream and the session list.
enum class Hostility { endlessLine, hugeFrame, neverEnds, hugePage };

class HostileServer {
public:
    explicit HostileServer(Hostility kind) : kind_(kind) {
        http.server().Post(kVeskaChatStreamPath, [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/event-stream", [this](std::size_t, httplib::DataSink& sink) { return writeStream(sink); },
                [this](bool) { closed = true; });
        });
        http.server().Get("/ai/chat/sessions", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/json", [this](std::size_t, httplib::DataSink& sink) { return writePage(sink); },
                [this](bool) { closed = true; });
        });
        http.start();
    }

    testing_http::LoopbackServer http;
    std::atomic<std::int64_t> written{0};
    std::atomic<bool> closed{false};

private:
    bool put(httplib::DataSink& sink, const std::string& bytes) {
        if (!sink.write(bytes.data(), bytes.size())) return false;
        written += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    bool writeStream(httplib::DataSink& sink) {
        const std::string filler(64 * 1024, 'x');
        switch (kind_) {
            case Hostility::endlessLine:
                // 200 MB without a line feed.
                if (written == 0 && !put(sink, "data: {\"type\":\"token\",\"content\":\"")) return false;
                if (written > 200 * kMiB) return false;
                return put(sink, filler);
            case Hostility::hugeFrame:
                // One token frame of 100 MB.
                if (written == 0 && !put(sink, "data: {\"type\":\"token\",\"content\":\"")) return false;
                if (written > 100 * kMiB) {
                    put(sink, "\"}\n\n");
                    sink.done();
                    return true;
                }
                return put(sink, filler);
            case Hostility::neverEnds:
                // A first token, then a keep-alive comment now and then, for ever.
                if (written == 0) return put(sink, "data: {\"type\":\"token\",\"content\":\"begun\"}\n\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return written < 64 * kMiB && put(sink, ": still thinking\n\n");
            case Hostility::hugePage: break;
        }
        return false;
    }
    bool writePage(httplib::DataSink& sink) {
        // A session list of 100 MB.
        if (written == 0) return put(sink, "{\"sessions\":[");
        if (written > 100 * kMiB) {
            put(sink, "{\"id\":\"last\"}]}");
            sink.done();
            return true;
        }
        std::string sessions;
        for (int i = 0; i < 512; ++i) sessions += "{\"id\":\"s\",\"title\":\"" + std::string(100, 't') + "\"},";
        return put(sink, sessions);
    }

    Hostility kind_;
};

struct StreamCase {
    const char* name;
    Hostility kind;
    // The answer's end: a read failure past the reader's limits, or the
    // interrupted answer at the deadline.
    bool readFailure;
};

class VeskaHostileServerTest : public ::testing::TestWithParam<StreamCase> {
protected:
    platform::TestEventLoop loop;
    testing_api::FakeSession session;
};

TEST_P(VeskaHostileServerTest, TheAnswerEndsWithItsErrorAndTheReadStops) {
    const StreamCase& c = GetParam();
    HostileServer server(c.kind);
    AIServiceImpl ai(apiClient(session, server.http.url()));
    VeskaChatStreamRequest request;
    request.messages = {Json{{"role", "user"}, {"content", "q"}}};
    request.idempotencyKey = "k";
    auto text = collect(ai.sendMessageStream(std::move(request)));
    if (c.kind == Hostility::neverEnds) {
        ASSERT_TRUE(runUntil(loop, [&] { return !text->pieces.empty(); }));
        loop.advanceOpen(std::chrono::seconds(kVeskaStreamLimit));
    }
    ASSERT_TRUE(runUntil(loop, [&] { return text->ended(); }));
    ASSERT_TRUE(text->error);
    if (c.readFailure) {
        auto failure = exceptionAs<std::runtime_error>(text->error);
        ASSERT_TRUE(failure);
        EXPECT_EQ(std::string(failure->what()).rfind("stream read failed: ", 0), 0u) << failure->what();
        EXPECT_NE(std::string(failure->what()).find("larger than"), std::string::npos) << failure->what();
        EXPECT_TRUE(text->pieces.empty());
    } else {
        EXPECT_TRUE(exceptionAs<VeskaStreamInterruptedException>(text->error));
        EXPECT_EQ(text->joined(), "begun");
    }
    EXPECT_TRUE(runUntil(loop, [&] { return server.closed.load(); }));
    // What the wire could hold besides the reader's own megabyte.
    EXPECT_LT(server.written.load(), 24 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(Hostile, VeskaHostileServerTest,
                         ::testing::Values(StreamCase{"endlessLine", Hostility::endlessLine, true},
                                           StreamCase{"hugeFrame", Hostility::hugeFrame, true},
                                           StreamCase{"neverEnds", Hostility::neverEnds, false}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(VeskaHostilePage, AChatPageOf100MegabytesFailsAsTooLarge) {
    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    HostileServer server(Hostility::hugePage);
    AIServiceImpl ai(apiClient(session, server.http.url()));
    auto sessions = ai.getChatSessions();
    ASSERT_TRUE(settle(loop, sessions));
    auto failure = exceptionAs<platform::VexoException>(sessions.hasError() ? sessions.error() : nullptr);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->type, platform::VexoExceptionType::bodyTooLarge);
    EXPECT_TRUE(runUntil(loop, [&] { return server.closed.load(); }));
    // Stopped near the cap, far from the page's end (the rest is what the sockets held).
    EXPECT_LT(server.written.load(), 75 * kMiB);
}

}  // namespace
}  // namespace quorvane
