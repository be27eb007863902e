// The text-post operations of the post controller: a typed text or a share
// of another post into a space, and the full photo list of a case the feed
// loaded only at its tiers.
#include <stdexcept>

#include "app/models/postable/text_post_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/utils/uuid_text.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/postable/postable_operations_internal.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

// The loaded posts with every post of that id replaced (or dropped when
// `replacement` is none); false when none had it.
bool replaceTextPost(std::vector<PostablePtr>& list, const std::string& id, const PostablePtr& replacement) {
    bool found = false;
    std::vector<PostablePtr> out;
    out.reserve(list.size());
    for (auto& p : list) {
        if (p->id() != id) {
            out.push_back(p);
            continue;
        }
        found = true;
        if (replacement) out.push_back(replacement);
    }
    if (found) list = std::move(out);
    return found;
}

}  // namespace

Future<void> PostableController::createTextPost(std::string text, std::optional<std::string> spaceId) {
    auto self = shared_from_this();
    if (spaceId && spaceId->empty()) spaceId.reset();
    const platform::AsyncValue<std::string> uid = ref().read(currentUIDAsyncProvider);
    if (!uid.valueOrNull() || uid.valueOrNull()->empty()) throw std::runtime_error("User ID not available");
    const std::string memberId = *uid.valueOrNull();

    TextPostFields f;
    f.id = newUuidText();
    f.content = text;
    f.ownerId = memberId;
    f.createdAt = postable_ops::utcNow();
    f.spaceId = spaceId;
    f.published = true;
    f.status = "sending";
    const TextPostModel sending(f);
    const TextPostModel active = sending.copyWith({.status = std::string("active")});

    // Without loaded posts there is no row to show; the text is sent all
    // the same, so the composer never clears a text that was not posted.
    if (const PostableState* now = current()) {
        std::vector<PostablePtr> list{std::make_shared<TextPostModel>(sending)};
        list.insert(list.end(), now->postables.begin(), now->postables.end());
        publish(now->copyWith({.postables = std::move(list)}));
    }

    std::exception_ptr failure;
    try {
        auto sendingCall = postableRepository_->createTextPost(active);
        co_await std::move(sendingCall);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (const PostableState* now = current()) {
            std::vector<PostablePtr> list = now->postables;
            if (replaceTextPost(list, f.id, nullptr)) publish(now->copyWith({.postables = std::move(list)}));
        }
        postable_ops::reportDirect(failure, "createTextPost()");
        std::rethrow_exception(failure);
    }
    if (const PostableState* now = current()) {
        std::vector<PostablePtr> list = now->postables;
        if (replaceTextPost(list, f.id, std::make_shared<TextPostModel>(active)))
            publish(now->copyWith({.postables = std::move(list)}));
    }
    if (!mounted()) co_return;
    refreshSpaceFeeds({spaceId});
    notifyFollowers(ref().read(currentUserFollowerUIDsProvider), f.id, memberId,
                    ref().read(currentUserDisplayNameProvider), spaceId, NotificationType::textPost);
}

Future<void> PostableController::sharePostToSpace(PostKind kind, std::string postId, std::string spaceId) {
    return createTextPost(TextPostModel::referenceText(kind, postId), std::move(spaceId));
}

Future<void> PostableController::restoreFullPhotos(std::string caseId) {
    auto self = shared_from_this();
    if (!thumbTierCaseIds_.count(caseId) || !galleryRepository_) co_return;
    std::vector<PhotoModel> photos;
    try {
        auto loading = galleryRepository_->getPhotosByParent(caseId);
        photos = co_await std::move(loading);
    } catch (...) {
        platform::noteIgnoredFailure("full photo restore", std::current_exception());
        co_return;
    }
    // The id stays among the partly loaded cases, so a later call tries again.
    const PostableState* now = current();
    if (now == nullptr || photos.empty()) co_return;
    thumbTierCaseIds_.erase(caseId);
    fullPhotoCaseIds_.insert(caseId);
    std::vector<PostablePtr> list = now->postables;
    bool changed = false;
    for (auto& p : list) {
        if (p->id() != caseId || p->postKind() != PostKind::cases) continue;
        p = std::make_shared<CaseModel>(static_cast<const CaseModel&>(*p).copyWith({.photos = photos}));
        changed = true;
    }
    if (changed) publish(now->copyWith({.postables = std::move(list)}));
}

}  // namespace quorvane
