#pragma once
// Repositories of the post controller and the feeds that answer from the
// test, record each call with the loop's virtual time, and answer after a
// virtual latency when one is set.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/treatments/treatment_repository.h"
#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"

namespace postable_fakes {

using namespace quorvane;
using platform::Future;

struct Call {
    std::string what;
    std::vector<std::string> ids;
    platform::MonoTime at;
};

struct Calls {
    platform::TestEventLoop* loop = nullptr;
    platform::Duration latency{0};
    // The photo reads' own latency, when set.
    std::optional<platform::Duration> photosLatency;
    std::vector<Call> all;
    void add(std::string what, std::vector<std::string> ids = {}) { all.push_back({std::move(what), std::move(ids), loop->now()}); }
    std::vector<Call> of(const std::string& what) const {
        std::vector<Call> out;
        for (const auto& c : all)
            if (c.what == what) out.push_back(c);
        return out;
    }
    template <class T>
    Future<T> answer(T value) {
        if (latency.count() == 0) return Future<T>::ready(std::move(value));
        return later(std::move(value), latency);
    }
    template <class T>
    static Future<T> later(T value, platform::Duration d) {
        auto wait = platform::delay(d);
        co_await std::move(wait);
        co_return value;
    }
};

inline PostablePtr aCase(const std::string& id, int hour = 10, std::vector<PhotoModel> photos = {}) {
    CaseFields f;
    f.id = id;
    f.ownerId = "owner";
    f.title = "Case " + id;
    f.createdAt = platform::DateTime::utc(2026, 1, 5, hour);
    f.photos = std::move(photos);
    return std::make_shared<CaseModel>(std::move(f));
}
inline PostablePtr anArticle(const std::string& id, int hour = 10) {
    ArticleFields f;
    f.id = id;
    f.ownerId = "owner";
    f.title = "Article " + id;
    f.createdAt = f.editedAt = platform::DateTime::utc(2026, 1, 5, hour);
    return std::make_shared<ArticleModel>(std::move(f));
}
inline PostablePtr aText(const std::string& id, int hour = 10) {
    TextPostFields f;
    f.id = id;
    f.ownerId = "owner";
    f.content = "text " + id;
    f.createdAt = platform::DateTime::utc(2026, 1, 5, hour);
    return std::make_shared<TextPostModel>(std::move(f));
}
inline std::vector<std::string> idsOf(const std::vector<PostablePtr>& posts) {
    std::vector<std::string> out;
    for (const auto& p : posts) out.push_back(p->id());
    return out;
}

// Pages are answered from `pages` (by page number) unless `hold` is set:
// then each call waits for the test to complete its promise.
class FakePosts : public PostableRepository {
public:
    explicit FakePosts(Calls& calls) : calls_(calls) {}
    std::map<int, PostablePage> pages;
    std::map<int, PostablePage> filtered;
    std::map<int, PostablePage> space;
    bool filteredUnavailable = false;
    bool hold = false;
    std::deque<platform::Promise<PostablePage>> held;

    Future<PostablePage> getPostables(int page) override {
        calls_.add("getPostables", {std::to_string(page)});
        return reply(pages, page);
    }
    Future<PostablePage> getFilteredPostables(PostableFeedFilter, int page, std::optional<std::string>) override {
        calls_.add("getFilteredPostables", {std::to_string(page)});
        if (filteredUnavailable) return Future<PostablePage>::failed(std::make_exception_ptr(FilteredFeedUnavailable()));
        return reply(filtered, page);
    }
    Future<PostablePage> getSpacePostables(std::string spaceId, int page) override {
        calls_.add("getSpacePostables", {spaceId, std::to_string(page)});
        return reply(space, page);
    }
    Future<PostableFetchResult> fetchPostableById(std::string) override {
        return Future<PostableFetchResult>::ready(PostableFetchFailure::notFound);
    }
    Future<PostablePtr> getPostableById(std::string) override { return Future<PostablePtr>::ready(nullptr); }
    Future<void> createCase(CaseModel) override { return Future<void>::ready({}); }
    Future<CaseModel> updateCase(CaseModel c) override { return Future<CaseModel>::ready(c); }
    Future<bool> deleteCase(std::string) override { return Future<bool>::ready(true); }
    Future<void> createArticle(ArticleModel) override { return Future<void>::ready({}); }
    Future<void> updateArticle(ArticleModel) override { return Future<void>::ready({}); }
    Future<void> deleteArticle(std::string) override { return Future<void>::ready({}); }
    Future<void> createTextPost(TextPostModel) override { return Future<void>::ready({}); }
    Future<std::vector<PostableSpace>> shareToSpaces(std::string, std::vector<std::string>) override {
        return Future<std::vector<PostableSpace>>::ready({});
    }
    Future<void> unshareFromSpace(std::string, std::string) override { return Future<void>::ready({}); }
    Future<std::vector<PostableSpace>> getSharedToSpaces(std::string) override {
        return Future<std::vector<PostableSpace>>::ready({});
    }

private:
    Future<PostablePage> reply(const std::map<int, PostablePage>& from, int page) {
        if (hold) {
            held.emplace_back();
            return held.back().future();
        }
        auto it = from.find(page);
        if (it == from.end()) return Future<PostablePage>::failed(std::make_exception_ptr(std::runtime_error("no page")));
        return calls_.answer(it->second);
    }
    Calls& calls_;
};

class FakeGallery : public GalleryRepository {
public:
    explicit FakeGallery(Calls& calls) : calls_(calls) {}
    std::map<std::string, std::vector<PhotoModel>> photos;
    bool fail = false;

    Future<std::map<std::string, std::vector<PhotoModel>>> getPhotosByParentBatch(
        std::vector<std::string> ids, std::optional<std::vector<ImageTier>> tiers) override {
        calls_.add(tiers ? "photosBatch(tiers)" : "photosBatch", ids);
        if (fail) return Future<std::map<std::string, std::vector<PhotoModel>>>::failed(
            std::make_exception_ptr(std::runtime_error("photos down")));
        std::map<std::string, std::vector<PhotoModel>> out;
        for (const auto& id : ids)
            if (photos.count(id)) out[id] = photos[id];
        if (calls_.photosLatency) return Calls::later(out, *calls_.photosLatency);
        return calls_.answer(out);
    }
    Future<std::vector<PhotoModel>> getPhotosByParent(std::string id, bool) override {
        calls_.add("photosOf", {id});
        return calls_.answer(photos[id]);
    }
    Future<PhotoUploadOutcome> uploadPhotoWithOutcome(PhotoModel, UploadProgress, UploadOptions) override {
        return platform::Promise<PhotoUploadOutcome>().future();
    }
    Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel, std::optional<std::string>) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<std::optional<PhotoModel>> getPhotoById(std::string) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<void> deletePhoto(std::string, bool) override { return Future<void>::ready({}); }
    Future<void> deletePhotosByParent(std::string) override { return Future<void>::ready({}); }
    Future<PhotoModel> markPhotoAsPrimary(std::string) override { return platform::Promise<PhotoModel>().future(); }
    Future<std::vector<PhotoModel>> reorderPhotos(std::string, std::vector<PhotoOrder>) override {
        return Future<std::vector<PhotoModel>>::ready({});
    }

private:
    Calls& calls_;
};

class FakeFollows : public FollowRepository {
public:
    explicit FakeFollows(Calls& calls) : calls_(calls) {}
    std::map<std::string, std::vector<FollowModel>> likes;
    bool fail = false;
    Future<std::map<std::string, std::vector<FollowModel>>> getFollowersBatch(std::vector<std::string> ids,
                                                                               FollowKind) override {
        calls_.add("likesBatch", ids);
        if (fail) return Future<std::map<std::string, std::vector<FollowModel>>>::failed(
            std::make_exception_ptr(std::runtime_error("follows down")));
        std::map<std::string, std::vector<FollowModel>> out;
        for (const auto& id : ids) out[id] = likes[id];
        return calls_.answer(out);
    }
    Future<std::vector<FollowModel>> getFollowers(std::string id) override {
        calls_.add("likesOf", {id});
        return calls_.answer(likes[id]);
    }
    Future<std::vector<FollowModel>> getFollowing(std::string) override { return Future<std::vector<FollowModel>>::ready({}); }
    Future<std::vector<FollowModel>> getConnectRequests(std::string) override {
        return Future<std::vector<FollowModel>>::ready({});
    }
    Future<bool> createFollow(FollowModel) override { return Future<bool>::ready(true); }
    Future<ConnectRequestOutcome> requestConnect(FollowModel) override {
        return Future<ConnectRequestOutcome>::ready(ConnectRequestOutcome::failed);
    }
    Future<bool> acceptConnectRequest(std::string) override { return Future<bool>::ready(false); }
    Future<bool> deleteFollowById(std::string) override { return Future<bool>::ready(false); }

private:
    Calls& calls_;
};

class FakeComments : public CommentRepository {
public:
    explicit FakeComments(Calls& calls) : calls_(calls) {}
    std::map<std::string, int> counts;
    Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string> ids) override {
        calls_.add("countsBatch", ids);
        std::map<std::string, int> out;
        for (const auto& id : ids) out[id] = counts.count(id) ? counts[id] : 0;
        return calls_.answer(out);
    }

private:
    Calls& calls_;
};

class FakeTreatments : public TreatmentRepository {
public:
    explicit FakeTreatments(Calls& calls) : calls_(calls) {}
    Future<std::vector<TreatmentModel>> getAllTreatments() override { return Future<std::vector<TreatmentModel>>::ready({}); }
    Future<CaseTreatmentModel> createCaseTreatment(CaseTreatmentModel t) override {
        return Future<CaseTreatmentModel>::ready(t);
    }
    Future<std::map<std::string, std::vector<CaseTreatmentModel>>> getCaseTreatmentsBatch(
        std::vector<std::string> ids) override {
        calls_.add("treatmentsBatch", ids);
        std::map<std::string, std::vector<CaseTreatmentModel>> out;
        for (const auto& id : ids) out[id] = {};
        return calls_.answer(out);
    }
    Future<std::vector<CaseTreatmentModel>> getAllCaseTreatments(std::string id) override {
        calls_.add("treatmentsOf", {id});
        return calls_.answer(std::vector<CaseTreatmentModel>{});
    }
    Future<bool> deleteCaseTreatments(std::string) override { return Future<bool>::ready(true); }

private:
    Calls& calls_;
};

}  // namespace postable_fakes
