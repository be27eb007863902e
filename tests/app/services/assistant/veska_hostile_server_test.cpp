// The assistant against a hostile loopback server: a line that never ends,
// one frame of 100 MB, an answer that never ends and a chat page of 100 MB.
// Each ends with its error, and the client stops reading long before the
// server has written what it meant to: what the client holds stays within
// its caps, not the server's sizes.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_stream.h"
#include "platform/http/vexo_exception.h"
#include "tests/app/services/assistant/assistant_fixture.h"
#include "tests/app/services/assistant/hostile_assistant_server.h"

namespace quorvane {
namespace {

using namespace assistant_test;

constexpr std::int64_t kMiB = HostileAssistantServer::kMiB;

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
    HostileAssistantServer server(c.kind);
    AIServiceImpl ai(apiClient(session, server.url()));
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
        EXPECT_EQ(text->joined().rfind(HostileAssistantServer::kFirstToken, 0), 0u);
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
    HostileAssistantServer server(Hostility::hugePage);
    AIServiceImpl ai(apiClient(session, server.url()));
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
