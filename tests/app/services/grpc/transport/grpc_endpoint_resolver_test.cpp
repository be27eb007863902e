// Where the shared channel connects, from the build's gRPC origin or the REST
// API base URL, and how the channel announces itself.
#include "app/services/grpc/transport/grpc_endpoint_resolver.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "app/services/grpc/transport/native_grpc_channel.h"

namespace quorvane {
namespace {

GrpcEndpoint secure(const std::string& host, int port) {
    GrpcEndpoint e;
    e.tls = true;
    e.host = host;
    e.port = port;
    return e;
}

TEST(GrpcEndpointResolver, TakesTheOriginOfTheRestBase) {
    struct Row {
        const char* apiBaseUrl;
        const char* origin;
    };
    for (const Row& row : {
             Row{"https://api.quorvane.test:8443/v2/base?x=1#f", "https://api.quorvane.test:8443"},
             Row{"  https://api.quorvane.test  ", "https://api.quorvane.test"},
             Row{"http://127.0.0.1:8080/api", "http://127.0.0.1:8080"},
             Row{"https://[2001:db8::7]:9443/api", "https://[2001:db8::7]:9443"},
             Row{"https://[2001:db8::7]/", "https://[2001:db8::7]"},
             Row{"", ""},
             Row{"api.quorvane.test/path", ""},
             Row{"https://", ""},
             Row{"not a url at all", ""},
         }) {
        EXPECT_EQ(grpcOriginOfRestBase(row.apiBaseUrl), row.origin) << row.apiBaseUrl;
    }
}

TEST(GrpcEndpointResolver, OnlyAnHttpsOriginGivesAnEndpoint) {
    struct Row {
        const char* grpcOrigin;
        const char* apiBaseUrl;
        std::optional<GrpcEndpoint> endpoint;
    };
    for (const Row& row : {
             Row{"", "https://api.quorvane.test:8443/api/v1", secure("api.quorvane.test", 8443)},
             Row{"", "https://api.quorvane.test/api", secure("api.quorvane.test", 443)},
             Row{"", "http://api.quorvane.test/api", std::nullopt},
             Row{"", "http://127.0.0.1:8080", std::nullopt},
             Row{"", "", std::nullopt},
             Row{"", "https://[2001:db8::7]:9443/api", secure("2001:db8::7", 9443)},
             // The build's origin wins, without a scheme it is https.
             Row{" grpc.quorvane.test:9000 ", "https://api.quorvane.test", secure("grpc.quorvane.test", 9000)},
             Row{"grpc.quorvane.test", "http://127.0.0.1:8080", secure("grpc.quorvane.test", 443)},
             Row{"https://grpc.quorvane.test/", "", secure("grpc.quorvane.test", 443)},
             // A build origin that is no bare https origin gives nothing at all.
             Row{"http://grpc.quorvane.test", "https://api.quorvane.test", std::nullopt},
             Row{"https://grpc.quorvane.test/rpc", "https://api.quorvane.test", std::nullopt},
             Row{"https://grpc.quorvane.test?x=1", "https://api.quorvane.test", std::nullopt},
             Row{"https://user@grpc.quorvane.test", "https://api.quorvane.test", std::nullopt},
             Row{"ftp://grpc.quorvane.test", "https://api.quorvane.test", std::nullopt},
         }) {
        GrpcTransportConfig config{row.grpcOrigin, row.apiBaseUrl, ""};
        EXPECT_EQ(resolveGrpcEndpoint(config), row.endpoint) << row.grpcOrigin << " | " << row.apiBaseUrl;
    }
}

TEST(GrpcEndpointResolver, EndpointsCompareAndPrintByHostPortAndTls) {
    GrpcEndpoint a = secure("api.quorvane.test", 443);
    GrpcEndpoint b = a;
    GrpcEndpoint plain = a;
    plain.tls = false;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, plain);
    EXPECT_NE(a, secure("api.quorvane.test", 8443));
    std::unordered_set<GrpcEndpoint> set{a, b, plain};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(a.toString(), "GrpcEndpoint(https://api.quorvane.test:443)");
    EXPECT_EQ(plain.toString(), "GrpcEndpoint(http://api.quorvane.test:443)");
}

TEST(GrpcUserAgent, NamesTheVersionOrUnknownAndThePlatform) {
    EXPECT_EQ(grpcUserAgent("linux", std::string("2.4.0+57")), "quorvane/2.4.0+57 (linux)");
    EXPECT_EQ(grpcUserAgent("linux", std::nullopt), "quorvane/unknown (linux)");
}

}  // namespace
}  // namespace quorvane
