#pragma once
// A space poll shown as a post in a feed.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/models/follow/follow_model.h"
#include "app/models/postable/postable.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct PollOption {
    std::string id;
    std::string text;
    int votes = 0;
    bool operator==(const PollOption&) const = default;
};

struct PollFields {
    std::string id;
    std::string ownerId;
    std::optional<std::string> spaceId;
    platform::DateTime createdAt;
    std::string question;
    std::vector<PollOption> options;
    bool showResultsAfterVoting = true;
    bool operator==(const PollFields&) const = default;
};

class PollPostModel final : public Postable {
public:
    PollPostModel(std::string postId, PollFields poll, std::vector<FollowModel> likes = {});

    // A feed item holding a "poll" object ("id", "ownerId", "spaceId",
    // "createdAt"); none otherwise. Throws on a value of the wrong type.
    static std::optional<PollPostModel> tryFromJson(const nlohmann::ordered_json& json);
    // A poll named by a post record: the post's id and space, the question
    // from "title" or else "description", no options.
    static PollPostModel summaryFromPostableJson(const nlohmann::ordered_json& json);

    struct Changes {
        std::optional<std::vector<FollowModel>> likes;
    };
    PollPostModel copyWith(Changes changes) const;

    const PollFields& poll() const { return poll_; }
    const std::vector<FollowModel>& likes() const { return likes_; }

    const std::string& id() const override { return id_; }
    const std::string& ownerId() const override { return poll_.ownerId; }
    const std::optional<std::string>& spaceId() const override { return poll_.spaceId; }
    PostKind postKind() const override { return PostKind::poll; }
    std::vector<std::string> favoriteUserIds() const override;
    std::optional<PhotoModel> postImage() const override { return std::nullopt; }
    std::optional<std::string> postStatus() const override { return std::nullopt; }
    std::optional<std::string> postDescription() const override { return poll_.question; }
    std::optional<int> commentCount() const override { return std::nullopt; }
    bool isDetailsFetched() const override { return true; }
    const platform::DateTime& createdAt() const override { return poll_.createdAt; }

    friend bool operator==(const PollPostModel& a, const PollPostModel& b) {
        return a.id_ == b.id_ && a.poll_ == b.poll_ && a.likes_.size() == b.likes_.size();
    }

private:
    std::string id_;
    PollFields poll_;
    std::vector<FollowModel> likes_;
};

}  // namespace quorvane
