#pragma once
// A rich-text article: the post kind "article". Its photos and likes are
// filled on the device, never read from or written to its JSON.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/models/follow/follow_model.h"
#include "app/models/photo/photo_model.h"
#include "app/models/postable/postable.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct ArticleFields {
    std::string id;
    std::string title;
    std::string ownerId;
    platform::DateTime createdAt;
    // Equals `createdAt` when never edited.
    platform::DateTime editedAt;
    std::optional<std::string> description;
    std::optional<std::string> preview;
    std::optional<std::string> shareLink;
    // The body as a serialized rich-text delta document.
    std::optional<std::string> deltaContent;
    std::optional<std::string> spaceId;
    bool published = true;
    std::vector<PhotoModel> images;
    std::vector<FollowModel> likes;
    bool isArticleDetailsFetched = false;
    std::optional<int> commentCount;
};

class ArticleModel final : public Postable {
public:
    explicit ArticleModel(ArticleFields fields);

    // Throws json_fields::JsonTypeError for a value of the wrong type. A
    // missing or unreadable "createdAt" reads as 15 days before now.
    static ArticleModel fromJson(const nlohmann::ordered_json& json,
                                 const platform::Clock& clock = platform::Clock::system());
    // Images, likes and the comment count are never sent.
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<int> commentCount;
        std::optional<std::string> deltaContent;
        std::optional<std::string> description;
        std::optional<platform::DateTime> editedAt;
        std::optional<std::vector<PhotoModel>> images;
        std::optional<bool> isArticleDetailsFetched;
        std::optional<std::vector<FollowModel>> likes;
        std::optional<std::string> title;
    };
    ArticleModel copyWith(Changes changes) const;

    const ArticleFields& fields() const { return f_; }
    const std::string& title() const { return f_.title; }
    const std::vector<PhotoModel>& images() const { return f_.images; }
    const std::vector<FollowModel>& likes() const { return f_.likes; }
    const platform::DateTime& editedAt() const { return f_.editedAt; }

    const std::string& id() const override { return f_.id; }
    const std::string& ownerId() const override { return f_.ownerId; }
    const std::optional<std::string>& spaceId() const override { return f_.spaceId; }
    PostKind postKind() const override { return PostKind::articles; }
    std::vector<std::string> favoriteUserIds() const override;
    // The first image marked as cover, else the first image.
    std::optional<PhotoModel> postImage() const override;
    std::optional<std::string> postStatus() const override;
    std::optional<std::string> postDescription() const override { return f_.description; }
    std::optional<int> commentCount() const override { return f_.commentCount; }
    bool isDetailsFetched() const override { return f_.isArticleDetailsFetched; }
    const platform::DateTime& createdAt() const override { return f_.createdAt; }

    // Long texts compare by their first 1000 characters and the lists by
    // their length.
    friend bool operator==(const ArticleModel& a, const ArticleModel& b);

private:
    ArticleFields f_;
};

}  // namespace quorvane
