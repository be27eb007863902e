#include "app/views/postable/postable_controller.h"

#include <unordered_map>
#include <unordered_set>

#include "app/models/postable/text_post_model.h"
#include "app/providers/spaces/space_by_id.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/treatments/treatment_repository.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "app/views/feed/providers/feed_providers.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;
using PhotoMap = std::map<std::string, std::vector<PhotoModel>>;

namespace {

constexpr std::size_t kChunkSize = 12;
constexpr int kDrainWorkers = 3;

bool samePhi(const std::optional<PhiRefusal>& a, const std::optional<PhiRefusal>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->field == b->field && a->message == b->message && a->signals == b->signals);
}

// The loaded posts not in `answer`, followed by the answer's posts.
std::vector<PostablePtr> mergedFirstPage(const std::vector<PostablePtr>& loaded, const std::vector<PostablePtr>& answer) {
    std::unordered_set<std::string> answered;
    for (const auto& p : answer) answered.insert(p->id());
    std::vector<PostablePtr> out;
    for (const auto& p : loaded) {
        if (!answered.count(p->id())) out.push_back(p);
    }
    out.insert(out.end(), answer.begin(), answer.end());
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------

PostableState PostableState::copyWith(Changes c) const {
    PostableState s = *this;
    if (c.postables) s.postables = std::move(*c.postables);
    if (c.status) s.status = *c.status;
    if (c.updateStatus) s.updateStatus = *c.updateStatus;
    if (c.currentPage) s.currentPage = *c.currentPage;
    if (c.nextPage) s.nextPage = *c.nextPage;
    if (c.hasMore) s.hasMore = *c.hasMore;
    if (c.isPaginating) s.isPaginating = *c.isPaginating;
    if (c.failedPhotoUploads) s.failedPhotoUploads = *c.failedPhotoUploads;
    if (c.attestationFailed) s.attestationFailed = *c.attestationFailed;
    if (c.phiRefusal) s.phiRefusal = std::move(*c.phiRefusal);
    if (c.createdCaseId) s.createdCaseId = std::move(*c.createdCaseId);
    if (c.failedSpaceIds) s.failedSpaceIds = std::move(*c.failedSpaceIds);
    return s;
}

bool PostableState::operator==(const PostableState& o) const {
    return postables == o.postables && status == o.status && updateStatus == o.updateStatus &&
           currentPage == o.currentPage && nextPage == o.nextPage && hasMore == o.hasMore &&
           isPaginating == o.isPaginating && failedPhotoUploads == o.failedPhotoUploads &&
           attestationFailed == o.attestationFailed && samePhi(phiRefusal, o.phiRefusal) &&
           createdCaseId == o.createdCaseId && failedSpaceIds == o.failedSpaceIds;
}

// ---------------------------------------------------------------------------

PostablePtr carryPostableEnrichment(const PostablePtr& fresh, const PostablePtr& previous) {
    if (!previous || !previous->isDetailsFetched() || !fresh) return fresh;
    if (fresh->postKind() == PostKind::cases && previous->postKind() == PostKind::cases) {
        const auto& f = static_cast<const CaseModel&>(*fresh);
        const auto& p = static_cast<const CaseModel&>(*previous);
        CaseModel::Changes c;
        if (f.photos().empty()) c.photos = p.photos();
        if (f.caseTreatments().empty()) c.caseTreatments = p.caseTreatments();
        if (f.likes().empty()) c.likes = p.likes();
        // A page read carries no count of its own (a case's count starts at
        // 0), so a zero keeps the count the loaded copy had.
        if (f.fields().commentCount == 0) c.commentCount = p.fields().commentCount;
        c.isCaseDetailsFetched = true;
        return std::make_shared<CaseModel>(f.copyWith(std::move(c)));
    }
    if (fresh->postKind() == PostKind::articles && previous->postKind() == PostKind::articles) {
        const auto& f = static_cast<const ArticleModel&>(*fresh);
        const auto& p = static_cast<const ArticleModel&>(*previous);
        ArticleModel::Changes c;
        if (f.images().empty()) c.images = p.images();
        if (f.likes().empty()) c.likes = p.likes();
        c.commentCount = f.commentCount() ? f.commentCount() : p.commentCount();
        c.isArticleDetailsFetched = true;
        return std::make_shared<ArticleModel>(f.copyWith(std::move(c)));
    }
    return fresh;
}

// ---------------------------------------------------------------------------

const PostableState* PostableController::current() const {
    if (!mounted()) return nullptr;
    return state().valueOrNull();
}

void PostableController::publish(PostableState next) { setValue(std::move(next)); }

Future<PostableState> PostableController::build() {
    auto self = shared_from_this();
    const platform::Ref& r = ref();
    postableRepository_ = r.read(postableRepositoryProvider);
    galleryRepository_ = r.read(galleryRepositoryProvider);
    followRepository_ = r.read(followRepositoryProvider);
    treatmentRepository_ = r.read(treatmentRepositoryProvider);
    notificationRepository_ = r.read(notificationRepositoryProvider);
    commentRepository_ = r.read(commentRepositoryProvider);
    attestationRepository_ = r.read(attestationRepositoryProvider);
    if (const PostableState* held = current(); held && !held->postables.empty()) {
        PostableState now = *held;
        fetchPostablesInBackground();
        co_return now;
    }
    auto loading = fetchPostables();
    PostableState loaded = co_await std::move(loading);
    co_return loaded;
}

void PostableController::fetchPostablesInBackground() {
    std::weak_ptr<PostableController> weak = weak_from_this();
    ref().container().loop().post(platform::Task([weak]() {
        if (auto self = weak.lock()) self->fetchPostables().ignore();
    }));
}

Future<PostableState> PostableController::fetchPostables() {
    auto self = shared_from_this();
    {
        const PostableState* held = current();
        if (held == nullptr || held->postables.empty()) {
            publish(PostableState{}.copyWith({.status = StateStatus::loading}));
        } else {
            publish(held->copyWith({.status = StateStatus::loading}));
        }
    }
    std::exception_ptr failure;
    try {
        auto pending = postableRepository_->getPostables();
        PostablePage page = co_await std::move(pending);
        const PostableState* now = current();
        PostableState base = now ? *now : PostableState{};
        PostableState next = base.copyWith({.postables = mergedFirstPage(base.postables, page.postables),
                                            .status = StateStatus::success,
                                            .currentPage = page.page,
                                            .nextPage = page.page + 1,
                                            .hasMore = page.hasMore});
        publish(next);
        fetchAllDetailsInBackground(page.postables);
        co_return next;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint = reportHint("PostableController", "_fetchPostables()");
    platform::sentry::Sentry::captureException(failure, platform::sentry::captureStackTrace(), std::move(hint));
    const PostableState* now = current();
    PostableState failed = (now ? *now : PostableState{}).copyWith({.status = StateStatus::error});
    publish(failed);
    co_return failed;
}

Future<bool> PostableController::refreshFeed() {
    auto self = shared_from_this();
    const std::optional<PostableState> noted = current() ? std::optional<PostableState>(*current()) : std::nullopt;
    const int generation = ++feedGeneration_;
    std::exception_ptr failure;
    try {
        auto pending = postableRepository_->getPostables();
        PostablePage page = co_await std::move(pending);
        std::unordered_set<std::string> answered;
        std::optional<platform::DateTime> oldest;
        for (const auto& p : page.postables) {
            answered.insert(p->id());
            if (!oldest || p->createdAt() < *oldest) oldest = p->createdAt();
        }
        if (generation != feedGeneration_) co_return true;
        const PostableState base = current() ? *current() : noted.value_or(PostableState{});
        std::vector<PostablePtr> next;
        std::unordered_map<std::string, PostablePtr> loaded;
        for (const auto& p : base.postables) {
            loaded.emplace(p->id(), p);
            if (answered.count(p->id())) continue;
            if (!oldest || p->createdAt().isAfter(*oldest)) next.push_back(p);
        }
        for (const auto& p : page.postables) {
            auto it = loaded.find(p->id());
            next.push_back(carryPostableEnrichment(p, it == loaded.end() ? nullptr : it->second));
        }
        publish(base.copyWith({.postables = std::move(next),
                               .status = StateStatus::success,
                               .currentPage = page.page,
                               .nextPage = page.page + 1,
                               .hasMore = page.hasMore,
                               .isPaginating = false}));
        fetchAllDetailsInBackground(page.postables);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint = reportHint("PostableController", "refreshFeed()");
    SentryService::instance().captureException(failure, std::move(hint));
    const PostableState* now = current();
    if (now || noted) publish((now ? *now : *noted).copyWith({.isPaginating = false}));
    co_return false;
}

Future<void> PostableController::fetchNextPage() {
    auto self = shared_from_this();
    const PostableState* seen = current();
    if (seen == nullptr || seen->isPaginating || !seen->hasMore) co_return;
    const PostableState noted = *seen;
    const int generation = feedGeneration_;
    publish(noted.copyWith({.isPaginating = true}));
    std::exception_ptr failure;
    try {
        auto pending = postableRepository_->getPostables(noted.nextPage);
        PostablePage page = co_await std::move(pending);
        if (generation != feedGeneration_) co_return;
        const PostableState* now = current();
        if (now == nullptr) co_return;
        std::unordered_set<std::string> loaded;
        for (const auto& p : now->postables) loaded.insert(p->id());
        std::vector<PostablePtr> added;
        for (const auto& p : page.postables) {
            if (loaded.insert(p->id()).second) added.push_back(p);
        }
        std::vector<PostablePtr> list = now->postables;
        list.insert(list.end(), added.begin(), added.end());
        publish(now->copyWith({.postables = std::move(list),
                               .currentPage = page.page,
                               .nextPage = page.page + 1,
                               .hasMore = page.hasMore && !added.empty(),
                               .isPaginating = false}));
        if (!added.empty()) fetchAllDetailsInBackground(std::move(added));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != feedGeneration_) co_return;
    const PostableState* now = current();
    publish((now ? *now : noted).copyWith({.isPaginating = false}));
}

// ---------------------------------------------------------------------------

void PostableController::restorePostables(const std::optional<std::vector<PostablePtr>>& saved) {
    const PostableState* now = current();
    if (!saved || now == nullptr) return;
    publish(now->copyWith({.postables = *saved}));
}

void PostableController::refreshSpaceFeeds(const std::vector<std::optional<std::string>>& spaceIds) {
    invalidateSpaceFeeds(invalidatorOf(ref().container()), spaceIds);
}

Future<void> PostableController::sendNotificationSafely(std::string receiverId, std::string referenceId,
                                                        std::string senderId, std::string senderName,
                                                        NotificationType type) {
    auto repository = notificationRepository_;
    if (!repository) co_return;
    auto sending = platform::settled("notification send", [&] {
        return repository->createNotification(std::move(receiverId), std::move(referenceId), std::move(senderId),
                                              std::move(senderName), type);
    });
    co_await std::move(sending);
}

void PostableController::notifyFollowers(const std::vector<std::string>& followerIds, const std::string& referenceId,
                                         const std::string& senderId, const std::string& senderName,
                                         const std::optional<std::string>& spaceId, NotificationType type) {
    if (!followersCanSeeSpacePost(spaceId)) return;
    for (const auto& follower : followerIds) {
        notices_.push_back(Notice{follower, referenceId, senderId, senderName, type});
    }
    while (noticeWorkers_ < kNoticesInFlight && !notices_.empty()) {
        ++noticeWorkers_;
        drainNotices().ignore();
    }
}

Future<void> PostableController::drainNotices() {
    auto self = shared_from_this();
    while (!notices_.empty()) {
        Notice next = std::move(notices_.front());
        notices_.pop_front();
        auto sending = sendNotificationSafely(std::move(next.receiverId), std::move(next.referenceId),
                                              std::move(next.senderId), std::move(next.senderName), next.type);
        co_await std::move(sending);
    }
    --noticeWorkers_;
}

bool PostableController::followersCanSeeSpacePost(const std::optional<std::string>& spaceId) const {
    if (!spaceId) return true;
    const std::optional<SpaceModel> space = ref().read(spaceByIdProvider(*spaceId));
    if (!space || space->isPrivate) return false;
    return space->visibility == "public";
}

// ---------------------------------------------------------------------------
// Background enrichment

void PostableController::fetchAllDetailsInBackground(std::vector<PostablePtr> posts) {
    std::weak_ptr<PostableController> weak = weak_from_this();
    ref().container().loop().post(platform::Task([weak, posts = std::move(posts)]() mutable {
        if (auto self = weak.lock()) self->runEnrichment(std::move(posts)).ignore();
    }));
}

Future<void> PostableController::runEnrichment(std::vector<PostablePtr> posts) {
    auto self = shared_from_this();
    try {
        auto photoMap = std::make_shared<PhotoMap>();
        std::vector<PostablePtr> selected;
        for (const auto& p : posts) {
            if ((p->postKind() == PostKind::cases || p->postKind() == PostKind::articles) && !p->isDetailsFetched()) {
                selected.push_back(p);
            }
        }
        std::vector<std::vector<PostablePtr>> chunks;
        for (std::size_t i = 0; i < selected.size(); i += kChunkSize) {
            chunks.emplace_back(selected.begin() + i, selected.begin() + std::min(selected.size(), i + kChunkSize));
        }
        if (chunks.empty()) co_return;
        auto enriched = std::make_shared<std::vector<PostablePtr>>();
        auto first = enrichChunk(chunks[0], photoMap);
        std::vector<PostablePtr> firstDone = co_await std::move(first);
        enriched->insert(enriched->end(), firstDone.begin(), firstDone.end());

        auto next = std::make_shared<std::size_t>(1);
        auto shared = std::make_shared<std::vector<std::vector<PostablePtr>>>(std::move(chunks));
        auto drainChunks = [self, next, shared, enriched, photoMap]() -> Future<void> {
            while (*next < shared->size()) {
                const std::size_t index = (*next)++;
                auto pending = self->enrichChunk((*shared)[index], photoMap);
                std::vector<PostablePtr> done = co_await std::move(pending);
                enriched->insert(enriched->end(), done.begin(), done.end());
            }
        };
        std::vector<Future<void>> workers;
        for (int i = 0; i < kDrainWorkers; ++i) workers.push_back(drainChunks());
        auto all = platform::allOf(std::move(workers));
        co_await std::move(all);

        std::map<std::string, PostablePtr> byId;
        for (const auto& p : *enriched) byId[p->id()] = p;
        publishReplacements(byId);
    } catch (...) {
        // Enrichment never fails its caller; what earlier chunks published stays.
        platform::noteIgnoredFailure("postable enrichment", std::current_exception());
    }
}

void PostableController::publishReplacements(const std::map<std::string, PostablePtr>& replacements) {
    const PostableState* now = current();
    if (now == nullptr || replacements.empty()) return;
    std::vector<PostablePtr> list = now->postables;
    bool changed = false;
    for (auto& p : list) {
        auto it = replacements.find(p->id());
        if (it == replacements.end()) continue;
        p = keepRestoredPhotos(it->second, p);
        changed = true;
    }
    if (changed) publish(now->copyWith({.postables = std::move(list)}));
}

Future<std::vector<PostablePtr>> PostableController::enrichChunk(std::vector<PostablePtr> chunk,
                                                                 std::shared_ptr<PhotoMap> photoMap) {
    auto self = shared_from_this();
    std::vector<std::string> articleIds;
    std::vector<std::string> caseIds;
    for (const auto& p : chunk) {
        (p->postKind() == PostKind::articles ? articleIds : caseIds).push_back(p->id());
    }
    std::vector<std::string> ids = articleIds;
    ids.insert(ids.end(), caseIds.begin(), caseIds.end());

    auto photos = fetchChunkPhotos(articleIds, caseIds, photoMap);
    auto counts = ids.empty() ? Future<std::map<std::string, int>>::ready({})
                              : commentRepository_->getCommentCountsBatch(ids);
    auto likes = ids.empty() ? Future<std::map<std::string, std::vector<FollowModel>>>::ready({})
                             : followRepository_->getFollowersBatch(ids, FollowKind::post);
    auto treatments = caseIds.empty() ? Future<std::map<std::string, std::vector<CaseTreatmentModel>>>::ready({})
                                      : treatmentRepository_->getCaseTreatmentsBatch(caseIds);
    co_await std::move(photos);
    std::map<std::string, int> countMap = co_await std::move(counts);
    std::map<std::string, std::vector<FollowModel>> likeMap = co_await std::move(likes);
    std::map<std::string, std::vector<CaseTreatmentModel>> treatmentMap = co_await std::move(treatments);
    const bool treatmentsKnown = !treatmentMap.empty();

    auto lookup = [](const auto& map, const std::string& id) {
        using V = typename std::decay_t<decltype(map)>::mapped_type;
        auto it = map.find(id);
        return it == map.end() ? std::optional<V>() : std::optional<V>(it->second);
    };
    std::vector<Future<PostablePtr>> details;
    for (const auto& p : chunk) {
        const std::string& id = p->id();
        if (p->postKind() == PostKind::articles) {
            ArticleDetails given{lookup(countMap, id), lookup(likeMap, id), lookup(*photoMap, id)};
            auto pending = fetchArticleDetails(static_cast<const ArticleModel&>(*p), std::move(given));
            details.push_back(pending.then([](const ArticleModel& a) -> PostablePtr { return std::make_shared<ArticleModel>(a); }));
        } else {
            CaseDetails given{lookup(*photoMap, id), lookup(countMap, id), lookup(likeMap, id),
                              treatmentsKnown ? std::optional<std::vector<CaseTreatmentModel>>(
                                                    lookup(treatmentMap, id).value_or(std::vector<CaseTreatmentModel>{}))
                                              : std::nullopt};
            auto pending = fetchCaseDetails(static_cast<const CaseModel&>(*p), std::move(given));
            details.push_back(pending.then([](const CaseModel& c) -> PostablePtr { return std::make_shared<CaseModel>(c); }));
        }
    }
    auto all = platform::allOf(std::move(details));
    std::vector<PostablePtr> done = co_await std::move(all);
    std::map<std::string, PostablePtr> byId;
    for (const auto& p : done) byId[p->id()] = p;
    publishReplacements(byId);
    co_return done;
}

Future<void> PostableController::fetchChunkPhotos(std::vector<std::string> articleIds, std::vector<std::string> caseIds,
                                                  std::shared_ptr<PhotoMap> photoMap) {
    auto self = shared_from_this();
    std::erase_if(articleIds, [&](const std::string& id) { return photoMap->count(id) > 0; });
    std::erase_if(caseIds, [&](const std::string& id) { return photoMap->count(id) > 0; });
    if (articleIds.empty() && caseIds.empty()) co_return;
    for (const auto& id : caseIds) {
        thumbTierCaseIds_.insert(id);
        fullPhotoCaseIds_.erase(id);
    }
    auto gallery = galleryRepository_;
    auto read = [gallery](std::vector<std::string> ids, std::optional<std::vector<ImageTier>> tiers)
        -> Future<std::optional<PhotoMap>> {
        if (ids.empty()) co_return PhotoMap{};
        try {
            auto pending = gallery->getPhotosByParentBatch(std::move(ids), std::move(tiers));
            PhotoMap map = co_await std::move(pending);
            co_return map;
        } catch (...) {
            platform::noteIgnoredFailure("photo batch read", std::current_exception());
        }
        co_return std::nullopt;
    };
    auto casesRead = read(caseIds, std::vector<ImageTier>{ImageTier::thumb, ImageTier::medium});
    auto articlesRead = read(articleIds, std::nullopt);
    std::optional<PhotoMap> casePhotos = co_await std::move(casesRead);
    std::optional<PhotoMap> articlePhotos = co_await std::move(articlesRead);
    if (!casePhotos) {
        for (const auto& id : caseIds) thumbTierCaseIds_.erase(id);
    }
    std::set<std::string> gotPhotos;
    auto fill = [&](const std::vector<std::string>& ids, const std::optional<PhotoMap>& answer) {
        if (!answer) return;
        for (const auto& id : ids) {
            auto it = answer->find(id);
            (*photoMap)[id] = it == answer->end() ? std::vector<PhotoModel>{} : it->second;
            if (!(*photoMap)[id].empty()) gotPhotos.insert(id);
        }
    };
    fill(caseIds, casePhotos);
    fill(articleIds, articlePhotos);
    const PostableState* now = current();
    if (gotPhotos.empty() || now == nullptr) co_return;
    // Photos show before the rest of the chunk arrives.
    std::vector<PostablePtr> list = now->postables;
    bool changed = false;
    for (auto& p : list) {
        if (!gotPhotos.count(p->id())) continue;
        if (p->postKind() == PostKind::articles) {
            const auto& a = static_cast<const ArticleModel&>(*p);
            if (!a.images().empty()) continue;
            p = std::make_shared<ArticleModel>(a.copyWith({.images = (*photoMap)[p->id()]}));
            changed = true;
        } else if (p->postKind() == PostKind::cases) {
            const auto& c = static_cast<const CaseModel&>(*p);
            if (!c.photos().empty()) continue;
            p = std::make_shared<CaseModel>(c.copyWith({.photos = (*photoMap)[p->id()]}));
            changed = true;
        }
    }
    if (changed) publish(now->copyWith({.postables = std::move(list)}));
}

Future<CaseModel> PostableController::fetchCaseDetails(CaseModel c, CaseDetails given) {
    auto self = shared_from_this();
    const std::string id = c.id();
    auto photos = given.photos ? Future<std::vector<PhotoModel>>::ready(*given.photos)
                               : galleryRepository_->getPhotosByParent(id);
    auto likes = given.followers ? Future<std::vector<FollowModel>>::ready(*given.followers)
                                 : followRepository_->getFollowers(id);
    auto treatments = given.treatments ? Future<std::vector<CaseTreatmentModel>>::ready(*given.treatments)
                                       : treatmentRepository_->getAllCaseTreatments(id);
    std::vector<PhotoModel> photoList = co_await std::move(photos);
    std::vector<FollowModel> likeList = co_await std::move(likes);
    std::vector<CaseTreatmentModel> treatmentList = co_await std::move(treatments);
    co_return c.copyWith({.caseTreatments = std::move(treatmentList),
                          .commentCount = given.commentCount,
                          .isCaseDetailsFetched = true,
                          .likes = std::move(likeList),
                          .photos = std::move(photoList)});
}

Future<ArticleModel> PostableController::fetchArticleDetails(ArticleModel a, ArticleDetails given) {
    auto self = shared_from_this();
    const std::string id = a.id();
    auto photos = given.photos ? Future<std::vector<PhotoModel>>::ready(*given.photos)
                               : galleryRepository_->getPhotosByParent(id);
    auto likes = given.followers ? Future<std::vector<FollowModel>>::ready(*given.followers)
                                 : followRepository_->getFollowers(id);
    std::vector<PhotoModel> photoList = co_await std::move(photos);
    std::vector<FollowModel> likeList = co_await std::move(likes);
    co_return a.copyWith({.commentCount = given.commentCount,
                          .images = std::move(photoList),
                          .isArticleDetailsFetched = true,
                          .likes = std::move(likeList)});
}

PostablePtr PostableController::keepRestoredPhotos(const PostablePtr& enriched, const PostablePtr& current) const {
    if (enriched && current && enriched->postKind() == PostKind::cases && current->postKind() == PostKind::cases &&
        fullPhotoCaseIds_.count(enriched->id())) {
        const auto& c = static_cast<const CaseModel&>(*current);
        return std::make_shared<CaseModel>(static_cast<const CaseModel&>(*enriched).copyWith({.photos = c.photos()}));
    }
    return enriched;
}

const platform::AsyncNotifierProvider<PostableController> postableControllerProvider("postableControllerProvider",
                                                                                     platform::Lifetime::kept);

std::function<void()> postableLikeAction(platform::ProviderContainer& container, const PostablePtr& post) {
    if (!post) return {};
    platform::ProviderContainer* c = &container;
    if (auto shown = std::dynamic_pointer_cast<const CaseModel>(post))
        return [c, shown] { platform::notifier(*c, postableControllerProvider)->toggleFavoriteCase(shown->id(), shown).ignore(); };
    if (auto shown = std::dynamic_pointer_cast<const ArticleModel>(post))
        return [c, shown] {
            platform::notifier(*c, postableControllerProvider)->toggleFavoriteArticle(shown->id(), shown).ignore();
        };
    return {};
}

}  // namespace quorvane
