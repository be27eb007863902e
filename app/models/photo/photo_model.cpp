#include "app/models/photo/photo_model.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "app/config/root/api_base_url.h"
#include "app/utils/date_utils.h"
#include "app/utils/json_fields.h"
#include "platform/base/ascii.h"

namespace quorvane {
namespace {

using json_fields::Json;

std::optional<std::string> textOrNull(const Json& json, const char* key) {
    return json_fields::optText(json_fields::firstNonNull(json, {key}));
}

}  // namespace

PhotoModel PhotoModel::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("photo", "an object");
    PhotoModel p;
    const Json* id = json_fields::find(json, "id");
    if (id == nullptr) throw json_fields::JsonTypeError("id", "present");
    p.id = json_fields::asText(*id, "id");

    std::optional<platform::DateTime> created;
    if (const Json* c = json_fields::nonNull(json, "createdAt")) created = dateTimeFromJson(*c);
    p.createdAt = created ? *created : clock.now().toUtc().subtract(std::chrono::hours(24 * 15));

    p.bodyBase64 = textOrNull(json, "body");
    p.signedUrl = textOrNull(json, "url");
    if (const Json* urls = json_fields::nonNull(json, "urls"); urls && urls->is_object()) {
        p.thumbUrl = textOrNull(*urls, "thumb");
        p.mediumUrl = textOrNull(*urls, "medium");
        p.originalUrl = textOrNull(*urls, "original");
    }
    p.parentId = textOrNull(json, "parentId");
    p.name = textOrNull(json, "name");
    p.mimeType = textOrNull(json, "mimeType");
    p.isPrimary = json_fields::optFlag(json_fields::firstNonNull(json, {"isPrimary"})).value_or(false);
    p.displayOrder = json_fields::optInteger(json_fields::firstNonNull(json, {"displayOrder"})).value_or(0);
    p.cdtCode = textOrNull(json, "cdt_code");
    p.procedureStage = textOrNull(json, "procedure_stage");
    p.caption = textOrNull(json, "caption");
    p.toothNumber = textOrNull(json, "tooth_number");
    p.enhancedUrl = textOrNull(json, "enhancedUrl");
    if (const Json* e = json_fields::nonNull(json, "enhance"); e && e->is_object()) {
        p.enhanceStats = std::make_shared<const Json>(*e);
    }
    p.enhanceStatus = textOrNull(json, "enhanceStatus");
    p.displayVariant = textOrNull(json, "displayVariant");
    return p;
}

Json PhotoModel::toJson() const {
    auto orNull = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
    Json j;
    j["id"] = id;
    j["createdAt"] = createdAt.toUtc().toIso8601();
    if (bodyBase64) {
        j["body"] = *bodyBase64;
    } else if (body) {
        gchar* encoded = g_base64_encode(body->data(), body->size());
        j["body"] = std::string(encoded);
        g_free(encoded);
    } else {
        j["body"] = nullptr;
    }
    j["parentId"] = orNull(parentId);
    j["name"] = orNull(name);
    j["mimeType"] = orNull(mimeType);
    j["isPrimary"] = isPrimary;
    j["displayOrder"] = displayOrder;
    if (cdtCode) j["cdt_code"] = *cdtCode;
    if (procedureStage) j["procedure_stage"] = *procedureStage;
    if (caption) j["caption"] = *caption;
    if (toothNumber) j["tooth_number"] = *toothNumber;
    if (displayVariant) j["displayVariant"] = *displayVariant;
    return j;
}

PhotoModel PhotoModel::copyWith(Changes c) const {
    PhotoModel p = *this;
    if (c.id) p.id = std::move(*c.id);
    if (c.body) p.body = std::move(c.body);
    if (c.signedUrl) p.signedUrl = std::move(c.signedUrl);
    if (c.isPrimary) p.isPrimary = *c.isPrimary;
    if (c.caption) p.caption = std::move(c.caption);
    if (c.clearCaption) p.caption.reset();
    if (c.enhancedUrl) p.enhancedUrl = std::move(c.enhancedUrl);
    if (c.enhanceStats) p.enhanceStats = std::move(c.enhanceStats);
    if (c.enhanceStatus) p.enhanceStatus = std::move(c.enhanceStatus);
    return p;
}

namespace {

std::string onApiBase(const std::string& pathOrUrl) {
    if (!pathOrUrl.empty() && pathOrUrl.front() == '/') return buildApiBaseUrl() + pathOrUrl;
    return pathOrUrl;
}

}  // namespace

std::string PhotoModel::url() const {
    if (!signedUrl) return buildApiBaseUrl() + "/photos/" + id;
    return onApiBase(*signedUrl);
}

std::string PhotoModel::shownKey() const { return id + "|" + url(); }

std::string PhotoModel::tieredUrl(ImageTier tier) const {
    const std::optional<std::string>* candidate = &originalUrl;
    if (tier == ImageTier::thumb) candidate = thumbUrl ? &thumbUrl : mediumUrl ? &mediumUrl : &originalUrl;
    if (tier == ImageTier::medium) candidate = mediumUrl ? &mediumUrl : &originalUrl;
    if (!*candidate || (*candidate)->empty()) return url();
    return onApiBase(**candidate);
}

std::optional<std::string> PhotoModel::resolvedEnhancedUrl() const {
    if (!hasEnhanced()) return std::nullopt;
    return onApiBase(*enhancedUrl);
}

bool PhotoModel::hasEnhanced() const { return enhancedUrl && !enhancedUrl->empty(); }

bool PhotoModel::isEnhancing(const platform::Clock& clock) const {
    if (enhanceStatus != "pending" || hasEnhanced()) return false;
    return clock.now().difference(createdAt) < std::chrono::seconds(600);
}

std::int64_t PhotoModel::phiRedactionCount() const {
    if (!enhanceStats || !enhanceStats->is_object()) return 0;
    auto it = enhanceStats->find("phi_redactions");
    if (it == enhanceStats->end() || !it->is_number()) return 0;
    if (it->is_number_float()) {
        double v = it->get<double>();
        return std::isfinite(v) ? static_cast<std::int64_t>(std::trunc(v)) : 0;
    }
    return it->get<std::int64_t>();
}

std::vector<std::string> PhotoModel::phiRedactionReasons() const {
    std::vector<std::string> out;
    if (!enhanceStats || !enhanceStats->is_object()) return out;
    auto it = enhanceStats->find("phi_redaction_reasons");
    if (it == enhanceStats->end() || !it->is_array()) return out;
    static const std::regex shape("^[a-z_]{1,24}$");
    for (const auto& reason : *it) {
        if (!reason.is_string()) continue;
        std::string text = reason.get<std::string>();
        if (!std::regex_match(text, shape)) continue;
        std::replace(text.begin(), text.end(), '_', ' ');
        out.push_back(std::move(text));
    }
    return out;
}

std::optional<std::string> universalToothNumberOrNull(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string trimmed = platform::asciiTrim(*text);
    if (trimmed.empty()) return std::nullopt;
    int value = 0;
    for (char c : trimmed) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), 1000);
    }
    if (value < 1 || value > 32) return std::nullopt;
    return std::to_string(value);
}

bool PhotoModel::hasImageBytes() const { return body && !body->empty(); }

bool PhotoModel::hasImageData() const { return hasImageBytes() || (bodyBase64 && !bodyBase64->empty()); }

std::size_t PhotoModel::hashCode() const { return std::hash<std::string>{}(id); }

}  // namespace quorvane
