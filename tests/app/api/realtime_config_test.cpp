#include <gtest/gtest.h>

#include <unordered_set>

#include "app/api/realtime_config.h"

using quorvane::RealtimeConfig;
using quorvane::resolveRealtimeConfig;

TEST(RealtimeConfigTest, BareOriginsResolve) {
    struct Case {
        const char* endpoint;
        const char* host;
        int port;
        bool secure;
    };
    for (const Case& c : {Case{"grpc.example.com:8443", "grpc.example.com", 8443, true},
                          Case{"http://rt.example.com", "rt.example.com", 80, false},
                          Case{"https://rt.example.com/", "rt.example.com", 443, true},
                          Case{"  https://rt.example.com:9000  ", "rt.example.com", 9000, true},
                          Case{"http://[::1]:7000", "::1", 7000, false},
                          Case{"HTTPS://Rt.Example.com", "rt.example.com", 443, true}}) {
        RealtimeConfig r = resolveRealtimeConfig(true, c.endpoint);
        EXPECT_TRUE(r.enabled) << c.endpoint;
        EXPECT_EQ(r.host, c.host) << c.endpoint;
        EXPECT_EQ(r.port, c.port) << c.endpoint;
        EXPECT_EQ(r.secure, c.secure) << c.endpoint;
    }
}

TEST(RealtimeConfigTest, AnythingElseIsDisabled) {
    for (const char* e : {"https://rt.example.com/path", "https://rt.example.com?x=1", "https://rt.example.com#f",
                          "https://user@rt.example.com", "ftp://rt.example.com", "", "   ", "https://", "ws://h"})
        EXPECT_EQ(resolveRealtimeConfig(true, e), RealtimeConfig::disabled()) << e;
    EXPECT_EQ(resolveRealtimeConfig(false, "https://rt.example.com"), RealtimeConfig::disabled());
}

TEST(RealtimeConfigTest, TextFormAndValueEquality) {
    EXPECT_EQ(RealtimeConfig::disabled().toString(), "RealtimeConfig(disabled)");
    auto r = resolveRealtimeConfig(true, "http://h:81");
    EXPECT_EQ(r.toString(), "RealtimeConfig(http://h:81)");
    EXPECT_EQ(RealtimeConfig::disabled().port, 443);
    EXPECT_TRUE(RealtimeConfig::disabled().secure);
    std::unordered_set<RealtimeConfig> set{r, resolveRealtimeConfig(true, "http://h:81"), RealtimeConfig::disabled()};
    EXPECT_EQ(set.size(), 2u);
}
