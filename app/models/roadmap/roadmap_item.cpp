#include "app/models/roadmap/roadmap_item.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

const Json* present(const Json& json, const char* key) {
    auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrongType(const char* key, const char* wanted) {
    throw std::invalid_argument(std::string("roadmap item: \"") + key + "\" is not " + wanted);
}

std::string requiredText(const Json& json, const char* key) {
    const Json* v = present(json, key);
    if (!v || !v->is_string()) wrongType(key, "text");
    return v->get<std::string>();
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
    const Json* v = present(json, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "text");
    return v->get<std::string>();
}

// Any JSON number, truncated towards zero (and held within 64 bits).
std::int64_t truncatedNumber(const Json& json, const char* key) {
    const Json* v = present(json, key);
    if (!v) return 0;
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (!v->is_number()) wrongType(key, "a number");
    const double d = std::trunc(v->get<double>());
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

}  // namespace

const char* nameOf(RoadmapKind kind) { return kind == RoadmapKind::knownIssue ? "knownIssue" : "feature"; }

RoadmapItem RoadmapItem::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("roadmap item is not an object");
    RoadmapItem item;
    item.id = requiredText(json, "id");
    item.title = requiredText(json, "title");
    if (auto kind = optionalText(json, "kind")) item.kind = roadmapKindFromWire(*kind);
    item.description = optionalText(json, "description").value_or("");
    item.publicSummary = optionalText(json, "publicSummary");
    if (auto stage = optionalText(json, "stage")) item.stage = roadmapStageFromWire(*stage);
    item.sortOrder = truncatedNumber(json, "sortOrder");
    item.votes = truncatedNumber(json, "votes");
    if (const Json* voted = present(json, "viewerVoted")) {
        if (!voted->is_boolean()) wrongType("viewerVoted", "a boolean");
        item.viewerVoted = voted->get<bool>();
    }
    item.linearIdentifier = optionalText(json, "linearIdentifier");
    if (auto shipped = optionalText(json, "shippedAt")) {
        item.shippedAt = platform::DateTime::parse(*shipped);
        if (!item.shippedAt) wrongType("shippedAt", "an ISO-8601 time");
    }
    return item;
}

Json RoadmapItem::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["title"] = title;
    out["kind"] = quorvane::toJson(kind);
    out["description"] = description;
    out["publicSummary"] = publicSummary ? Json(*publicSummary) : Json(nullptr);
    out["stage"] = quorvane::toJson(stage);
    out["sortOrder"] = sortOrder;
    out["votes"] = votes;
    out["viewerVoted"] = viewerVoted;
    out["linearIdentifier"] = linearIdentifier ? Json(*linearIdentifier) : Json(nullptr);
    out["shippedAt"] = shippedAt ? Json(shippedAt->toIso8601()) : Json(nullptr);
    return out;
}

const std::string& RoadmapItem::summary() const {
    if (publicSummary && publicSummary->find_first_not_of(" \t\r\n\f\v") != std::string::npos) return *publicSummary;
    return description;
}

RoadmapItem RoadmapItem::copyWith(bool voted, std::int64_t count) const {
    RoadmapItem copy = *this;
    copy.viewerVoted = voted;
    copy.votes = count;
    return copy;
}

RoadmapItem RoadmapItem::withOptimisticVote(bool voted) const {
    if (voted == viewerVoted) return *this;
    const std::int64_t count = voted ? votes + 1 : (votes > 0 ? votes - 1 : 0);
    return copyWith(voted, count);
}

std::string RoadmapItem::toString() const {
    return "RoadmapItem(id: " + id + ", title: " + title + ", kind: " + nameOf(kind) + ", stage: " + quorvane::toJson(stage) +
           ", votes: " + std::to_string(votes) + ", viewerVoted: " + (viewerVoted ? "true" : "false") + ")";
}

}  // namespace quorvane
