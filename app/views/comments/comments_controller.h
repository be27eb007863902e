#pragma once
// The loaded comments of one post and every change made to them here: the
// first page, older pages, adding (with or without an image), attaching an
// image later, likes, deleting, and taking in a comment stored elsewhere.
// Changes show at once and are undone when the backend refuses them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/comment/comment.h"
#include "app/models/enums/post_kind.h"
#include "app/models/enums/state_status.h"
#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_family.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CommentRepository;
class FollowRepository;
class GalleryRepository;
class NotificationRepository;

struct CommentsState {
    // Every loaded comment, replies included, newest first.
    std::vector<Comment> comments;
    StateStatus status = StateStatus::loading;
    StateStatus updateStatus = StateStatus::idle;
    bool hasOlder = false;
    bool isLoadingOlder = false;
    bool olderFailed = false;

    static CommentsState loadingState() { return {}; }
    static CommentsState idleState() {
        CommentsState s;
        s.status = StateStatus::idle;
        return s;
    }

    struct Changes {
        std::optional<std::vector<Comment>> comments;
        std::optional<StateStatus> status;
        std::optional<StateStatus> updateStatus;
        std::optional<bool> hasOlder;
        std::optional<bool> isLoadingOlder;
        std::optional<bool> olderFailed;
    };
    CommentsState copyWith(Changes changes) const;
    bool operator==(const CommentsState&) const = default;
};

class CommentsController : public platform::AsyncNotifier<CommentsState>,
                           public std::enable_shared_from_this<CommentsController> {
public:
    // A full first page: older comments may exist.
    static constexpr std::size_t kFirstPage = 200;
    static constexpr int kOlderPageSize = 100;
    static constexpr int kOlderPageStep = 95;
    static constexpr int kMaxOlderPages = 50;
    // Ids per batch read of photos and likes.
    static constexpr std::size_t kBatchIds = 500;

    explicit CommentsController(std::string postId) : postId_(std::move(postId)) {}

    platform::Future<CommentsState> build() override;
    platform::Future<void> loadOlder();
    // A patient-data refusal is raised as PhiRefusal; every other failure is
    // an outcome. `postCreatorId` and `postKind` are not used here.
    platform::Future<CommentAddOutcome> add(Comment comment, std::string postCreatorId, PostKind postKind,
                                            std::optional<std::vector<std::uint8_t>> imageBytes = std::nullopt);
    platform::Future<bool> attachImageToComment(std::string commentId, std::vector<std::uint8_t> imageBytes);
    platform::Future<void> like(Comment comment);
    platform::Future<void> unlike(Comment comment);
    // "delete": removes the comment with its likes and its comment
    // notification to the post's author; an image comment's photos after.
    platform::Future<bool> deleteComment(std::string commentId, CommentType commentType, std::string postCreatorId,
                                         std::string postId, PostKind postKind);
    void appendAlreadyPersisted(Comment comment);

    const std::string& postId() const { return postId_; }
    // The signed-in member's id as the controller was built, "" when none.
    const std::string& memberId() const { return memberId_; }

private:
    struct Repositories {
        std::shared_ptr<CommentRepository> comments;
        std::shared_ptr<FollowRepository> follows;
        std::shared_ptr<GalleryRepository> photos;
        std::shared_ptr<NotificationRepository> notifications;
    };
    platform::Future<std::vector<Comment>> withPhotosAndLikes(std::vector<Comment> comments) const;
    const CommentsState* current() const;
    void publish(CommentsState next);
    void invalidateSpaceFeeds() const;
    // Whether the container is still in the session scope it is in now: a
    // write after an await goes out only for the member who started it.
    std::function<bool()> sessionCheck() const;
    platform::Future<void> changeLike(Comment comment, bool liking);

    std::string postId_;
    std::string memberId_;
    Repositories repos_;
    platform::ProviderContainer* container_ = nullptr;
};

extern const platform::AsyncNotifierProviderFamily<CommentsController, std::string> commentsControllerProvider;

}  // namespace quorvane
