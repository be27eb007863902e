#pragma once
// Instants on the wire: google.protobuf.Timestamp, UTC seconds since the
// Unix epoch plus nanoseconds. Readers treat an absent timestamp as unknown.
#include <google/protobuf/timestamp.pb.h>

#include <cstdint>
#include <optional>

#include "platform/async/event_loop.h"

namespace quorvane {

// To microseconds, rounding towards the past; seconds and nanos outside a
// Timestamp's range are clamped into it.
platform::WallTime fromTimestamp(const google::protobuf::Timestamp& ts);
google::protobuf::Timestamp toTimestamp(platform::WallTime time);

// None when the field is absent.
inline std::optional<platform::WallTime> readTimestamp(bool present, const google::protobuf::Timestamp& ts) {
    if (!present) return std::nullopt;
    return fromTimestamp(ts);
}

// The whole second at or before the instant.
std::int64_t wholeSeconds(const google::protobuf::Timestamp& ts);

}  // namespace quorvane
