#pragma once
// The people roster and the query it shows.
#include <any>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/router/route.h"

namespace platform {
class Router;
}

namespace quorvane {

struct NetworkQuery {
    std::string attribute;  // residency, school, specialty, city or organization
    std::string value;
    std::optional<std::string> label;
    std::optional<int> year;
    std::optional<std::string> state;
    std::optional<std::string> title;

    static std::optional<NetworkQuery> fromQueryParameters(const std::map<std::string, std::string>& query);
    std::string toLocation() const;
    bool operator==(const NetworkQuery&) const = default;
};

// Pushes (not goes to) the roster of `query`.
platform::Future<std::any> pushNetworkRoster(platform::Router& router, const NetworkQuery& query);

}  // namespace quorvane
