#pragma once
// One location change, as a route template.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <map>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct NavEvent {
    std::string route;
    std::map<std::string, std::string> params;  // always empty
    platform::DateTime timestamp;               // local

    nlohmann::ordered_json toJson() const;
    std::size_t hash() const;
    friend bool operator==(const NavEvent& a, const NavEvent& b) {
        return a.route == b.route && a.timestamp == b.timestamp;
    }
};

}  // namespace quorvane
