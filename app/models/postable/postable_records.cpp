// The article, text post, poll post and space share records and their JSON.
#include <nlohmann/json.hpp>

#include <chrono>

#include "app/models/postable/article_model.h"
#include "app/models/postable/poll_post_model.h"
#include "app/models/postable/postable_space.h"
#include "app/models/postable/text_post_model.h"
#include "app/utils/date_utils.h"
#include "app/utils/json_fields.h"

namespace quorvane {

using json_fields::Json;

namespace {

// Absent and null read alike.
std::string textOrEmpty(const Json& json, const char* key) {
    return json_fields::optionalText(json, key).value_or(std::string());
}

bool flagOr(const Json& json, const char* key, bool fallback) {
    return json_fields::optFlag(json_fields::firstNonNull(json, {key})).value_or(fallback);
}

// The shared time reader: a missing or unreadable time is 15 days ago.
platform::DateTime timeOf(const Json* value, const platform::Clock& clock) {
    std::optional<platform::DateTime> t;
    if (value != nullptr && !value->is_null()) t = dateTimeFromJson(*value);
    return t ? *t : clock.now().toUtc().subtract(std::chrono::hours(24 * 15));
}

template <class T>
Json orNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// What equality compares of a long text: its first 1000 characters.
std::string cut(const std::string& text) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == 1000) return text.substr(0, i) + "...";
        ++chars;
    }
    return text;
}

std::optional<std::string> cut(const std::optional<std::string>& text) {
    return text ? std::optional<std::string>(cut(*text)) : std::nullopt;
}

std::vector<std::string> likerIds(const std::vector<FollowModel>& likes) {
    std::vector<std::string> out;
    for (const FollowModel& like : likes) {
        if (!like.followerId.empty()) out.push_back(like.followerId);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------

ArticleModel::ArticleModel(ArticleFields fields) : f_(std::move(fields)) {}

ArticleModel ArticleModel::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("article", "an object");
    ArticleFields f;
    f.id = textOrEmpty(json, "id");
    f.title = textOrEmpty(json, "title");
    f.ownerId = textOrEmpty(json, "ownerId");
    f.createdAt = timeOf(json_fields::find(json, "createdAt"), clock);
    const Json* edited = json_fields::nonNull(json, "editedAt");
    f.editedAt = edited == nullptr || (edited->is_string() && edited->get_ref<const std::string&>() == "null")
                     ? f.createdAt
                     : timeOf(edited, clock);
    f.spaceId = json_fields::optionalText(json, "spaceId");
    f.description = json_fields::optionalText(json, "description");
    f.preview = json_fields::optionalText(json, "preview");
    f.shareLink = json_fields::optionalText(json, "shareLink");
    f.deltaContent = json_fields::optionalText(json, "deltaContent");
    f.published = flagOr(json, "published", true);
    return ArticleModel(std::move(f));
}

Json ArticleModel::toJson() const {
    return Json{{"id", f_.id},
                {"title", f_.title},
                {"ownerId", f_.ownerId},
                {"spaceId", orNull(f_.spaceId)},
                {"createdAt", f_.createdAt.toUtc().toIso8601()},
                {"editedAt", f_.editedAt.toUtc().toIso8601()},
                {"description", orNull(f_.description)},
                {"preview", orNull(f_.preview)},
                {"shareLink", orNull(f_.shareLink)},
                {"deltaContent", orNull(f_.deltaContent)},
                {"published", f_.published},
                {"postableType", "article"}};
}

ArticleModel ArticleModel::copyWith(Changes c) const {
    ArticleFields f = f_;
    if (c.commentCount) f.commentCount = c.commentCount;
    if (c.deltaContent) f.deltaContent = std::move(c.deltaContent);
    if (c.description) f.description = std::move(c.description);
    if (c.editedAt) f.editedAt = *c.editedAt;
    if (c.images) f.images = std::move(*c.images);
    if (c.isArticleDetailsFetched) f.isArticleDetailsFetched = *c.isArticleDetailsFetched;
    if (c.likes) f.likes = std::move(*c.likes);
    if (c.title) f.title = std::move(*c.title);
    return ArticleModel(std::move(f));
}

std::vector<std::string> ArticleModel::favoriteUserIds() const { return likerIds(f_.likes); }

std::optional<PhotoModel> ArticleModel::postImage() const {
    if (f_.images.empty()) return std::nullopt;
    for (const PhotoModel& p : f_.images) {
        if (p.isPrimary) return p;
    }
    return f_.images.front();
}

std::optional<std::string> ArticleModel::postStatus() const {
    return std::string(f_.published ? "published" : "draft");
}

bool operator==(const ArticleModel& a, const ArticleModel& b) {
    const ArticleFields& x = a.f_;
    const ArticleFields& y = b.f_;
    return x.id == y.id && x.title == y.title && x.ownerId == y.ownerId && x.createdAt == y.createdAt &&
           x.editedAt == y.editedAt && cut(x.description) == cut(y.description) && cut(x.preview) == cut(y.preview) &&
           cut(x.deltaContent) == cut(y.deltaContent) && x.shareLink == y.shareLink && x.spaceId == y.spaceId &&
           x.published == y.published && x.images.size() == y.images.size() && x.likes.size() == y.likes.size() &&
           x.isArticleDetailsFetched == y.isArticleDetailsFetched && x.commentCount == y.commentCount;
}

// ---------------------------------------------------------------------------

TextPostModel::TextPostModel(TextPostFields fields) : f_(std::move(fields)) {
    if (!f_.referencedPostId && !f_.referencedKind) {
        if (auto ref = parseReference(f_.content)) {
            f_.referencedKind = ref->kind;
            f_.referencedPostId = ref->postId;
        }
    }
}

std::optional<PostReference> TextPostModel::parseReference(const std::string& content) {
    if (content.rfind("REF:", 0) != 0) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = content.find(':', start);
        parts.push_back(content.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    PostReference ref;
    for (PostKind k : PostKind::values()) {
        if (k.name() == parts[1]) {
            ref.kind = k;
            break;
        }
    }
    ref.postId = parts[2];
    return ref;
}

std::string TextPostModel::referenceText(PostKind kind, const std::string& postId) {
    return "REF:" + std::string(kind.name()) + ":" + postId;
}

TextPostModel TextPostModel::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("text post", "an object");
    TextPostFields f;
    const json_fields::Found content = json_fields::firstNonNull(json, {"description", "content"});
    f.content = content ? json_fields::asText(*content.value, content.key) : std::string();
    f.id = textOrEmpty(json, "id");
    f.ownerId = textOrEmpty(json, "ownerId");
    f.spaceId = json_fields::optionalText(json, "spaceId");
    f.createdAt = timeOf(json_fields::find(json, "createdAt"), clock);
    if (const Json* e = json_fields::nonNull(json, "editedAt")) f.editedAt = timeOf(e, clock);
    f.published = flagOr(json, "published", true);
    f.status = json_fields::optionalText(json, "status").value_or("active");
    return TextPostModel(std::move(f));
}

Json TextPostModel::toJson() const {
    return Json{{"id", f_.id},
                {"description", f_.content},
                {"ownerId", f_.ownerId},
                {"spaceId", orNull(f_.spaceId)},
                {"postableType", "text"},
                {"published", f_.published},
                {"status", f_.status},
                {"preview", f_.content},
                {"createdAt", f_.createdAt.toUtc().toIso8601()},
                {"editedAt", f_.editedAt ? Json(f_.editedAt->toUtc().toIso8601()) : Json(nullptr)}};
}

TextPostModel TextPostModel::copyWith(Changes c) const {
    TextPostFields f = f_;
    if (c.likes) f.likes = std::move(*c.likes);
    if (c.status) f.status = std::move(*c.status);
    return TextPostModel(std::move(f));
}

std::vector<std::string> TextPostModel::favoriteUserIds() const { return likerIds(f_.likes); }

bool operator==(const TextPostModel& a, const TextPostModel& b) {
    const TextPostFields& x = a.f_;
    const TextPostFields& y = b.f_;
    return x.id == y.id && cut(x.content) == cut(y.content) && x.ownerId == y.ownerId && x.createdAt == y.createdAt &&
           x.spaceId == y.spaceId && x.editedAt == y.editedAt && x.likes.size() == y.likes.size() &&
           x.published == y.published && x.status == y.status && x.referencedPostId == y.referencedPostId &&
           x.referencedKind == y.referencedKind;
}

// ---------------------------------------------------------------------------

PostableSpace PostableSpace::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("space share", "an object");
    PostableSpace s;
    s.spaceId = json_fields::requiredText(json, "spaceId");
    s.spaceName = textOrEmpty(json, "spaceName");
    s.isOrigin = flagOr(json, "isOrigin", false);
    s.isActive = flagOr(json, "isActive", true);
    // Checked for their type, not kept.
    (void)json_fields::optionalText(json, "sharedAt");
    (void)json_fields::optionalText(json, "sharedBy");
    return s;
}

// ---------------------------------------------------------------------------

PollPostModel::PollPostModel(std::string id, std::string ownerId, platform::DateTime createdAt,
                             std::optional<std::string> spaceId, SpacePoll poll, std::vector<FollowModel> likes)
    : id_(std::move(id)), ownerId_(std::move(ownerId)), createdAt_(createdAt), spaceId_(std::move(spaceId)),
      poll_(std::move(poll)), likes_(std::move(likes)) {}

namespace {

std::optional<std::string> pollPostText(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

}  // namespace

std::optional<PollPostModel> PollPostModel::tryFromJson(const Json& json) {
    const Json* poll = json_fields::find(json, "poll");
    if (poll == nullptr || !poll->is_object()) return std::nullopt;
    std::string id = json_fields::requiredText(json, "id");
    return PollPostModel(std::move(id), pollPostText(json, "ownerId").value_or(""),
                         timeOf(json_fields::find(json, "createdAt"), platform::Clock::system()),
                         pollPostText(json, "spaceId"), SpacePoll::fromJson(*poll));
}

PollPostModel PollPostModel::summaryFromPostableJson(const Json& json) {
    const std::string id = pollPostText(json, "id").value_or("");
    const auto spaceId = pollPostText(json, "spaceId");
    SpacePoll placeholder;
    placeholder.id = id;
    placeholder.spaceId = spaceId.value_or("");
    placeholder.question = pollPostText(json, "title").value_or(pollPostText(json, "description").value_or(""));
    return PollPostModel(id, pollPostText(json, "ownerId").value_or(""),
                         timeOf(json_fields::find(json, "createdAt"), platform::Clock::system()), spaceId,
                         std::move(placeholder));
}

PollPostModel PollPostModel::copyWith(Changes c) const {
    return PollPostModel(id_, ownerId_, createdAt_, spaceId_, poll_, c.likes ? std::move(*c.likes) : likes_);
}

std::vector<std::string> PollPostModel::favoriteUserIds() const { return likerIds(likes_); }

}  // namespace quorvane
