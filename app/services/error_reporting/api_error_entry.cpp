#include "app/services/error_reporting/api_error_entry.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::string stamp(const platform::DateTime& t) { return t.toLocal().toIso8601(); }

std::size_t combine(std::size_t seed, std::size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

}  // namespace

Json ApiErrorEntry::toJson() const {
    Json j = Json::object();
    j["endpoint"] = endpoint;
    j["method"] = method;
    j["status"] = status;
    j["timestamp"] = stamp(timestamp);
    if (!requestBodyKeys.empty()) j["requestBodyKeys"] = requestBodyKeys;
    return j;
}

std::size_t ApiErrorEntry::hash() const {
    std::size_t h = std::hash<std::string>()(endpoint);
    h = combine(h, std::hash<std::string>()(method));
    h = combine(h, std::hash<int>()(status));
    return combine(h, std::hash<std::int64_t>()(timestamp.microsecondsSinceEpoch()));
}

Json ProviderErrorEntry::toJson() const {
    Json j = Json::object();
    j["provider"] = provider;
    j["errorType"] = errorType;
    j["timestamp"] = stamp(timestamp);
    return j;
}

}  // namespace quorvane
