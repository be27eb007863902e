#include "app/services/grpc/contract/wire_time.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

google::protobuf::Timestamp ts(std::int64_t seconds, std::int32_t nanos) {
    google::protobuf::Timestamp t;
    t.set_seconds(seconds);
    t.set_nanos(nanos);
    return t;
}

TEST(WireTime, TimestampsBecomeInstants) {
    auto t = fromTimestamp(ts(1700000000, 123456789));
    EXPECT_EQ(t.time_since_epoch().count(), 1700000000123456LL);
    EXPECT_EQ(fromTimestamp(ts(0, 0)).time_since_epoch().count(), 0);
    EXPECT_EQ(fromTimestamp(ts(-1, 500000000)).time_since_epoch().count(), -500000);
}

TEST(WireTime, InstantsBecomeTimestamps) {
    auto t = toTimestamp(platform::WallTime(platform::Duration(1700000000123456LL)));
    EXPECT_EQ(t.seconds(), 1700000000);
    EXPECT_EQ(t.nanos(), 123456000);
    auto before = toTimestamp(platform::WallTime(platform::Duration(-1)));
    EXPECT_EQ(before.seconds(), -1);
    EXPECT_EQ(before.nanos(), 999999000);
}

TEST(WireTime, AbsentIsUnknown) {
    EXPECT_FALSE(readTimestamp(false, ts(5, 0)).has_value());
    ASSERT_TRUE(readTimestamp(true, ts(0, 0)).has_value());
    EXPECT_EQ(readTimestamp(true, ts(0, 0))->time_since_epoch().count(), 0);
}

TEST(WireTime, NanosecondsAreCutToTheSecondBelow) {
    EXPECT_EQ(wholeSeconds(ts(100, 999999999)), 100);
    EXPECT_EQ(wholeSeconds(ts(100, 0)), 100);
}

}  // namespace
}  // namespace quorvane
