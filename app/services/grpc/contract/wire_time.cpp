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

platform::WallTime fromTimestamp(const google::protobuf::Timestamp& ts) {
    std::int64_t micros = ts.seconds() * 1'000'000 + floorDiv(ts.nanos(), 1000);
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
