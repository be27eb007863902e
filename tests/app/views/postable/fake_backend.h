#pragma once
// Repositories of the post controller and the feeds that answer from the
// test, record each call with the loop's virtual time, and answer after a
// virtual latency when one is set.
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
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
#include "app/services/assistant/ai_service.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"

namespace postable_fakes {

using namespace quorvane;

// Ends every answer a test held and left open, as a closed connection ends
// it: a read or write suspended on it would hold its controller, and the
// controller these fakes, for the rest of the process.
template <class T>
void closeHeldAnswers(std::deque<platform::Promise<T>>& held) {
    for (auto& p : held) p.setError(std::make_exception_ptr(std::runtime_error("connection closed")));
}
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
inline std::exception_ptr serverError(const std::string& what = "server error") {
    return std::make_exception_ptr(std::runtime_error(what));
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
    // The harness's teardown, after its container is gone.
    virtual void closeHeld() {
        closeHeldAnswers(held);
        closeHeldAnswers(heldTexts);
    }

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
    // Single reads answer from `byId`, after `readLatency`.
    std::map<std::string, PostablePtr> byId;
    std::map<std::string, PostableFetchFailure> fetchFailures;
    platform::Duration readLatency{0};
    // A write fails with the failure set for its id (or for "*").
    std::map<std::string, std::exception_ptr> writeFails;
    std::vector<CaseModel> createdCases;
    std::vector<CaseModel> updatedCases;
    std::vector<ArticleModel> createdArticles;
    std::vector<ArticleModel> updatedArticles;

    Future<PostableFetchResult> fetchPostableById(std::string id) override {
        calls_.add("fetchPostableById", {id});
        if (fetchFailures.count(id)) return Calls::later<PostableFetchResult>(fetchFailures[id], readLatency);
        if (!byId.count(id)) return Calls::later<PostableFetchResult>(PostableFetchFailure::notFound, readLatency);
        return Calls::later<PostableFetchResult>(byId[id], readLatency);
    }
    Future<PostablePtr> getPostableById(std::string id) override {
        calls_.add("getPostableById", {id});
        return Calls::later<PostablePtr>(byId.count(id) ? byId[id] : nullptr, readLatency);
    }
    // The n-th case request (from 1) fails with this.
    std::map<int, std::exception_ptr> failNthCase;
    Future<CaseModel> createCase(CaseModel c) override {
        calls_.add("createCase", {c.id(), c.spaceId().value_or("")});
        const int n = static_cast<int>(calls_.of("createCase").size());
        if (auto it = failNthCase.find(n); it != failNthCase.end()) return Future<CaseModel>::failed(it->second);
        if (auto f = failureFor(c.id())) return Future<CaseModel>::failed(f);
        createdCases.push_back(c);
        return Future<CaseModel>::ready(std::move(c));
    }
    Future<CaseModel> updateCase(CaseModel c) override {
        calls_.add("updateCase", {c.id()});
        if (auto f = failureFor(c.id())) return Future<CaseModel>::failed(f);
        updatedCases.push_back(c);
        return Future<CaseModel>::ready(c);
    }
    Future<bool> deleteCase(std::string id) override {
        calls_.add("deleteCase", {id});
        if (auto f = failureFor(id)) return Future<bool>::failed(f);
        return Future<bool>::ready(true);
    }
    Future<void> createArticle(ArticleModel a) override {
        calls_.add("createArticle", {a.id()});
        if (auto f = failureFor(a.id())) return Future<void>::failed(f);
        createdArticles.push_back(a);
        return Future<void>::ready({});
    }
    Future<void> updateArticle(ArticleModel a) override {
        calls_.add("updateArticle", {a.id()});
        if (auto f = failureFor(a.id())) return Future<void>::failed(f);
        updatedArticles.push_back(a);
        return Future<void>::ready({});
    }
    Future<void> deleteArticle(std::string id) override {
        calls_.add("deleteArticle", {id});
        if (auto f = failureFor(id)) return Future<void>::failed(f);
        return Future<void>::ready({});
    }
    // Text posts as sent: id, text, status, space; held like pages when
    // `holdTexts` is set.
    bool holdTexts = false;
    std::deque<platform::Promise<void>> heldTexts;
    Future<void> createTextPost(TextPostModel t) override {
        calls_.add("createTextPost", {t.id(), t.content(), t.fields().status, t.spaceId().value_or("")});
        if (holdTexts) {
            heldTexts.emplace_back();
            return heldTexts.back().future();
        }
        if (auto f = failureFor(t.id())) return Future<void>::failed(f);
        return Future<void>::ready({});
    }
    // Shares answer from `sharedTo`; with `shareWritesFail` every share
    // write fails, with `sharedToFails` every read.
    std::map<std::string, std::vector<PostableSpace>> sharedTo;
    bool shareWritesFail = false;
    bool sharedToFails = false;
    Future<std::vector<PostableSpace>> shareToSpaces(std::string id, std::vector<std::string> spaceIds) override {
        std::string joined;
        for (const auto& s : spaceIds) joined += (joined.empty() ? "" : ",") + s;
        calls_.add("shareToSpaces", {id, joined});
        if (shareWritesFail)
            return Future<std::vector<PostableSpace>>::failed(std::make_exception_ptr(std::runtime_error("share")));
        return Future<std::vector<PostableSpace>>::ready({});
    }
    Future<void> unshareFromSpace(std::string id, std::string spaceId) override {
        calls_.add("unshareFromSpace", {id, spaceId});
        if (shareWritesFail) return Future<void>::failed(std::make_exception_ptr(std::runtime_error("unshare")));
        return Future<void>::ready({});
    }
    Future<std::vector<PostableSpace>> getSharedToSpaces(std::string id) override {
        if (sharedToFails)
            return Future<std::vector<PostableSpace>>::failed(std::make_exception_ptr(std::runtime_error("spaces")));
        auto it = sharedTo.find(id);
        return Future<std::vector<PostableSpace>>::ready(it == sharedTo.end() ? std::vector<PostableSpace>{} : it->second);
    }

private:
    std::exception_ptr failureFor(const std::string& id) const {
        if (auto it = writeFails.find(id); it != writeFails.end()) return it->second;
        if (auto it = writeFails.find("*"); it != writeFails.end()) return it->second;
        return nullptr;
    }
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
    // One parent's photos fail to load (the batch reads follow `fail`).
    bool failParentReads = false;
    Future<std::vector<PhotoModel>> getPhotosByParent(std::string id, bool) override {
        calls_.add("photosOf", {id});
        if (failParentReads)
            return Future<std::vector<PhotoModel>>::failed(std::make_exception_ptr(std::runtime_error("photos down")));
        return calls_.answer(photos[id]);
    }
    Future<PhotoUploadOutcome> uploadPhotoWithOutcome(PhotoModel, UploadProgress, UploadOptions) override {
        return platform::Promise<PhotoUploadOutcome>().future();
    }
    // Uploads store a copy under "stored-" and the local id unless the
    // photo's name is in `uploadFails`.
    std::set<std::string> uploadFails;
    std::set<std::string> deleteFails;
    std::vector<PhotoModel> uploaded;
    Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel p, std::optional<std::string>) override {
        calls_.add("uploadPhoto", {p.id, p.name.value_or(""), p.parentId.value_or("")});
        uploaded.push_back(p);
        if (uploadFails.count(p.name.value_or(""))) return Future<std::optional<PhotoModel>>::ready(std::nullopt);
        PhotoModel stored = p;
        stored.id = "stored-" + p.id;
        stored.body.reset();
        return Future<std::optional<PhotoModel>>::ready(stored);
    }
    Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<std::optional<PhotoModel>> getPhotoById(std::string) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<void> deletePhoto(std::string id, bool rethrow) override {
        calls_.add("deletePhoto", {id});
        if (deleteFails.count(id) && rethrow) return Future<void>::failed(serverError("photo delete refused"));
        return Future<void>::ready({});
    }
    Future<void> deletePhotosByParent(std::string id) override {
        calls_.add("deletePhotosByParent", {id});
        return Future<void>::ready({});
    }
    Future<PhotoModel> markPhotoAsPrimary(std::string id) override {
        calls_.add("markPhotoAsPrimary", {id});
        return Future<PhotoModel>::ready(PhotoModel{.id = id});
    }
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
    // One post's likes fail to load (the batch reads follow `fail`).
    bool failPostReads = false;
    Future<std::vector<FollowModel>> getFollowers(std::string id) override {
        calls_.add("likesOf", {id});
        if (failPostReads)
            return Future<std::vector<FollowModel>>::failed(std::make_exception_ptr(std::runtime_error("follows down")));
        return calls_.answer(likes[id]);
    }
    Future<std::vector<FollowModel>> getFollowing(std::string) override { return Future<std::vector<FollowModel>>::ready({}); }
    Future<std::vector<FollowModel>> getConnectRequests(std::string) override {
        return Future<std::vector<FollowModel>>::ready({});
    }
    bool refuseFollows = false;
    Future<bool> createFollow(FollowModel f) override {
        calls_.add("createFollow", {f.followerId, f.followingId});
        return Future<bool>::ready(!refuseFollows);
    }
    Future<bool> deleteFollow(FollowModel f) override {
        calls_.add("deleteFollow", {f.followerId, f.followingId});
        return Future<bool>::ready(!refuseFollows);
    }
    Future<bool> deleteFollowsByFollowingId(std::string id) override {
        calls_.add("deleteFollowsByFollowingId", {id});
        return Future<bool>::ready(true);
    }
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
    // A post's comments, oldest first: without an offset the newest
    // `firstPage` of them, with one a window counted from the oldest. Each
    // answer waits `listLatency`; a post in `heldLists` never answers.
    std::map<std::string, std::vector<Comment>> lists;
    std::size_t firstPage = 200;
    platform::Duration listLatency{0};
    std::set<std::string> heldLists;
    Future<std::vector<Comment>> getCommentsByPost(std::string postId, std::optional<int> offset,
                                                   std::optional<int> limit) override {
        calls_.add("commentsOf", {postId, offset ? std::to_string(*offset) : std::string()});
        if (heldLists.count(postId)) return platform::Promise<std::vector<Comment>>().future();
        const std::vector<Comment>& all = lists[postId];
        std::size_t from = 0;
        std::size_t to = all.size();
        if (offset) {
            from = std::min(all.size(), static_cast<std::size_t>(std::max(0, *offset)));
            to = std::min(all.size(), from + static_cast<std::size_t>(std::max(0, limit.value_or(100))));
        } else if (all.size() > firstPage) {
            from = all.size() - firstPage;
        }
        std::vector<Comment> out(all.begin() + static_cast<std::ptrdiff_t>(from),
                                 all.begin() + static_cast<std::ptrdiff_t>(to));
        if (listLatency.count() > 0) return Calls::later(std::move(out), listLatency);
        return Future<std::vector<Comment>>::ready(std::move(out));
    }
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
    // Each treatment id fails that many times before it is taken.
    std::map<std::string, int> failures;
    Future<CaseTreatmentModel> createCaseTreatment(CaseTreatmentModel t) override {
        calls_.add("createCaseTreatment", {t.treatmentId, t.postableId.value_or("")});
        if (failures[t.treatmentId]-- > 0) return Future<CaseTreatmentModel>::failed(serverError("treatment refused"));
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
    Future<bool> deleteCaseTreatments(std::string id) override {
        calls_.add("deleteCaseTreatments", {id});
        return Future<bool>::ready(true);
    }

private:
    Calls& calls_;
};

// Notices answer at once unless `hold` is set: then each waits for the test.
class FakeNotifications : public NotificationRepository {
public:
    Future<NotificationPage> getNotificationPage(std::string, std::int64_t,
                                                 std::optional<NotificationPageContinuation>) override {
        return Future<NotificationPage>::ready(NotificationPage{});
    }
    Future<std::int64_t> getUnreadCount(std::string) override { return Future<std::int64_t>::ready(0); }
    Future<bool> markAsRead(std::string) override { return Future<bool>::ready(true); }
    Future<bool> markAllAsRead(std::string) override { return Future<bool>::ready(true); }
    Future<bool> deleteNotificationById(std::string) override { return platform::makeReadyFuture(true); }
    Future<bool> deleteNotificationsByUserId(std::string) override { return platform::makeReadyFuture(true); }
    explicit FakeNotifications(Calls& calls) : calls_(calls) {}
    bool hold = false;
    std::deque<platform::Promise<NotificationModel>> held;
    void closeHeld() { closeHeldAnswers(held); }
    Future<NotificationModel> createNotification(std::string receiverId, std::string referenceId, std::string senderId,
                                                 std::string senderName, NotificationType type,
                                                 std::optional<std::string>) override {
        calls_.add("createNotification", {receiverId, referenceId, std::string(type.wireName()), senderId, senderName});
        NotificationModel n;
        n.receiverId = receiverId;
        n.referenceId = referenceId;
        if (hold) {
            held.emplace_back();
            return held.back().future();
        }
        return Future<NotificationModel>::ready(n);
    }
    Future<void> deleteNotification(std::string receiverId, std::string referenceId, std::string senderId,
                                    NotificationType type) override {
        calls_.add("deleteNotification", {receiverId, referenceId, std::string(type.wireName()), senderId});
        return Future<void>::ready({});
    }
    Future<bool> deleteNotificationsByReferenceId(std::string id) override {
        calls_.add("deleteNotificationsByReferenceId", {id});
        return Future<bool>::ready(true);
    }

private:
    Calls& calls_;
};

class FakeAttestations : public AttestationRepository {
public:
    explicit FakeAttestations(Calls& calls) : calls_(calls) {}
    bool refuse = false;
    Future<bool> recordAttestation(PhiAttestation, int photoCount, std::string postableId) override {
        calls_.add("recordAttestation", {postableId, std::to_string(photoCount)});
        return Future<bool>::ready(!refuse);
    }

private:
    Calls& calls_;
};

// Records each batch with its callback; the test plays the uploads.
class RecordingUploadQueue : public CaseUploadQueue {
public:
    explicit RecordingUploadQueue(Calls& calls) : calls_(calls) {}
    struct Batch {
        std::string caseId;
        std::vector<PhotoModel> photos;
        std::vector<std::string> spaceIds;
        std::size_t localFiles = 0;
        CasePhotoUploaded onUploaded;
    };
    std::vector<Batch> batches;
    void enqueue(std::string caseId, std::vector<PhotoModel> photos, std::vector<std::string> spaceIds,
                 std::optional<std::vector<PickedFile>> localFiles, CasePhotoUploaded onUploaded) override {
        calls_.add("enqueue", {caseId});
        batches.push_back({caseId, std::move(photos), std::move(spaceIds), localFiles ? localFiles->size() : 0,
                           std::move(onUploaded)});
    }
    // Shows a case's upload as the real queue publishes it.
    void publish(CaseUploadBatch batch) { setState(state().with(std::move(batch))); }

private:
    Calls& calls_;
};

class RecordingAI : public AIService {
public:
    explicit RecordingAI(Calls& calls) : calls_(calls) {}
    bool fail = false;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> labels;
    Future<int> submitImageLabels(std::vector<nlohmann::ordered_json> list, std::string photoId) override {
        calls_.add("submitImageLabels", {photoId});
        for (auto& l : list) labels.emplace_back(photoId, l);
        if (fail) return Future<int>::failed(std::make_exception_ptr(ImageLabelsError("labels down")));
        return Future<int>::ready(static_cast<int>(list.size()));
    }

private:
    Calls& calls_;
};

}  // namespace postable_fakes
