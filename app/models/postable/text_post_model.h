#pragma once
// A short text post, which may instead point to another post with a
// reference text "REF:<kind name>:<post id>".
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/follow/follow_model.h"
#include "app/models/postable/postable.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct TextPostFields {
    std::string id;
    std::string content;
    std::string ownerId;
    platform::DateTime createdAt;
    std::optional<std::string> spaceId;
    std::optional<platform::DateTime> editedAt;
    std::vector<FollowModel> likes;
    bool published = true;
    std::string status = "active";
    std::optional<std::string> referencedPostId;
    std::optional<PostKind> referencedKind;
};

// The kind (none when the name is no kind's) and the id a reference text
// names.
struct PostReference {
    std::optional<PostKind> kind;
    std::string postId;
    bool operator==(const PostReference&) const = default;
};

class TextPostModel final : public Postable {
public:
    // The reference is read from the content when the fields carry none.
    explicit TextPostModel(TextPostFields fields);

    static TextPostModel fromJson(const nlohmann::ordered_json& json,
                                  const platform::Clock& clock = platform::Clock::system());
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::vector<FollowModel>> likes;
        std::optional<std::string> status;
    };
    TextPostModel copyWith(Changes changes) const;

    // Kinds are matched by their names ("cases"), not their wire texts.
    static std::optional<PostReference> parseReference(const std::string& content);
    // The text that shares a post: "REF:" + kind name + ":" + id.
    static std::string referenceText(PostKind kind, const std::string& postId);

    const TextPostFields& fields() const { return f_; }
    const std::string& content() const { return f_.content; }
    const std::vector<FollowModel>& likes() const { return f_.likes; }
    const std::optional<std::string>& referencedPostId() const { return f_.referencedPostId; }
    const std::optional<PostKind>& referencedKind() const { return f_.referencedKind; }

    const std::string& id() const override { return f_.id; }
    const std::string& ownerId() const override { return f_.ownerId; }
    const std::optional<std::string>& spaceId() const override { return f_.spaceId; }
    PostKind postKind() const override { return PostKind::text; }
    std::vector<std::string> favoriteUserIds() const override;
    std::optional<PhotoModel> postImage() const override { return std::nullopt; }
    std::optional<std::string> postStatus() const override { return f_.status; }
    std::optional<std::string> postDescription() const override { return f_.content; }
    std::optional<int> commentCount() const override { return std::nullopt; }
    // A text post has nothing more to load.
    bool isDetailsFetched() const override { return true; }
    const platform::DateTime& createdAt() const override { return f_.createdAt; }

    friend bool operator==(const TextPostModel& a, const TextPostModel& b);

private:
    TextPostFields f_;
};

}  // namespace quorvane
