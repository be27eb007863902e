#include <gtest/gtest.h>

#include "app/services/grpc/contract/grpc_channel_factory.h"

namespace quorvane {
namespace {

TEST(GrpcEndpoint, ReadsOrigins) {
    struct Row {
        const char* origin;
        bool tls;
        const char* host;
        int port;
        const char* target;
    };
    for (const Row& row : {
             Row{"https://api.quorvane.test", true, "api.quorvane.test", 443, "api.quorvane.test:443"},
             Row{"https://api.quorvane.test:8443/", true, "api.quorvane.test", 8443, "api.quorvane.test:8443"},
             Row{"HTTPS://Api.Example:9", true, "Api.Example", 9, "Api.Example:9"},
             Row{"http://127.0.0.1:50051", false, "127.0.0.1", 50051, "127.0.0.1:50051"},
             Row{"http://[::1]:7000", false, "::1", 7000, "[::1]:7000"},
             Row{"https://[2001:db8::1]", true, "2001:db8::1", 443, "[2001:db8::1]:443"},
         }) {
        auto ep = parseGrpcEndpoint(row.origin);
        ASSERT_TRUE(ep.has_value()) << row.origin;
        EXPECT_EQ(ep->tls, row.tls) << row.origin;
        EXPECT_EQ(ep->host, row.host) << row.origin;
        EXPECT_EQ(ep->port, row.port) << row.origin;
        EXPECT_EQ(ep->target(), row.target) << row.origin;
    }
}

TEST(GrpcEndpoint, RefusesOtherForms) {
    for (const char* origin :
         {"", "api.quorvane.test:443", "ftp://host", "https://", "https://host:", "https://host:0",
          "https://host:65536", "https://host:12ab", "https://user@host", "https://host/path", "https://host?q=1",
          "https://host#f", "https://[::1", "https://[nothost]:1", "https://ho st", "unix:///tmp/sock"})
        EXPECT_FALSE(parseGrpcEndpoint(origin).has_value()) << origin;
}

TEST(GrpcEndpoint, LoopbackIsALiteralAddress) {
    EXPECT_TRUE(parseGrpcEndpoint("http://127.0.0.1:1")->isLoopback());
    EXPECT_TRUE(parseGrpcEndpoint("http://127.8.9.10:1")->isLoopback());
    EXPECT_TRUE(parseGrpcEndpoint("http://[::1]:1")->isLoopback());
    EXPECT_FALSE(parseGrpcEndpoint("http://localhost:1")->isLoopback());
    EXPECT_FALSE(parseGrpcEndpoint("http://10.0.0.1:1")->isLoopback());
    EXPECT_FALSE(parseGrpcEndpoint("http://128.0.0.1:1")->isLoopback());
    EXPECT_FALSE(parseGrpcEndpoint("http://api.quorvane.test:1")->isLoopback());
}

TEST(GrpcChannelFactory, PlainTextOnlyToLoopbackAndOnlyWhenAllowed) {
    auto refused = createGrpcChannel({"http://10.1.2.3:50051", true, ""});
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.refusal.empty());
    auto notAllowed = createGrpcChannel({"http://127.0.0.1:50051", false, ""});
    EXPECT_FALSE(notAllowed);
    auto named = createGrpcChannel({"http://localhost:50051", true, ""});
    EXPECT_FALSE(named);
    auto allowed = createGrpcChannel({"http://127.0.0.1:50051", true, ""});
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(allowed.refusal.empty());
    EXPECT_FALSE(createGrpcChannel({"not a url", true, ""}));
    // TLS needs no permission; making the channel connects nothing yet.
    EXPECT_TRUE(createGrpcChannel({"https://127.0.0.1:1", false, ""}));
}

}  // namespace
}  // namespace quorvane
