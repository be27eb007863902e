#include "app/services/error_reporting/api_error_entry.h"
#include "platform/base/hash.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::string stamp(const platform::DateTime& t) { return t.toLocal().toIso8601(); }

using platform::hashCombine;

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
    h = hashCombine(h, std::hash<std::string>()(method));
    h = hashCombine(h, std::hash<int>()(status));
    return hashCombine(h, std::hash<std::int64_t>()(timestamp.microsecondsSinceEpoch()));
}

Json ProviderErrorEntry::toJson() const {
    Json j = Json::object();
    j["provider"] = provider;
    j["errorType"] = errorType;
    j["timestamp"] = stamp(timestamp);
    return j;
}

}  // namespace quorvane
