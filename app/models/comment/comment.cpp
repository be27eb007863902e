#include "app/models/comment/comment.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/models/enums/enum_text.h"
#include "app/utils/date_utils.h"
#include "app/utils/json_fields.h"

namespace quorvane {

using json_fields::Json;

namespace {

// Text or null; any other type is a decoding error.
std::optional<std::string> commentTextOrNull(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    return json_fields::asText(*v, key);
}

Json textOrNullJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

Comment Comment::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("comment", "an object");
    Comment c;
    c.id = json_fields::requiredText(json, "id");
    c.creatorId = json_fields::requiredText(json, "creatorId");
    c.postableId = json_fields::requiredText(json, "postableId");
    std::optional<platform::DateTime> created;
    if (const Json* at = json_fields::nonNull(json, "createdAt")) created = dateTimeFromJson(*at);
    c.createdAt = created ? created->toUtc() : clock.now().toUtc().subtract(std::chrono::hours(24 * 15));
    c.commentType = CommentType::fromJson(commentTextOrNull(json, "commentType"));
    c.commentText = commentTextOrNull(json, "commentText");
    c.parentId = commentTextOrNull(json, "parentId");
    c.spaceId = commentTextOrNull(json, "spaceId");
    return c;
}

Json Comment::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["creatorId"] = creatorId;
    out["postableId"] = postableId;
    const platform::DateTime at = createdAt.isUtc() ? createdAt : createdAt.toUtc();
    out["createdAt"] = at.toIso8601();
    out["commentType"] = std::string(commentType.name());
    out["commentText"] = textOrNullJson(commentText);
    out["parentId"] = textOrNullJson(parentId);
    out["spaceId"] = textOrNullJson(spaceId);
    return out;
}

Comment Comment::copyWith(std::optional<std::string> newCreatorId, std::optional<PhotoModel> newPhoto,
                          std::optional<std::vector<std::string>> newLikedUserIds) const {
    Comment c = *this;
    if (newCreatorId) c.creatorId = std::move(*newCreatorId);
    if (newPhoto) c.photoModel = std::move(*newPhoto);
    if (newLikedUserIds) c.likedUserIds = std::move(*newLikedUserIds);
    return c;
}

bool Comment::isLikedBy(std::string_view memberId) const {
    return std::find(likedUserIds.begin(), likedUserIds.end(), memberId) != likedUserIds.end();
}

bool Comment::operator==(const Comment& o) const {
    return id == o.id && creatorId == o.creatorId && postableId == o.postableId && createdAt == o.createdAt &&
           commentType == o.commentType && commentText == o.commentText && parentId == o.parentId &&
           spaceId == o.spaceId && photoModel == o.photoModel && likedUserIds == o.likedUserIds;
}

std::string_view CommentAddOutcome::name() const noexcept {
    switch (value_) {
        case posted: return "posted";
        case failed: return "failed";
        case postedWithoutImage: return "postedWithoutImage";
    }
    return "failed";
}

std::string CommentAddOutcome::toString() const { return enum_detail::qualifiedName("CommentAddOutcome", name()); }

std::ostream& operator<<(std::ostream& os, CommentAddOutcome value) { return os << value.toString(); }

void sortNewestFirst(std::vector<Comment>& comments) {
    std::stable_sort(comments.begin(), comments.end(),
                     [](const Comment& a, const Comment& b) { return a.createdAt.isAfter(b.createdAt); });
}

}  // namespace quorvane
