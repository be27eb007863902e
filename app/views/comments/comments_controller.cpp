#include "app/views/comments/comments_controller.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "app/core/errors/developer_log.h"
#include "app/models/cases/phi_refusal.h"
#include "app/models/follow/follow_model.h"
#include "app/models/enums/notification_type.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/uuid_text.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/postable_controller.h"
#include "platform/http/vexo_exception.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/future_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

// The report names the failure's type and status only: a response body may
// echo the comment's text, which must not leave the device unscrubbed.
void reportCommentsFailure(const char* label, const char* function, std::exception_ptr failure) {
    std::string message = std::string("[CommentsController] ") + label + " - Error: " + runtimeTypeNameOf(failure);
    if (auto status = platform::responseStatusOf(failure)) message += " (status: " + std::to_string(*status) + ")";
    DeveloperLog::write(LogLevel::error, message);
    SentryService::instance().captureException(std::make_exception_ptr(std::runtime_error(message)),
                                               reportHint("CommentsController", function),
                                               platform::sentry::captureStackTrace(1));
}

CommentList withoutId(const CommentList& list, const std::string& id) {
    std::vector<CommentList::Item> out;
    out.reserve(list.size());
    for (const CommentList::Item& c : list.items())
        if (c->id != id) out.push_back(c);
    return CommentList(std::move(out));
}

// The list with `comment`'s likes set to `likers`; where it is no longer
// listed, the list as it is. The other comments are shared, not copied.
CommentList withLikers(const CommentList& list, const Comment& comment, std::vector<std::string> likers) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id != comment.id) continue;
        Comment changed = list[i];
        changed.likedUserIds = std::move(likers);
        return list.replacing(i, std::move(changed));
    }
    return list;
}

CommentList replacing(const CommentList& list, const Comment& comment) {
    std::vector<Comment> out = withoutId(list, comment.id);
    out.push_back(comment);
    sortNewestFirst(out);
    return out;
}

}  // namespace

CommentList::CommentList(std::vector<Comment> comments) {
    items_.reserve(comments.size());
    for (Comment& c : comments) items_.push_back(std::make_shared<const Comment>(std::move(c)));
}

CommentList CommentList::replacing(std::size_t index, Comment comment) const {
    std::vector<Item> out = items_;
    out[index] = std::make_shared<const Comment>(std::move(comment));
    return CommentList(std::move(out));
}

CommentList::operator std::vector<Comment>() const {
    std::vector<Comment> out;
    out.reserve(items_.size());
    for (const Item& c : items_) out.push_back(*c);
    return out;
}

bool CommentList::operator==(const CommentList& other) const {
    if (items_.size() != other.items_.size()) return false;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] != other.items_[i] && !(*items_[i] == *other.items_[i])) return false;
    return true;
}

CommentsState CommentsState::copyWith(Changes c) const {
    // The list is copied only when it is not replaced.
    CommentsState s;
    s.comments = c.comments ? std::move(*c.comments) : comments;
    s.status = status;
    s.updateStatus = updateStatus;
    s.hasOlder = hasOlder;
    s.isLoadingOlder = isLoadingOlder;
    s.olderFailed = olderFailed;
    if (c.status) s.status = *c.status;
    if (c.updateStatus) s.updateStatus = *c.updateStatus;
    if (c.hasOlder) s.hasOlder = *c.hasOlder;
    if (c.isLoadingOlder) s.isLoadingOlder = *c.isLoadingOlder;
    if (c.olderFailed) s.olderFailed = *c.olderFailed;
    return s;
}

const CommentsState* CommentsController::current() const {
    if (!mounted()) return nullptr;
    try {
        return state().valueOrNull();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

void CommentsController::publish(CommentsState next) { setValue(std::move(next)); }

std::function<bool()> CommentsController::sessionCheck() const {
    platform::ProviderContainer* container = container_;
    const std::uint64_t scope = container ? container->sessionScope() : 0;
    return [container, scope] { return container != nullptr && container->sessionScope() == scope; };
}

void CommentsController::invalidateSpaceFeeds() const {
    if (container_ != nullptr) container_->invalidate(spaceFeedCacheProvider.def());
}

Future<CommentsState> CommentsController::build() {
    auto self = shared_from_this();
    const auto uid = ref().watch(currentUIDAsyncProvider);
    memberId_ = uid.valueOrNull() ? *uid.valueOrNull() : std::string();
    repos_ = {ref().read(commentRepositoryProvider), ref().read(followRepositoryProvider),
              ref().read(galleryRepositoryProvider), ref().read(notificationRepositoryProvider)};
    container_ = &ref().container();
    // The member's id arriving rebuilds this: the page is read once, then.
    if (uid.isLoading()) {
        const CommentsState* now = current();
        co_return now ? *now : CommentsState::loadingState();
    }
    std::exception_ptr failure;
    try {
        auto pending = repos_.comments->getCommentsByPost(postId_);
        auto page = co_await std::move(pending);
        const bool hasOlder = page.size() >= kFirstPage;
        auto attaching = withPhotosAndLikes(std::move(page));
        auto list = co_await std::move(attaching);
        sortNewestFirst(list);
        CommentsState loaded;
        loaded.comments = std::move(list);
        loaded.status = StateStatus::success;
        loaded.hasOlder = hasOlder;
        co_return loaded;
    } catch (...) {
        failure = std::current_exception();
    }
    reportCommentsFailure("_fetchComments", "_fetchComments()", failure);
    const CommentsState* now = current();
    co_return (now ? *now : CommentsState::idleState()).copyWith({.status = StateStatus::error});
}

Future<std::vector<Comment>> CommentsController::withPhotosAndLikes(std::vector<Comment> comments) const {
    if (comments.empty()) co_return comments;
    auto repos = repos_;
    std::map<std::string, std::vector<PhotoModel>> photos;
    std::map<std::string, std::vector<FollowModel>> likes;
    for (std::size_t from = 0; from < comments.size(); from += kBatchIds) {
        std::vector<std::string> ids;
        for (std::size_t i = from; i < std::min(comments.size(), from + kBatchIds); ++i) ids.push_back(comments[i].id);
        auto photosPending = repos.photos->getPhotosByParentBatch(ids);
        auto likesPending = repos.follows->getFollowersBatch(ids, FollowKind::comment, FollowerTargetKind::comment);
        auto photoBatch = co_await std::move(photosPending);
        auto likeBatch = co_await std::move(likesPending);
        photos.merge(photoBatch);
        likes.merge(likeBatch);
    }
    for (Comment& c : comments) {
        if (auto it = photos.find(c.id); it != photos.end() && !it->second.empty()) c.photoModel = it->second.back();
        std::vector<std::string> likers;
        if (auto it = likes.find(c.id); it != likes.end()) {
            for (const FollowModel& f : it->second) likers.push_back(f.followerId);
        }
        c.likedUserIds = std::move(likers);
    }
    co_return comments;
}

Future<void> CommentsController::loadOlder() {
    auto self = shared_from_this();
    const CommentsState* s = current();
    if (s == nullptr || !s->hasOlder || s->isLoadingOlder) co_return;
    const CommentsState atStart = *s;
    publish(s->copyWith({.isLoadingOlder = true, .olderFailed = false}));
    std::set<std::string> known;
    for (const Comment& c : atStart.comments) known.insert(c.id);
    auto repos = repos_;
    std::exception_ptr failure;
    try {
        std::map<std::string, Comment> keptById;
        std::vector<std::string> order;
        for (int page = 0; page < kMaxOlderPages; ++page) {
            auto pending = repos.comments->getCommentsByPost(postId_, page * kOlderPageStep, kOlderPageSize);
            auto got = co_await std::move(pending);
            bool reachedKnown = false;
            for (Comment& c : got) {
                if (known.count(c.id)) {
                    reachedKnown = true;
                    continue;
                }
                if (!keptById.count(c.id)) order.push_back(c.id);
                keptById.insert_or_assign(c.id, std::move(c));
            }
            if (reachedKnown || got.size() < static_cast<std::size_t>(kOlderPageSize)) break;
        }
        std::vector<Comment> kept;
        kept.reserve(order.size());
        for (const std::string& id : order) kept.push_back(std::move(keptById.at(id)));
        auto attaching = withPhotosAndLikes(std::move(kept));
        auto older = co_await std::move(attaching);
        if (!mounted()) co_return;
        const CommentsState base = current() ? *current() : atStart;
        std::set<std::string> present;
        for (const Comment& c : base.comments) present.insert(c.id);
        std::vector<Comment> merged = base.comments;
        for (Comment& c : older)
            if (!present.count(c.id)) merged.push_back(std::move(c));
        sortNewestFirst(merged);
        publish(base.copyWith({.comments = std::move(merged), .hasOlder = false, .isLoadingOlder = false}));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    reportCommentsFailure("loadOlder", "loadOlder()", failure);
    if (const CommentsState* now = current()) publish(now->copyWith({.isLoadingOlder = false, .olderFailed = true}));
}

Future<CommentAddOutcome> CommentsController::add(Comment comment, std::string, PostKind,
                                                  std::optional<std::vector<std::uint8_t>> imageBytes) {
    auto self = shared_from_this();
    const CommentsState* s = current();
    if (s == nullptr) co_return CommentAddOutcome::failed;
    {
        std::vector<Comment> list = s->comments;
        list.push_back(comment);
        sortNewestFirst(list);
        publish(s->copyWith({.comments = std::move(list), .updateStatus = StateStatus::loading}));
    }
    auto repos = repos_;
    const Comment stored = comment.copyWith(memberId_);
    const std::string id = comment.id;
    const auto sameSession = sessionCheck();
    auto settle = [this, &id](std::optional<Comment> keep, StateStatus status) {
        const CommentsState* now = current();
        if (now == nullptr) return;
        publish(now->copyWith({.comments = keep ? replacing(now->comments, *keep) : withoutId(now->comments, id),
                               .updateStatus = status}));
    };
    CommentAddOutcome outcome = CommentAddOutcome::failed;
    std::exception_ptr refusal;
    std::exception_ptr failure;
    try {
        auto creating = repos.comments->createComment(stored);
        auto created = co_await std::move(creating);
        if (!created) {
            settle(std::nullopt, StateStatus::error);
        } else if (!imageBytes) {
            settle(stored, StateStatus::success);
            outcome = CommentAddOutcome::posted;
        } else if (!sameSession()) {
            // Its member signed out meanwhile: the photo would go out under
            // the next member's bearer.
            outcome = CommentAddOutcome::postedWithoutImage;
        } else {
            PhotoModel photo;
            photo.id = newUuidText();
            photo.createdAt = platform::Clock::system().now().toUtc();
            photo.body = std::move(*imageBytes);
            photo.parentId = id;
            auto uploading = repos.photos->uploadPhoto(std::move(photo));
            auto uploaded = co_await std::move(uploading);
            if (uploaded) {
                settle(stored.copyWith(std::nullopt, *uploaded), StateStatus::success);
                outcome = CommentAddOutcome::posted;
            } else {
                bool undone = false;
                try {
                    if (sameSession()) {
                        auto deleting = repos.comments->deleteComment(id);
                        undone = co_await std::move(deleting);
                    }
                } catch (...) {
                    DeveloperLog::write(LogLevel::error, "[CommentsController] add - undo failed: " +
                                                             runtimeTypeNameOf(std::current_exception()));
                }
                if (undone) {
                    settle(std::nullopt, StateStatus::error);
                } else {
                    settle(stored, StateStatus::error);
                    outcome = CommentAddOutcome::postedWithoutImage;
                }
            }
        }
    } catch (const PhiRefusal&) {
        refusal = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (refusal || failure) {
        if (failure) reportCommentsFailure("add", "add()", failure);
        settle(std::nullopt, StateStatus::error);
    }
    // The feed's card counts it as the post's page does, in the session that
    // wrote it only: the next member's feed holds its own count.
    if (sameSession()) {
        invalidateSpaceFeeds();
        if (outcome != CommentAddOutcome::failed && platform::exists(*container_, postableControllerProvider))
            platform::notifier(*container_, postableControllerProvider)->noteCommentAdded(postId_);
    }
    if (refusal) std::rethrow_exception(refusal);
    co_return outcome;
}

Future<bool> CommentsController::attachImageToComment(std::string commentId, std::vector<std::uint8_t> imageBytes) {
    auto self = shared_from_this();
    auto repos = repos_;
    std::exception_ptr failure;
    try {
        PhotoModel photo;
        photo.id = newUuidText();
        photo.createdAt = platform::Clock::system().now().toUtc();
        photo.body = std::move(imageBytes);
        photo.parentId = commentId;
        auto uploading = repos.photos->uploadPhoto(std::move(photo));
        auto uploaded = co_await std::move(uploading);
        const CommentsState* now = current();
        if (!uploaded) {
            if (now) publish(now->copyWith({.updateStatus = StateStatus::error}));
            co_return false;
        }
        if (now) {
            std::vector<Comment> list = now->comments;
            for (Comment& c : list)
                if (c.id == commentId) c.photoModel = *uploaded;
            publish(now->copyWith({.comments = std::move(list), .updateStatus = StateStatus::success}));
        }
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    reportCommentsFailure("attachImageToComment", "attachImageToComment()", failure);
    if (const CommentsState* now = current()) publish(now->copyWith({.updateStatus = StateStatus::error}));
    co_return false;
}

Future<void> CommentsController::like(Comment comment) { return changeLike(std::move(comment), true); }
Future<void> CommentsController::unlike(Comment comment) { return changeLike(std::move(comment), false); }

Future<void> CommentsController::changeLike(Comment comment, bool liking) {
    auto self = shared_from_this();
    const CommentsState* s = current();
    if (s == nullptr) co_return;
    // Only this comment's likes change, in place: the list keeps its order,
    // and a refusal puts back these likes alone.
    const std::vector<std::string> kept = comment.likedUserIds;
    std::vector<std::string> likers = comment.likedUserIds;
    if (liking) {
        likers.push_back(memberId_);
    } else if (auto it = std::find(likers.begin(), likers.end(), memberId_); it != likers.end()) {
        likers.erase(it);
    }
    publish(s->copyWith({.comments = withLikers(s->comments, comment, std::move(likers))}));
    auto repos = repos_;
    const FollowModel follow{liking ? newUuidText() : std::string(), memberId_, comment.id, FollowKind::comment};
    std::exception_ptr failure;
    try {
        if (liking) {
            auto creating = repos.follows->createFollow(follow);
            auto created = co_await std::move(creating);
            if (!created) {
                if (const CommentsState* now = current()) {
                    publish(now->copyWith(
                        {.comments = withLikers(now->comments, comment, kept), .updateStatus = StateStatus::error}));
                }
            }
        } else {
            auto deleting = repos.follows->deleteFollow(follow);
            co_await std::move(deleting);
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    reportCommentsFailure(liking ? "like" : "unlike", liking ? "like()" : "unlike()", failure);
    if (const CommentsState* now = current())
        publish(now->copyWith({.comments = withLikers(now->comments, comment, kept), .updateStatus = StateStatus::error}));
}

Future<bool> CommentsController::deleteComment(std::string commentId, CommentType commentType,
                                               std::string postCreatorId, std::string postId, PostKind postKind) {
    auto self = shared_from_this();
    const CommentsState* s = current();
    if (s == nullptr) co_return false;
    const CommentList kept = s->comments;
    publish(s->copyWith({.comments = withoutId(s->comments, commentId), .updateStatus = StateStatus::loading}));
    auto repos = repos_;
    const auto sameSession = sessionCheck();
    const NotificationType type =
        postKind == PostKind::cases ? NotificationType::caseComment : NotificationType::articleComment;
    bool deleted = false;
    std::exception_ptr failure;
    try {
        auto comment = repos.comments->deleteComment(commentId);
        auto likes = repos.follows->deleteFollowsByFollowingId(commentId);
        auto notice = repos.notifications->deleteNotification(postCreatorId, postId, memberId_, type);
        co_await std::move(likes);
        co_await std::move(notice);
        co_await std::move(comment);
        if (commentType == CommentType::image && sameSession()) {
            auto photos = repos.photos->deletePhotosByParent(commentId);
            co_await std::move(photos);
        }
        if (const CommentsState* now = current()) publish(now->copyWith({.updateStatus = StateStatus::success}));
        deleted = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportCommentsFailure("delete", "delete()", failure);
        if (const CommentsState* now = current()) {
            std::vector<Comment> list = now->comments;
            std::set<std::string> present;
            for (const Comment& c : list) present.insert(c.id);
            if (!present.count(commentId)) {
                for (const Comment& c : kept)
                    if (c.id == commentId) list.push_back(c);
            }
            sortNewestFirst(list);
            publish(now->copyWith({.comments = std::move(list), .updateStatus = StateStatus::error}));
        }
    }
    if (sameSession()) invalidateSpaceFeeds();
    co_return deleted;
}

void CommentsController::appendAlreadyPersisted(Comment comment) {
    const CommentsState* s = current();
    if (s == nullptr) return;
    std::vector<Comment> list = s->comments;
    list.push_back(std::move(comment));
    sortNewestFirst(list);
    publish(s->copyWith({.comments = std::move(list), .status = StateStatus::success}));
}

const platform::AsyncNotifierProviderFamily<CommentsController, std::string> commentsControllerProvider(
    "commentsControllerProvider");

}  // namespace quorvane
