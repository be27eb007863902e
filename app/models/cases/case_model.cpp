#include "app/models/cases/case_model.h"

#include <algorithm>
#include <functional>

#include "app/utils/date_utils.h"
#include "app/utils/json_fields.h"
#include "platform/base/ascii.h"
#include "platform/base/hash.h"

namespace quorvane {

using json_fields::Json;
using json_fields::optionalText;
using json_fields::requiredText;

namespace {

constexpr std::size_t kComparedDescriptionChars = 1000;

std::optional<bool> optionalFlag(const Json& json, const char* key) {
    return json_fields::optFlag(json_fields::firstNonNull(json, {key}));
}

template <class T>
Json orNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The first `limit` characters (UTF-8 code points) followed by "..." when
// the text is longer.
std::string comparedDescription(const std::string& text) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == kComparedDescriptionChars) return text.substr(0, i) + "...";
        ++chars;
    }
    return text;
}

void mix(std::size_t& seed, std::size_t value) { seed = platform::hashCombine(seed, value); }

template <class T>
std::size_t hashOf(const std::optional<T>& v) {
    return v ? std::hash<T>{}(*v) : 0x5bd1e995;
}

}  // namespace

CaseModel::CaseModel(CaseFields fields) : f_(std::move(fields)) {}

CaseModel CaseModel::fromJson(const Json& input, const platform::Clock& clock) {
    if (!input.is_object()) throw json_fields::JsonTypeError("case", "an object");
    const Json* description = json_fields::nonNull(input, "description");
    CaseFields f;
    f.id = requiredText(input, "id");
    f.ownerId = requiredText(input, "ownerId");
    f.title = requiredText(input, "title");
    f.description = description ? json_fields::asText(*description, "description") : std::string();
    std::optional<platform::DateTime> created;
    if (const Json* c = json_fields::nonNull(input, "createdAt")) created = dateTimeFromJson(*c);
    f.createdAt = created ? *created : clock.now().toUtc().subtract(std::chrono::hours(24 * 15));
    f.spaceId = optionalText(input, "spaceId");
    f.published = optionalFlag(input, "published").value_or(false);
    f.featured = optionalFlag(input, "featured").value_or(false);
    if (const Json* s = json_fields::find(input, "status"); s && s->is_string() && !s->get_ref<const std::string&>().empty()) {
        f.status = CaseStatus::fromName(s->get_ref<const std::string&>());
        f.statusRaw = s->get<std::string>();
    }
    f.preview = optionalText(input, "preview");
    f.shareLink = optionalText(input, "shareLink");
    f.primaryCdtCode = optionalText(input, "primaryCdtCode");
    f.titleSuffix = optionalText(input, "titleSuffix");
    f.primaryImageIndex = static_cast<int>(json_fields::optionalTruncated(input, "primaryImageIndex").value_or(0));
    f.titleIsDerived = optionalFlag(input, "titleIsDerived");
    f.statusOverride = optionalFlag(input, "statusOverride");
    const Json* shortId = json_fields::nonNull(input, "short_id");
    if (shortId == nullptr) shortId = json_fields::nonNull(input, "shortId");
    if (shortId != nullptr) {
        std::string text = platform::asciiTrim(shortId->is_string() ? shortId->get<std::string>() : shortId->dump());
        if (!text.empty()) f.shortId = std::move(text);
    }
    return CaseModel(std::move(f));
}

Json CaseModel::toJson() const {
    Json out = Json::object();
    out["id"] = f_.id;
    out["ownerId"] = f_.ownerId;
    out["title"] = f_.title;
    out["description"] = f_.description;
    out["spaceId"] = orNull(f_.spaceId);
    // The server reads times as UTC: a local time without its zone would
    // move the case by the member's offset.
    out["createdAt"] = f_.createdAt.toUtc().toIso8601();
    out["published"] = f_.published;
    out["featured"] = f_.featured;
    out["preview"] = orNull(f_.preview);
    out["shareLink"] = orNull(f_.shareLink);
    out["primaryImageIndex"] = f_.primaryImageIndex;
    out["primaryCdtCode"] = orNull(f_.primaryCdtCode);
    out["titleSuffix"] = orNull(f_.titleSuffix);
    out["titleIsDerived"] = orNull(f_.titleIsDerived);
    out["statusOverride"] = orNull(f_.statusOverride);
    out["postableType"] = std::string(PostKind(PostKind::cases).postableType());
    out["status"] = f_.status ? Json(std::string(f_.status->name())) : Json(nullptr);
    return out;
}

CaseModel CaseModel::copyWith(Changes c) const {
    CaseFields f = f_;
    if (c.caseTreatments) f.caseTreatments = std::move(*c.caseTreatments);
    if (c.commentCount) f.commentCount = *c.commentCount;
    if (c.description) f.description = std::move(*c.description);
    if (c.featured) f.featured = *c.featured;
    if (c.id) f.id = std::move(*c.id);
    if (c.isCaseDetailsFetched) f.isCaseDetailsFetched = *c.isCaseDetailsFetched;
    if (c.likes) f.likes = std::move(*c.likes);
    if (c.photos) f.photos = std::move(*c.photos);
    if (c.published) f.published = *c.published;
    if (c.shortId) f.shortId = std::move(c.shortId);
    if (c.spaceId) f.spaceId = std::move(c.spaceId);
    if (c.status) f.status = c.status;
    if (c.statusRaw) f.statusRaw = std::move(c.statusRaw);
    if (c.title) f.title = std::move(*c.title);
    if (c.titleIsDerived) f.titleIsDerived = c.titleIsDerived;
    return CaseModel(std::move(f));
}

CaseModel CaseModel::forMultiSpaceCreation(MultiSpaceTemplate v) {
    CaseFields f;
    f.createdAt = v.createdAt;
    f.description = std::move(v.description);
    f.featured = v.featured;
    f.id = std::move(v.id);
    f.ownerId = std::move(v.ownerId);
    f.primaryCdtCode = std::move(v.primaryCdtCode);
    f.published = v.published;
    f.spaceIds = std::move(v.spaceIds);
    f.statusRaw = std::move(v.statusRaw);
    f.title = std::move(v.title);
    f.titleIsDerived = v.titleIsDerived;
    return CaseModel(std::move(f));
}

std::vector<std::string> CaseModel::favoriteUserIds() const {
    std::vector<std::string> out;
    for (const FollowModel& like : f_.likes) {
        if (!like.followerId.empty()) out.push_back(like.followerId);
    }
    return out;
}

std::vector<std::string> CaseModel::followModelIds() const {
    std::vector<std::string> out;
    out.reserve(f_.likes.size());
    for (const FollowModel& like : f_.likes) out.push_back(like.id);
    return out;
}

std::optional<PhotoModel> CaseModel::postImage() const {
    if (f_.photos.empty()) return std::nullopt;
    for (const PhotoModel& p : f_.photos) {
        if (p.isPrimary) return p;
    }
    return f_.photos.front();
}

std::optional<std::string> CaseModel::postStatus() const {
    if (!f_.status) return std::nullopt;
    return std::string(f_.status->label());
}

std::vector<std::string> CaseModel::distinctCdtCodes() const {
    std::vector<std::string> out;
    if (f_.primaryCdtCode && !f_.primaryCdtCode->empty()) out.push_back(*f_.primaryCdtCode);
    std::vector<const PhotoModel*> byTime;
    byTime.reserve(f_.photos.size());
    for (const PhotoModel& p : f_.photos) byTime.push_back(&p);
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const PhotoModel* a, const PhotoModel* b) { return a->createdAt < b->createdAt; });
    for (const PhotoModel* p : byTime) {
        if (!p->cdtCode || p->cdtCode->empty()) continue;
        if (std::find(out.begin(), out.end(), *p->cdtCode) == out.end()) out.push_back(*p->cdtCode);
    }
    return out;
}

bool operator==(const CaseModel& x, const CaseModel& y) {
    const CaseFields& a = x.f_;
    const CaseFields& b = y.f_;
    return a.id == b.id && a.ownerId == b.ownerId && a.title == b.title &&
           comparedDescription(a.description) == comparedDescription(b.description) && a.spaceId == b.spaceId &&
           a.spaceIds == b.spaceIds && a.preview == b.preview && a.shareLink == b.shareLink &&
           a.createdAt == b.createdAt && a.status == b.status && a.published == b.published &&
           a.featured == b.featured && a.primaryCdtCode == b.primaryCdtCode && a.titleSuffix == b.titleSuffix &&
           a.titleIsDerived == b.titleIsDerived && a.statusOverride == b.statusOverride &&
           a.caseTreatments.size() == b.caseTreatments.size() && a.photos.size() == b.photos.size() &&
           a.likes.size() == b.likes.size() && a.primaryImageIndex == b.primaryImageIndex &&
           a.isCaseDetailsFetched == b.isCaseDetailsFetched && a.commentCount == b.commentCount &&
           a.shortId == b.shortId;
}

std::size_t CaseModel::hashCode() const {
    std::size_t seed = 0;
    std::hash<std::string> text;
    mix(seed, text(f_.id));
    mix(seed, text(f_.ownerId));
    mix(seed, text(f_.title));
    mix(seed, text(comparedDescription(f_.description)));
    mix(seed, hashOf(f_.spaceId));
    if (f_.spaceIds) {
        for (const auto& s : *f_.spaceIds) mix(seed, text(s));
    }
    mix(seed, hashOf(f_.preview));
    mix(seed, hashOf(f_.shareLink));
    mix(seed, std::hash<std::int64_t>{}(f_.createdAt.microsecondsSinceEpoch()));
    mix(seed, f_.status ? static_cast<std::size_t>(f_.status->index()) + 1 : 0);
    mix(seed, f_.published);
    mix(seed, f_.featured);
    mix(seed, hashOf(f_.primaryCdtCode));
    mix(seed, hashOf(f_.titleSuffix));
    mix(seed, hashOf(f_.titleIsDerived));
    mix(seed, hashOf(f_.statusOverride));
    mix(seed, f_.caseTreatments.size());
    mix(seed, f_.photos.size());
    mix(seed, f_.likes.size());
    mix(seed, static_cast<std::size_t>(f_.primaryImageIndex));
    mix(seed, f_.isCaseDetailsFetched);
    mix(seed, static_cast<std::size_t>(f_.commentCount));
    mix(seed, hashOf(f_.shortId));
    return seed;
}

}  // namespace quorvane
