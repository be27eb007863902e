#include "app/services/grpc/contract/wire_time.h"

namespace quorvane {

namespace {
// Floor division that also holds for negative values.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

// The range a Timestamp may hold: 0001-01-01T00:00:00Z to
// 9999-12-31T23:59:59.999999999Z. Hostile values are clamped into it, so the
// arithmetic below cannot overflow.
constexpr std::int64_t kMinSeconds = -62'135'596'800;
constexpr std::int64_t kMaxSeconds = 253'402'300'799;
constexpr std::int32_t kMaxNanos = 999'999'999;

platform::WallTime fromTimestamp(const google::protobuf::Timestamp& ts) {
    std::int64_t seconds = ts.seconds();
    std::int32_t nanos = ts.nanos();
    if (seconds < kMinSeconds) {
        seconds = kMinSeconds;
        nanos = 0;
    } else if (seconds > kMaxSeconds) {
        seconds = kMaxSeconds;
        nanos = kMaxNanos;
    }
    if (nanos < 0) nanos = 0;
    if (nanos > kMaxNanos) nanos = kMaxNanos;
    std::int64_t micros = seconds * 1'000'000 + nanos / 1000;
    return platform::WallTime(platform::Duration(micros));
}

google::protobuf::Timestamp toTimestamp(platform::WallTime time) {
    std::int64_t micros = time.time_since_epoch().count();
    google::protobuf::Timestamp ts;
    std::int64_t seconds = floorDiv(micros, 1'000'000);
    ts.set_seconds(seconds);
    ts.set_nanos(static_cast<std::int32_t>((micros - seconds * 1'000'000) * 1000));
    return ts;
}

std::int64_t wholeSeconds(const google::protobuf::Timestamp& ts) {
    return ts.seconds() + floorDiv(ts.nanos(), 1'000'000'000);
}

}  // namespace quorvane
