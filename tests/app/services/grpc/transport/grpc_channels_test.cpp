// The shared channel against a real server over TLS: what every call carries,
// the user agent before and after the app version loads, one channel for all
// clients, its renewal at the connection age limit, and close.
#include "app/services/grpc/transport/grpc_channels.h"

#include <grpcpp/channel.h>

#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/contract/health_client.h"
#include "platform/state/providers.h"
#include "tests/app/services/grpc/transport/transport_fixture.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::expectAbout;

class GrpcChannelsTest : public testing::TransportTest {
protected:
    // Lists chat rooms once through a client of the shared channel.
    void listOnce(const std::optional<ChatServiceClient>& client) {
        ASSERT_TRUE(client.has_value());
        auto f = client->listChatRooms({});
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
    }
    std::string lastUserAgent() {
        auto calls = log.calls("ListChatRooms");
        return calls.empty() ? std::string() : calls.back().header("user-agent");
    }
    static bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

    // Channels made through the real factory, counted.
    std::shared_ptr<GrpcChannels> countingChannels(int& made) {
        GrpcChannels::Options options;
        options.endpoints = platform::read(*container, grpcEndpointsProvider);
        options.interceptors = channels()->interceptors();
        std::string roots = trustedConfig().extraRootCertificatesPem;
        options.factory = [&made, roots](const GrpcEndpoint& e) {
            ++made;
            return defaultGrpcChannelFactory(e, roots);
        };
        return GrpcChannels::create(std::move(options), &loop);
    }
};

TEST_F(GrpcChannelsTest, EveryCallCarriesTheBearerTheDeadlineTheErrorFormAndTheUserAgent) {
    listOnce(channels()->client<ChatServiceClient>());
    auto calls = log.calls("ListChatRooms");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].header("authorization"), "Bearer stale");
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "status");
    ASSERT_TRUE(calls[0].deadline.has_value());
    expectAbout(calls[0].remaining(), 20s);
    EXPECT_TRUE(startsWith(calls[0].header("user-agent"), "quorvane/unknown (linux)"))
        << calls[0].header("user-agent");
}

TEST_F(GrpcChannelsTest, PerCallOptionsMergeOverTheDefaults) {
    auto client = channels()->client<ChatServiceClient>();
    ASSERT_TRUE(client);
    CallOptions options{615s, {{"x-request-id", "r1"}}};
    auto f = client->listChatRooms({}, options);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    auto calls = log.calls("ListChatRooms");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].header("x-request-id"), "r1");
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "status");
    EXPECT_EQ(calls[0].header("authorization"), "Bearer stale");
    expectAbout(calls[0].remaining(), 615s);
}

TEST_F(GrpcChannelsTest, AChannelMadeBeforeTheVersionLoadedStaysUnknownUntilItIsRenewed) {
    auto shared = channels();
    listOnce(shared->client<ChatServiceClient>());
    EXPECT_TRUE(startsWith(lastUserAgent(), "quorvane/unknown (linux)")) << lastUserAgent();

    AppVersion::setReader([] { return platform::makeReadyFuture(AppVersion::PackageInfo{"2.4.0", "57"}); });
    auto loaded = AppVersion::load();
    loop.runUntilIdle();
    ASSERT_EQ(AppVersion::text(), std::optional<std::string>("2.4.0+57"));

    // The same channel announces what it was made with ...
    listOnce(shared->client<ChatServiceClient>());
    EXPECT_TRUE(startsWith(lastUserAgent(), "quorvane/unknown (linux)")) << lastUserAgent();

    // ... and the channel that replaces it at the age limit the loaded version.
    loop.advance(std::chrono::duration_cast<platform::Duration>(kGrpcConnectionAgeLimit));
    listOnce(shared->client<ChatServiceClient>());
    EXPECT_TRUE(startsWith(lastUserAgent(), "quorvane/2.4.0+57 (linux)")) << lastUserAgent();
}

TEST_F(GrpcChannelsTest, ClientsShareOneChannelUntilItReachesTheAgeLimit) {
    makeContainer();
    int made = 0;
    auto shared = countingChannels(made);
    auto chat = shared->client<ChatServiceClient>();
    auto healthClient = shared->client<HealthClient>();
    ASSERT_TRUE(chat && healthClient);
    EXPECT_EQ(made, 1);
    auto first = shared->channel();
    EXPECT_EQ(chat->channel(), first);
    EXPECT_EQ(healthClient->channel(), first);

    loop.advance(std::chrono::duration_cast<platform::Duration>(kGrpcConnectionAgeLimit) - 1s);
    EXPECT_EQ(shared->channel(), first);
    EXPECT_EQ(made, 1);

    // A call running on the old channel finishes there; the client kept
    // from before takes the new channel for its next call.
    auto running = chat->listChatRooms({});
    loop.advance(1s);
    auto renewed = shared->channel();
    EXPECT_NE(renewed, first);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(chat->channel(), renewed);
    auto next = chat->listChatRooms({});
    loop.runUntilIdle();
    EXPECT_TRUE(running.hasValue());
    EXPECT_TRUE(next.hasValue());
    EXPECT_EQ(log.calls("ListChatRooms").size(), 2u);
}

TEST_F(GrpcChannelsTest, AfterCloseThereIsNoChannelAndNoClient) {
    auto shared = channels();
    auto kept = shared->client<ChatServiceClient>();
    ASSERT_TRUE(kept);
    auto closing = shared->close();
    loop.runUntilIdle();
    EXPECT_TRUE(closing.hasValue());
    EXPECT_TRUE(shared->closed());
    EXPECT_EQ(shared->channel(), nullptr);
    EXPECT_FALSE(shared->client<ChatServiceClient>().has_value());

    // A client kept from before fails at once instead of reaching the server.
    auto f = kept->listChatRooms({});
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    f.ignore();
    EXPECT_TRUE(log.calls().empty());
}

TEST_F(GrpcChannelsTest, WithoutAnHttpsOriginThereIsNoChannelAndNoCall) {
    makeContainer(trustedConfig(server->plainOrigin()));
    EXPECT_TRUE(platform::read(*container, grpcEndpointsProvider).empty());
    auto shared = platform::read(*container, grpcChannelsProvider);
    EXPECT_EQ(shared->channel(), nullptr);
    EXPECT_FALSE(shared->client<ChatServiceClient>().has_value());
}

TEST_F(GrpcChannelsTest, TheProviderHoldsTheEndpointAndTheBearerInterceptor) {
    auto shared = channels();
    ASSERT_EQ(shared->endpoints().size(), 1u);
    const GrpcEndpoint& api = shared->endpoints().at(GrpcService::api);
    EXPECT_TRUE(api.tls);
    EXPECT_EQ(api.host, "127.0.0.1");
    EXPECT_EQ(api.port, server->port());
    ASSERT_EQ(shared->interceptors().size(), 1u);
    EXPECT_EQ(shared->defaultTimeout(), 20s);
    EXPECT_EQ(shared->defaultMetadata(), (CallMetadata{{"x-quorvane-errors", "status"}}));
    // Letting the container go closes the holder.
    container.reset();
    EXPECT_TRUE(shared->closed());
}

}  // namespace
}  // namespace quorvane
