#include "app/repositories/cases/case_draft.h"

#include <nlohmann/json.hpp>

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

std::optional<std::string> textAt(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool isTrue(const Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

int integerAt(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return 0;
    return static_cast<int>(it->get<std::int64_t>());
}

bool versionOne(const Json& json) {
    auto it = json.find("v");
    return it != json.end() && it->is_number_integer() && it->get<std::int64_t>() == 1;
}

// The time as written, read back as local time; none when it does not parse.
std::optional<platform::DateTime> savedAtOf(const Json& json) {
    std::optional<std::string> text = textAt(json, "savedAt");
    if (!text) return std::nullopt;
    std::optional<platform::DateTime> parsed = platform::DateTime::parse(*text);
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

std::string savedAtText(const platform::DateTime& t) { return t.toUtc().toIso8601(); }

void putOptional(Json& out, const char* key, const std::optional<std::string>& value) {
    if (value) out[key] = *value;
}

Json photosJson(const std::vector<CaseDraftPhoto>& photos) {
    Json list = Json::array();
    for (const auto& p : photos) list.push_back(p.toJson());
    return list;
}

std::vector<CaseDraftPhoto> photosOf(const Json& list) {
    std::vector<CaseDraftPhoto> out;
    for (const Json& entry : list) {
        if (auto photo = CaseDraftPhoto::fromJson(entry)) out.push_back(std::move(*photo));
    }
    return out;
}

std::shared_ptr<const Json> objectAt(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_object()) return nullptr;
    return std::make_shared<const Json>(*it);
}

bool sameObject(const std::shared_ptr<const Json>& a, const std::shared_ptr<const Json>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

}  // namespace

Json CaseDraftPhoto::toJson() const {
    Json out = Json::object();
    out["path"] = path;
    putOptional(out, "name", name);
    putOptional(out, "mimeType", mimeType);
    putOptional(out, "stage", stage);
    putOptional(out, "caption", caption);
    return out;
}

std::optional<CaseDraftPhoto> CaseDraftPhoto::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    std::optional<std::string> path = textAt(json, "path");
    if (!path || path->empty()) return std::nullopt;
    return CaseDraftPhoto{std::move(*path), textAt(json, "name"), textAt(json, "mimeType"), textAt(json, "stage"),
                          textAt(json, "caption")};
}

bool CaseDraft::isEmpty() const {
    return blank(description) && !category && !cdtCode && photos.empty() && (!title || blank(*title));
}

Json CaseDraft::toJson() const {
    Json out = Json::object();
    out["v"] = kVersion;
    out["savedAt"] = savedAtText(savedAt);
    out["description"] = description;
    putOptional(out, "category", category);
    if (cdtCode) out["cdtCode"] = *cdtCode;
    if (site) out["site"] = *site;
    out["spaceIds"] = spaceIds;
    out["spacesTouched"] = spacesTouched;
    out["published"] = published;
    out["featured"] = featured;
    out["photos"] = photosJson(photos);
    out["primaryIndex"] = primaryIndex;
    if (title) {
        out["title"] = *title;
        out["titleEdited"] = true;
    }
    return out;
}

std::optional<CaseDraft> CaseDraft::fromJson(const Json& json) {
    if (!json.is_object() || !versionOne(json)) return std::nullopt;
    std::optional<platform::DateTime> saved = savedAtOf(json);
    if (!saved) return std::nullopt;
    CaseDraft d;
    d.savedAt = *saved;
    d.description = textAt(json, "description").value_or("");
    d.category = textAt(json, "category");
    d.cdtCode = objectAt(json, "cdtCode");
    d.site = objectAt(json, "site");
    if (auto it = json.find("spaceIds"); it != json.end() && it->is_array()) {
        for (const Json& id : *it) {
            if (id.is_string()) d.spaceIds.push_back(id.get<std::string>());
        }
    }
    d.spacesTouched = isTrue(json, "spacesTouched");
    d.published = isTrue(json, "published");
    d.featured = isTrue(json, "featured");
    if (auto it = json.find("photos"); it != json.end() && it->is_array()) d.photos = photosOf(*it);
    d.primaryIndex = integerAt(json, "primaryIndex");
    // Older drafts have no title: it follows the procedure again.
    if (isTrue(json, "titleEdited")) d.title = textAt(json, "title");
    return d;
}

bool operator==(const CaseDraft& a, const CaseDraft& b) {
    return a.savedAt.isAtSameMomentAs(b.savedAt) && a.description == b.description && a.category == b.category &&
           sameObject(a.cdtCode, b.cdtCode) && sameObject(a.site, b.site) && a.spaceIds == b.spaceIds &&
           a.spacesTouched == b.spacesTouched && a.published == b.published && a.featured == b.featured &&
           a.photos == b.photos && a.primaryIndex == b.primaryIndex && a.title == b.title;
}

bool CaseUploadRecord::isExpired(const platform::Clock& clock) const {
    const auto age = clock.now().difference(savedAt);
    return age > std::chrono::seconds(kLifetimeSeconds);
}

Json CaseUploadRecord::toJson() const {
    Json out = Json::object();
    out["v"] = kVersion;
    out["caseId"] = caseId;
    out["savedAt"] = savedAtText(savedAt);
    out["photos"] = photosJson(photos);
    out["primaryIndex"] = primaryIndex;
    putOptional(out, "cdtCode", cdtCode);
    putOptional(out, "toothNumber", toothNumber);
    return out;
}

std::optional<CaseUploadRecord> CaseUploadRecord::fromJson(const Json& json) {
    if (!json.is_object() || !versionOne(json)) return std::nullopt;
    std::optional<std::string> caseId = textAt(json, "caseId");
    if (!caseId) return std::nullopt;
    std::optional<platform::DateTime> saved = savedAtOf(json);
    if (!saved) return std::nullopt;
    auto photos = json.find("photos");
    if (photos == json.end() || !photos->is_array()) return std::nullopt;
    CaseUploadRecord r;
    r.caseId = std::move(*caseId);
    r.savedAt = *saved;
    r.photos = photosOf(*photos);
    r.primaryIndex = integerAt(json, "primaryIndex");
    r.cdtCode = textAt(json, "cdtCode");
    r.toothNumber = textAt(json, "toothNumber");
    return r;
}

}  // namespace quorvane
