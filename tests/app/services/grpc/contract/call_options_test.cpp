#include "app/services/grpc/contract/call_options.h"

#include <gtest/gtest.h>

#include "app/services/grpc/contract/client_defaults.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

TEST(CallOptions, MetadataOnlyKeepsTheDefaultTimeout) {
    CallOptions call;
    call.metadata["x-trace"] = "1";
    auto merged = mergeCallOptions(featureClientDefaults(), call);
    EXPECT_EQ(merged.timeout, 20s);
    EXPECT_EQ(merged.metadata, (CallMetadata{{"x-quorvane-errors", "status"}, {"x-trace", "1"}}));
}

TEST(CallOptions, ACallTimeoutReplacesTheDefault) {
    auto merged = mergeCallOptions(featureClientDefaults(), assistantCallOptions());
    EXPECT_EQ(merged.timeout, 615s);
    EXPECT_EQ(merged.metadata, sharedChannelDefaultMetadata());
}

TEST(CallOptions, TheCallsValueWinsForTheSameKey) {
    CallOptions defaults{5s, {{"a", "1"}, {"b", "2"}}};
    CallOptions call{std::nullopt, {{"b", "3"}, {"c", "4"}}};
    auto merged = mergeCallOptions(defaults, call);
    EXPECT_EQ(merged.timeout, 5s);
    EXPECT_EQ(merged.metadata, (CallMetadata{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
}

TEST(CallOptions, NoOptionsAtAllMeansNoDeadline) {
    auto merged = mergeCallOptions({}, {});
    EXPECT_FALSE(merged.timeout.has_value());
    EXPECT_TRUE(merged.metadata.empty());
}

TEST(ClientDefaults, TheFactoryTable) {
    EXPECT_EQ(featureClientDefaults(), (CallOptions{20s, {{"x-quorvane-errors", "status"}}}));
    EXPECT_EQ(assistantCallOptions(), (CallOptions{615s, {}}));
    EXPECT_EQ(healthCheckCallOptions(), (CallOptions{5s, {{"x-quorvane-errors", "status"}}}));
    EXPECT_EQ(realtimeCallOptions("tok"), (CallOptions{std::nullopt, {{"authorization", "Bearer tok"}}}));
    EXPECT_EQ(realtimeCallOptions(""), CallOptions{});
    CallMetadata holder{{"x-quorvane-errors", "status"}, {"x-client", "desktop"}};
    EXPECT_EQ(healthCheckCallOptions(holder).metadata, holder);
    EXPECT_EQ(featureClientDefaults(holder).metadata, holder);
}

}  // namespace
}  // namespace quorvane
