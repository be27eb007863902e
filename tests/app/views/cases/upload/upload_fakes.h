#pragma once
// The queue's neighbours as fakes: a photo service whose transfers the test
// answers, a draft store that logs (and can hold) its writes, a host that
// logs what the posts on screen would hear, and a settle report log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/repositories/cases/case_draft_store_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace case_upload_fakes {

using namespace quorvane;
using platform::Future;
using platform::Promise;

class FakeGallery final : public GalleryRepository {
public:
    struct Transfer {
        PhotoModel photo;
        UploadProgress progress;
        UploadOptions options;
        Promise<PhotoUploadOutcome> answer;
        platform::MonoTime startedAt;
        std::optional<std::string> cancelReason;
    };
    std::vector<std::shared_ptr<Transfer>> transfers;

    Future<PhotoUploadOutcome> uploadPhotoWithOutcome(PhotoModel photo, UploadProgress onProgress,
                                                      UploadOptions options) override {
        auto t = std::make_shared<Transfer>();
        t->photo = std::move(photo);
        // The bytes the attempt sends, whether the photo carries them or the
        // caller shares them.
        if (!t->photo.body && options.sharedBody) t->photo.body = *options.sharedBody;
        t->progress = std::move(onProgress);
        t->options = options;
        t->startedAt = platform::EventLoop::current().now();
        std::weak_ptr<Transfer> weak = t;
        if (options.cancelToken)
            options.cancelToken->onCancel([weak](const std::string& reason) {
                if (auto tr = weak.lock()) tr->cancelReason = reason;
            });
        transfers.push_back(t);
        return t->answer.future();
    }
    // The transfers not answered yet.
    std::vector<std::shared_ptr<Transfer>> open() const {
        std::vector<std::shared_ptr<Transfer>> out;
        for (const auto& t : transfers)
            if (!t->answer.future().isReady()) out.push_back(t);
        return out;
    }
    static PhotoModel storedCopy(const PhotoModel& sent) {
        PhotoModel p;
        p.id = "server-" + sent.id;
        p.signedUrl = "https://storage.test/" + sent.id;
        p.displayOrder = sent.displayOrder;
        return p;
    }
    static void succeed(const std::shared_ptr<Transfer>& t) {
        t->answer.setValue(PhotoUploadOutcome{.photo = storedCopy(t->photo)});
    }
    static void fail(const std::shared_ptr<Transfer>& t) { t->answer.setValue(PhotoUploadOutcome{}); }

    Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel, std::optional<std::string>) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<std::vector<PhotoModel>> getPhotosByParent(std::string, bool) override {
        return Future<std::vector<PhotoModel>>::ready({});
    }
    Future<std::map<std::string, std::vector<PhotoModel>>> getPhotosByParentBatch(
        std::vector<std::string>, std::optional<std::vector<ImageTier>>) override {
        return Future<std::map<std::string, std::vector<PhotoModel>>>::ready({});
    }
    Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<std::optional<PhotoModel>> getPhotoById(std::string) override {
        return Future<std::optional<PhotoModel>>::ready(std::nullopt);
    }
    Future<void> deletePhoto(std::string, bool) override { return Future<void>::ready({}); }
    Future<void> deletePhotosByParent(std::string) override { return Future<void>::ready({}); }
    Future<PhotoModel> markPhotoAsPrimary(std::string) override {
        return Future<PhotoModel>::failed(std::make_exception_ptr(std::runtime_error("unused")));
    }
    Future<std::vector<PhotoModel>> reorderPhotos(std::string, std::vector<PhotoOrder>) override {
        return Future<std::vector<PhotoModel>>::ready({});
    }
};

class FakeDraftStore final : public CaseDraftStore {
public:
    // "save <member> <case> <captions|...>", "clear <member> <case>", "purge".
    std::vector<std::string> log;
    std::map<std::string, CaseUploadRecord> records;  // member + "/" + case
    // While set, each save waits for the test to release it.
    bool holdSaves = false;
    std::vector<Promise<bool>> heldSaves;

    static std::string captions(const CaseUploadRecord& r) {
        std::string out;
        for (const auto& p : r.photos) out += (out.empty() ? "" : "|") + p.caption.value_or("-");
        return out;
    }
    Future<bool> saveUploadRecord(std::string memberId, CaseUploadRecord record) override {
        log.push_back("save " + memberId + " " + record.caseId + " " + captions(record));
        records[memberId + "/" + record.caseId] = record;
        if (!holdSaves) return Future<bool>::ready(true);
        heldSaves.emplace_back();
        return heldSaves.back().future();
    }
    Future<std::optional<CaseUploadRecord>> loadUploadRecord(std::string memberId, std::string caseId) override {
        auto it = records.find(memberId + "/" + caseId);
        return Future<std::optional<CaseUploadRecord>>::ready(it == records.end() ? std::nullopt
                                                                                   : std::optional(it->second));
    }
    Future<void> clearUploadRecord(std::string memberId, std::string caseId) override {
        log.push_back("clear " + memberId + " " + caseId);
        records.erase(memberId + "/" + caseId);
        return Future<void>::ready({});
    }
    Future<void> purgeExpiredUploadRecords() override {
        log.push_back("purge");
        return Future<void>::ready({});
    }
    Future<void> purgeForUser(std::string memberId) override {
        std::erase_if(records, [&](const auto& kv) { return kv.first.rfind(memberId + "/", 0) == 0; });
        return Future<void>::ready({});
    }
    Future<bool> save(std::string, CaseDraft) override { return Future<bool>::ready(true); }
    Future<std::optional<CaseDraft>> load(std::string) override {
        return Future<std::optional<CaseDraft>>::ready(std::nullopt);
    }
    Future<void> clear(std::string) override { return Future<void>::ready({}); }
    std::size_t count(const std::string& prefix) const {
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

class FakeHost final : public CaseUploadHost {
public:
    std::vector<std::string> log;
    void replaceInCase(const std::string& caseId, const std::string& localId,
                       const std::optional<PhotoModel>& stored) override {
        log.push_back("replace " + caseId + " " + localId + " " + (stored ? stored->id : "none"));
    }
    Future<void> refreshCase(std::string caseId) override {
        log.push_back("refresh " + caseId);
        return Future<void>::ready({});
    }
    void invalidateFeeds(const std::vector<std::string>& spaceIds) override {
        std::string s;
        for (const auto& id : spaceIds) s += " " + id;
        log.push_back("invalidate" + s);
    }
    std::size_t count(const std::string& prefix) const {
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

class FakeNotices final : public CaseUploadNotices {
public:
    std::vector<std::pair<std::string, int>> shown;
    void announceFailures(const std::string& caseId, int failed) override { shown.emplace_back(caseId, failed); }
};

struct Settled {
    std::int64_t durationMs;
    int failed;
    int photos;
};

struct QueueHarness {
    platform::TestEventLoop loop;
    std::shared_ptr<FakeGallery> gallery = std::make_shared<FakeGallery>();
    std::shared_ptr<FakeDraftStore> store = std::make_shared<FakeDraftStore>();
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<FakeNotices> notices = std::make_shared<FakeNotices>();
    std::shared_ptr<std::vector<Settled>> settled = std::make_shared<std::vector<Settled>>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<CaseUploadBatches> published;
    platform::ProviderSubscription sub;

    explicit QueueHarness(std::string memberId = "member-1", std::vector<platform::ProviderOverride> extra = {},
                          bool fakeNotices = true) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(gallery));
        o.overrides.push_back(caseDraftStoreProvider.overrideWithValue(store));
        o.overrides.push_back(caseUploadHostProvider.overrideWithValue(host));
        if (fakeNotices) o.overrides.push_back(caseUploadNoticesProvider.overrideWithValue(notices));
        auto log = settled;
        o.overrides.push_back(caseUploadSettledReportProvider.overrideWithValue(
            [log](std::int64_t ms, int failed, int photos) { log->push_back({ms, failed, photos}); }));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(memberId));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        sub = platform::listen(*container, caseUploadQueueProvider,
                               [this](const CaseUploadBatches*, const CaseUploadBatches& next) { published.push_back(next); });
    }
    ~QueueHarness() {
        sub.close();
        container.reset();
        // A cancelled transfer ends, as the real repository's does: no upload
        // stays suspended past the test, holding the queue it belongs to.
        for (const auto& t : gallery->open()) {
            PhotoUploadOutcome cancelled;
            cancelled.cancelled = true;
            t->answer.setValue(cancelled);
        }
        loop.runUntilIdle();
    }
    std::shared_ptr<CaseUploadQueue> queue() { return platform::notifier(*container, caseUploadQueueProvider); }
    CaseUploadBatches state() { return platform::read(*container, caseUploadQueueProvider); }
    const CaseUploadBatch& batch(const std::string& caseId) {
        static CaseUploadBatch none;
        current = state();
        const CaseUploadBatch* b = current.find(caseId);
        return b ? *b : none;
    }
    CasePhotoUpload item(const std::string& caseId, std::size_t i) { return batch(caseId).items.at(i); }
    void idle() { loop.runUntilIdle(); }

    static PhotoModel photo(const std::string& id, int order, std::optional<std::string> caption = {}) {
        PhotoModel p;
        p.id = id;
        p.body = std::vector<std::uint8_t>{1, 2, 3};
        p.displayOrder = order;
        p.isPrimary = order == 0;
        p.caption = std::move(caption);
        p.procedureStage = "pre_op";
        p.cdtCode = "D2740";
        return p;
    }
    static std::vector<PhotoModel> photos(int n, const std::string& prefix = "p") {
        std::vector<PhotoModel> out;
        for (int i = 0; i < n; ++i) out.push_back(photo(prefix + std::to_string(i), i, "caption " + std::to_string(i)));
        return out;
    }
    static std::vector<PickedFile> files(int n, const std::string& dir = "/device/photos") {
        std::vector<PickedFile> out;
        for (int i = 0; i < n; ++i)
            out.push_back(PickedFile::onDisk(dir + "/IMG_" + std::to_string(i) + ".jpg", std::string("image/jpeg")));
        return out;
    }

private:
    CaseUploadBatches current;
};

}  // namespace case_upload_fakes
