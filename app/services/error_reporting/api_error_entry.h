#pragma once
// One failed request: its path template, method, status and the names (never
// the values) of the body's top-level fields.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

struct ApiErrorEntry {
    std::string endpoint;
    std::string method;
    int status = 0;  // 0 when no response arrived
    platform::DateTime timestamp;
    std::vector<std::string> requestBodyKeys;

    nlohmann::ordered_json toJson() const;
    std::size_t hash() const;
    friend bool operator==(const ApiErrorEntry& a, const ApiErrorEntry& b) {
        return a.endpoint == b.endpoint && a.method == b.method && a.status == b.status && a.timestamp == b.timestamp;
    }
};

// A failure of a state-container unit. Nothing records these yet; the
// snapshot carries the list empty.
struct ProviderErrorEntry {
    std::string provider;
    std::string errorType;
    platform::DateTime timestamp;

    nlohmann::ordered_json toJson() const;
    friend bool operator==(const ProviderErrorEntry&, const ProviderErrorEntry&) = default;
};

}  // namespace quorvane
