#pragma once
// An origin text turned into host, port and TLS choice; anything that is not
// a bare origin gives the disabled configuration.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace quorvane {

struct RealtimeConfig {
    bool enabled = false;
    std::string host;
    int port = 443;
    bool secure = true;

    static RealtimeConfig disabled() { return RealtimeConfig{}; }
    bool operator==(const RealtimeConfig&) const = default;
    // "RealtimeConfig(disabled)" or "RealtimeConfig(https://host:port)".
    std::string toString() const;
};

std::ostream& operator<<(std::ostream& out, const RealtimeConfig& config);

RealtimeConfig resolveRealtimeConfig(bool enabled, const std::string& endpoint);

}  // namespace quorvane

template <>
struct std::hash<quorvane::RealtimeConfig> {
    std::size_t operator()(const quorvane::RealtimeConfig& c) const noexcept;
};
