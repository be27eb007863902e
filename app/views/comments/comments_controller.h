#pragma once
// The loaded comments of one post and every change made to them here: the
// first page, older pages, adding (with or without an image), attaching an
// image later, likes, deleting, and taking in a comment stored elsewhere.
// Changes show at once and are undone when the backend refuses them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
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

// The loaded comments, each held once and shared between the states that
// list it: a change of one comment copies pointers, not every comment.
class CommentList {
public:
    using Item = std::shared_ptr<const Comment>;
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Comment;
        using difference_type = std::ptrdiff_t;
        using pointer = const Comment*;
        using reference = const Comment&;
        const_iterator() = default;
        explicit const_iterator(std::vector<Item>::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        std::vector<Item>::const_iterator at_;
    };
    using iterator = const_iterator;

    CommentList() = default;
    CommentList(std::vector<Comment> comments);  // NOLINT: a list of comments reads as one
    CommentList(std::vector<Item> items) : items_(std::move(items)) {}  // NOLINT

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Comment& operator[](std::size_t i) const { return *items_[i]; }
    const Comment& front() const { return *items_.front(); }
    const Comment& back() const { return *items_.back(); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }
    const std::vector<Item>& items() const { return items_; }
    // The same list with the comment at `index` replaced.
    CommentList replacing(std::size_t index, Comment comment) const;
    // A copy of every comment, for changes that reorder the list.
    operator std::vector<Comment>() const;  // NOLINT
    bool operator==(const CommentList& other) const;

private:
    std::vector<Item> items_;
};

struct CommentsState {
    // Every loaded comment, replies included, newest first.
    CommentList comments;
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
        std::optional<CommentList> comments;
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
