#include "app/services/grpc/contract/wire_time.h"

#include <gtest/gtest.h>

#include <cstdint>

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

TEST(WireTime, HostileTimestampsAreClampedToTheTimestampRange) {
    constexpr std::int64_t first = -62135596800;  // 0001-01-01T00:00:00Z
    constexpr std::int64_t last = 253402300799;   // 9999-12-31T23:59:59Z
    struct Case {
        std::int64_t seconds;
        std::int32_t nanos;
        std::int64_t micros;
    };
    for (const Case& c : {Case{INT64_MAX, 0, last * 1000000 + 999999}, Case{INT64_MIN, 0, first * 1000000},
                          Case{last + 1, 0, last * 1000000 + 999999}, Case{first - 1, 999999999, first * 1000000},
                          Case{last, 999999999, last * 1000000 + 999999}, Case{first, 0, first * 1000000},
                          Case{10, 2000000000, 10 * 1000000 + 999999}, Case{10, -5, 10 * 1000000}})
        EXPECT_EQ(fromTimestamp(ts(c.seconds, c.nanos)).time_since_epoch().count(), c.micros)
            << c.seconds << " " << c.nanos;
}

TEST(WireTime, NanosecondsAreCutToTheSecondBelow) {
    EXPECT_EQ(wholeSeconds(ts(100, 999999999)), 100);
    EXPECT_EQ(wholeSeconds(ts(100, 0)), 100);
}

}  // namespace
}  // namespace quorvane
