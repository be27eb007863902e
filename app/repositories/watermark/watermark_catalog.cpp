#include "app/repositories/watermark/watermark_catalog.h"

#include <nlohmann/json.hpp>

#include "platform/base/ascii.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <tuple>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// A field of the wrong JSON type: the whole mark does not read.
struct MarkTypeFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const Json* firstPresent(const Json& j, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto it = j.find(key);
        if (it != j.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

std::string asText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

std::optional<std::string> markText(const Json& j, std::initializer_list<const char*> keys) {
    const Json* v = firstPresent(j, keys);
    if (v == nullptr) return std::nullopt;
    return asText(*v);
}

std::optional<bool> markFlag(const Json& j, std::initializer_list<const char*> keys) {
    const Json* v = firstPresent(j, keys);
    if (v == nullptr) return std::nullopt;
    if (!v->is_boolean()) throw MarkTypeFault("not a boolean");
    return v->get<bool>();
}

std::optional<double> markNumber(const Json& config, const Json& top, const char* key) {
    const Json* v = firstPresent(config, {key});
    if (v == nullptr) v = firstPresent(top, {key});
    if (v == nullptr) return std::nullopt;
    if (!v->is_number()) throw MarkTypeFault("not a number");
    return v->get<double>();
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

WatermarkOwnerType ownerTypeOf(const std::optional<std::string>& said) {
    const std::string v = lowered(said.value_or(""));
    if (v == "user") return WatermarkOwnerType::user;
    if (v == "organization" || v == "org") return WatermarkOwnerType::organization;
    if (v == "space") return WatermarkOwnerType::space;
    return WatermarkOwnerType::system;
}

WatermarkSource sourceOf(const std::optional<std::string>& said, WatermarkOwnerType owner) {
    const std::string v = lowered(said.value_or(""));
    if (v == "quorvane") return WatermarkSource::quorvane;
    if (v == "own") return WatermarkSource::own;
    if (v == "space") return WatermarkSource::space;
    if (v == "org" || v == "organization") return WatermarkSource::org;
    switch (owner) {
        case WatermarkOwnerType::user:
            return WatermarkSource::own;
        case WatermarkOwnerType::organization:
            return WatermarkSource::org;
        case WatermarkOwnerType::space:
            return WatermarkSource::space;
        case WatermarkOwnerType::system:
            break;
    }
    return WatermarkSource::quorvane;
}

std::vector<WatermarkAsset> marksWhere(const std::vector<WatermarkAsset>& marks, bool (*keep)(const WatermarkAsset&)) {
    std::vector<WatermarkAsset> out;
    for (const WatermarkAsset& m : marks)
        if (keep(m)) out.push_back(m);
    return out;
}

}  // namespace

std::optional<std::string> watermarkMemberText(const std::optional<std::string>& said) {
    if (!said) return std::nullopt;
    const std::string text = platform::asciiTrim(*said);
    if (text.empty()) return std::nullopt;
    // A sentence is shown as the service words it; a code is put in words.
    if (text.find(' ') != std::string::npos) return text;
    const std::string code = lowered(text);
    if (code == "not_approved" || code == "not_approved_for_members" || code == "pending_approval")
        return "Not yet approved for members of this space.";
    if (code == "not_a_member" || code == "left_space") return "Only members of this space can use it.";
    if (code == "plan_required" || code == "upgrade_required") return "Needs a plan that includes custom marks.";
    if (code == "disabled" || code == "feature_disabled" || code == "watermarks_unavailable")
        return "Custom watermarks are not available yet.";
    // A code not known here says nothing the member could act on.
    return std::nullopt;
}

std::optional<std::string> WatermarkAsset::displayReason() const { return watermarkMemberText(reason); }

bool WatermarkAsset::identical(const WatermarkAsset& o) const {
    auto fields = [](const WatermarkAsset& m) {
        return std::tie(m.id, m.name, m.url, m.ownerType, m.ownerId, m.opacity, m.scale, m.isSystem, m.source, m.kind,
                        m.text, m.spaceId, m.spaceName, m.usable, m.reason, m.canApprove, m.approvedForMembers);
    };
    return fields(*this) == fields(o);
}

std::optional<WatermarkAsset> WatermarkAsset::tryParse(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    WatermarkAsset m;
    m.id = markText(json, {"id"}).value_or("");
    if (m.id.empty()) return std::nullopt;
    try {
        auto config = json.find("config");
        const Json empty = Json::object();
        const Json& settings = config != json.end() && config->is_object() ? *config : empty;
        m.name = markText(json, {"name"}).value_or("Watermark");
        m.url = markText(json, {"url", "public_url", "signedUrl", "signed_url", "assetUrl", "asset_url"}).value_or("");
        m.ownerType = ownerTypeOf(markText(json, {"ownerType", "owner_type"}));
        m.ownerId = markText(json, {"ownerId", "owner_id"});
        m.opacity = std::clamp(markNumber(settings, json, "opacity").value_or(0.85), 0.05, 1.0);
        m.scale = std::clamp(markNumber(settings, json, "scale").value_or(0.22), 0.05, 0.6);
        m.source = sourceOf(markText(json, {"source"}), m.ownerType);
        m.kind = lowered(markText(json, {"kind"}).value_or("")) == "text" ? WatermarkKind::text : WatermarkKind::image;
        m.text = markText(json, {"text", "text_content"});
        m.spaceId = markText(json, {"spaceId", "space_id"});
        m.spaceName = markText(json, {"spaceName", "space_name"});
        m.usable = markFlag(json, {"usable"}).value_or(true);
        m.reason = markText(json, {"reason"});
        m.canApprove = markFlag(json, {"canApprove", "can_approve"}).value_or(false);
        m.approvedForMembers = markFlag(json, {"approvedForMembers", "approved_for_members"});
        // Last: its default depends on the owner type.
        m.isSystem = markFlag(json, {"isSystem", "is_system"}).value_or(m.ownerType == WatermarkOwnerType::system);
    } catch (const MarkTypeFault&) {
        return std::nullopt;
    }
    return m;
}

std::vector<WatermarkAsset> WatermarkCatalog::ownMarks() const {
    return marksWhere(marks, [](const WatermarkAsset& m) { return m.source == WatermarkSource::own; });
}

std::vector<WatermarkAsset> WatermarkCatalog::teamMarks() const {
    return marksWhere(marks, [](const WatermarkAsset& m) {
        return m.source == WatermarkSource::space || m.source == WatermarkSource::org;
    });
}

std::vector<WatermarkAsset> WatermarkCatalog::approvableSpaceMarks() const {
    return marksWhere(marks, [](const WatermarkAsset& m) { return m.canApprove; });
}

bool WatermarkCatalog::operator==(const WatermarkCatalog& other) const {
    return defaultWatermarkId == other.defaultWatermarkId && available == other.available &&
           std::equal(marks.begin(), marks.end(), other.marks.begin(), other.marks.end(),
                      [](const WatermarkAsset& a, const WatermarkAsset& b) { return a.identical(b); });
}

WatermarkCatalog WatermarkCatalog::fromJson(const Json& body) {
    WatermarkCatalog catalog;
    catalog.available = true;
    const Json* list = &body;
    if (body.is_object()) {
        list = firstPresent(body, {"data", "watermarks", "items"});
        catalog.defaultWatermarkId = markText(body, {"defaultWatermarkId", "default_watermark_id"});
    }
    if (list == nullptr || !list->is_array()) return catalog;
    for (const Json& entry : *list)
        if (auto mark = WatermarkAsset::tryParse(entry)) catalog.marks.push_back(std::move(*mark));
    return catalog;
}

}  // namespace quorvane
