// The article operations of the post controller: create, update and
// delete, with the article's photos uploaded one at a time.
#include <algorithm>
#include <set>

#include "app/models/enums/state_status.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/views/articles/article_provider.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/postable/postable_operations_internal.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;
using postable_ops::localPhotoOf;
using postable_ops::reportDirect;

namespace {

// New photos of an article, from the files' bytes: positions count from 1
// for the names, orders from `firstOrder`; only the first may be the cover.
std::vector<PhotoModel> articlePhotoRecords(const std::vector<PickedFile>& files,
                                            std::vector<std::vector<std::uint8_t>> bytes, const std::string& articleId,
                                            bool firstIsCover, std::int64_t firstOrder) {
    std::vector<PhotoModel> out;
    for (std::size_t i = 0; i < files.size() && i < bytes.size(); ++i) {
        out.push_back(localPhotoOf(files[i], std::move(bytes[i]), articleId, static_cast<int>(i) + 1,
                                   firstIsCover && i == 0, firstOrder + static_cast<std::int64_t>(i)));
    }
    return out;
}

}  // namespace

// One after another; a photo whose upload answers none stays local and
// counts as failed.
static Future<int> uploadArticlePhotosInOrder(std::shared_ptr<GalleryRepository> gallery,
                                              std::shared_ptr<std::vector<PhotoModel>> photos) {
    int failed = 0;
    for (auto& p : *photos) {
        if (!p.body) continue;
        auto uploading = gallery->uploadPhoto(p);
        std::optional<PhotoModel> stored = co_await std::move(uploading);
        if (stored) {
            p = *stored;
        } else {
            ++failed;
        }
    }
    co_return failed;
}

Future<void> PostableController::createArticle(ArticleModel article, std::vector<PickedFile> files) {
    auto self = shared_from_this();
    if (const PostableState* s = current()) publish(s->copyWith({.updateStatus = StateStatus::loading}));
    std::exception_ptr failure;
    try {
        auto reading = readPickedFiles(files);
        auto bytes = co_await std::move(reading);
        auto photos =
            std::make_shared<std::vector<PhotoModel>>(articlePhotoRecords(files, std::move(bytes), article.id(), true, 0));
        auto creating = postableRepository_->createArticle(article);
        co_await std::move(creating);
        auto uploading = uploadArticlePhotosInOrder(galleryRepository_, photos);
        const int failed = co_await std::move(uploading);
        if (const PostableState* now = current()) {
            std::vector<PostablePtr> list{
                std::make_shared<ArticleModel>(article.copyWith({.images = *photos, .isArticleDetailsFetched = true}))};
            list.insert(list.end(), now->postables.begin(), now->postables.end());
            publish(now->copyWith({.postables = std::move(list),
                                   .updateStatus = StateStatus::success,
                                   .failedPhotoUploads = failed}));
        }
        if (!mounted()) co_return;
        refreshSpaceFeeds({article.spaceId()});
        invalidatePersonalFeed(invalidatorOf(ref().container()));
        const auto uid = ref().read(currentUIDAsyncProvider);
        if (!uid.valueOrNull()) co_return;
        notifyFollowers(ref().read(currentUserFollowerUIDsProvider), article.id(), *uid.valueOrNull(),
                        ref().read(currentUserDisplayNameProvider), article.spaceId(), NotificationType::articlePost);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    reportDirect(failure, "createArticle()");
    if (const PostableState* now = current()) publish(now->copyWith({.updateStatus = StateStatus::error}));
}

Future<void> PostableController::updateArticle(ArticleModel article, std::vector<PickedFile> newFiles,
                                               std::vector<PhotoModel> removedPhotos) {
    auto self = shared_from_this();
    if (const PostableState* s = current()) publish(s->copyWith({.updateStatus = StateStatus::loading}));
    std::optional<ArticleModel> updated;
    int failed = 0;
    std::exception_ptr failure;
    try {
        const auto& images = article.images();
        const bool hasCover = std::any_of(images.begin(), images.end(), [](const PhotoModel& p) { return p.isPrimary; });
        auto reading = readPickedFiles(newFiles);
        auto bytes = co_await std::move(reading);
        auto added = std::make_shared<std::vector<PhotoModel>>(articlePhotoRecords(
            newFiles, std::move(bytes), article.id(), !hasCover, static_cast<std::int64_t>(images.size())));
        auto uploading = uploadArticlePhotosInOrder(galleryRepository_, added);
        failed = co_await std::move(uploading);
        std::set<std::string> removedIds;
        for (const auto& r : removedPhotos) removedIds.insert(r.id);
        std::vector<PhotoModel> kept;
        for (const auto& p : images) {
            if (!removedIds.count(p.id)) kept.push_back(p);
        }
        for (const auto& p : *added) {
            if (!removedIds.count(p.id)) kept.push_back(p);
        }
        ArticleModel next = article.copyWith({.images = std::move(kept)});
        auto saving = postableRepository_->updateArticle(next);
        co_await std::move(saving);
        updated = next;
        for (const auto& r : removedPhotos) {
            auto deleting = galleryRepository_->deletePhoto(r.id, true);
            co_await std::move(deleting);
        }
        publishPost(std::make_shared<ArticleModel>(*updated), false, StateStatus::success);
        if (const PostableState* now = current()) publish(now->copyWith({.failedPhotoUploads = failed}));
        if (mounted()) {
            // The article's page reads it again.
            ref().invalidate(articleProvider(updated->id()));
            refreshSpaceFeeds({updated->spaceId()});
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    reportDirect(failure, "updateArticle()");
    // Once the server holds the new article, the loaded posts show it with
    // its stored photos, so a retry does not upload them again.
    if (updated) {
        publishPost(std::make_shared<ArticleModel>(*updated));
        if (mounted()) refreshSpaceFeeds({updated->spaceId()});
    }
    if (const PostableState* now = current()) {
        publish(now->copyWith({.updateStatus = StateStatus::error, .failedPhotoUploads = failed}));
    }
}

Future<bool> PostableController::deleteArticle(std::string id) {
    auto self = shared_from_this();
    const Removed removed = removeLoaded(id);
    const std::optional<std::string> spaceId = removed.post ? removed.post->spaceId() : std::nullopt;
    std::exception_ptr failure;
    try {
        auto deleting = postableRepository_->deleteArticle(id);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportDirect(failure, "deleteArticle()");
        putBack(removed.post, removed.index, removed.nextId, StateStatus::error);
        co_return false;
    }
    // The notices go only once the article is gone.
    auto clearing = notificationRepository_->deleteNotificationsByReferenceId(id);
    auto cleared = co_await std::move(clearing);
    (void)cleared;
    if (mounted()) refreshSpaceFeeds({spaceId});
    co_return true;
}

}  // namespace quorvane
