#pragma once
// A space poll shown as a post in a feed.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/models/follow/follow_model.h"
#include "app/models/postable/postable.h"
#include "app/models/space_poll/space_poll.h"
#include "platform/time/date_time.h"

namespace quorvane {

class PollPostModel final : public Postable {
public:
    PollPostModel(std::string id, std::string ownerId, platform::DateTime createdAt, std::optional<std::string> spaceId,
                  SpacePoll poll, std::vector<FollowModel> likes = {});

    // A feed item holding a "poll" object; none otherwise. The item's "id"
    // must be text; "ownerId", "spaceId" and "createdAt" come from the item.
    static std::optional<PollPostModel> tryFromJson(const nlohmann::ordered_json& json);
    // A poll named by a post record without its poll object: a placeholder
    // poll whose question is the post's "title", else its "description".
    static PollPostModel summaryFromPostableJson(const nlohmann::ordered_json& json);

    struct Changes {
        std::optional<std::vector<FollowModel>> likes;
    };
    PollPostModel copyWith(Changes changes) const;

    const SpacePoll& poll() const { return poll_; }
    const std::vector<FollowModel>& likes() const { return likes_; }

    const std::string& id() const override { return id_; }
    const std::string& ownerId() const override { return ownerId_; }
    const std::optional<std::string>& spaceId() const override { return spaceId_; }
    PostKind postKind() const override { return PostKind::poll; }
    std::vector<std::string> favoriteUserIds() const override;
    std::optional<PhotoModel> postImage() const override { return std::nullopt; }
    // "closed" or "active".
    std::optional<std::string> postStatus() const override {
        return std::string(poll_.isClosed ? "closed" : "active");
    }
    std::optional<std::string> postDescription() const override { return poll_.question; }
    std::optional<int> commentCount() const override { return std::nullopt; }
    bool isDetailsFetched() const override { return true; }
    const platform::DateTime& createdAt() const override { return createdAt_; }

    friend bool operator==(const PollPostModel& a, const PollPostModel& b) {
        return a.id_ == b.id_ && a.ownerId_ == b.ownerId_ && a.spaceId_ == b.spaceId_ && a.poll_ == b.poll_ &&
               a.likes_.size() == b.likes_.size();
    }

private:
    std::string id_;
    std::string ownerId_;
    platform::DateTime createdAt_;
    std::optional<std::string> spaceId_;
    SpacePoll poll_;
    std::vector<FollowModel> likes_;
};

}  // namespace quorvane
