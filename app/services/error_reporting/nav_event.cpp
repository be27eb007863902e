#include "app/services/error_reporting/nav_event.h"
#include "platform/base/hash.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::string navStamp(const platform::DateTime& t) { return t.toLocal().toIso8601(); }

using platform::hashCombine;

}  // namespace

Json NavEvent::toJson() const {
    Json j = Json::object();
    j["route"] = route;
    if (!params.empty()) j["params"] = params;
    j["timestamp"] = navStamp(timestamp);
    return j;
}

std::size_t NavEvent::hash() const {
    return hashCombine(std::hash<std::string>()(route), std::hash<std::int64_t>()(timestamp.microsecondsSinceEpoch()));
}

}  // namespace quorvane
