// The case and article operations of the post controller on fake
// repositories: creation in one space or several with partial failures,
// the tooth label, the reads that add one case, edits, deletes in order,
// likes, the stored-photo swap, the article operations and the follower
// notices' limit.
#include "app/views/postable/postable_controller.h"

#include <cctype>
#include <functional>

#include "app/models/postable/postable_space.h"
#include "app/models/postable/text_post_model.h"
#include "app/views/feed/providers/feed_providers.h"

#include "app/providers/spaces/space_by_id.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "platform/state/providers.h"
#include "tests/app/models/photo/fifo_photo.h"
#include "tests/app/views/postable/harness.h"

namespace postable_fakes {
namespace {

std::vector<platform::ProviderOverride> signedInAs(std::vector<std::string> followers,
                                                   std::optional<std::string> uid = std::string("me")) {
    std::vector<platform::ProviderOverride> o;
    if (uid) {
        o.push_back(currentUIDAsyncProvider.overrideWithValue(*uid));
    } else {
        o.push_back(currentUIDAsyncProvider.overrideWith(
            [](platform::Ref) -> Future<std::string> { return platform::Promise<std::string>().future(); }));
    }
    o.push_back(currentUserDisplayNameProvider.overrideWithValue(std::string("Dana")));
    o.push_back(currentUserFollowerUIDsProvider.overrideWithValue(std::move(followers)));
    return o;
}

PickedFile jpegFile(const std::string& path) {
    return PickedFile::inMemory(path, std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}, std::string("image/jpeg"));
}

// Enriched already: the background enrichment leaves it alone.
PostablePtr enriched(const PostablePtr& c) {
    return std::make_shared<CaseModel>(static_cast<const CaseModel&>(*c).copyWith({.isCaseDetailsFetched = true}));
}

CaseModel pageCase(const std::string& id, std::optional<std::string> space = {}, std::vector<PhotoModel> photos = {},
                   std::string owner = "me") {
    CaseFields f;
    f.id = id;
    f.ownerId = owner;
    f.title = "Crown";
    f.description = "Notes";
    f.spaceId = std::move(space);
    f.published = true;
    f.createdAt = platform::DateTime::utc(2026, 1, 6, 9);
    f.photos = std::move(photos);
    return CaseModel(std::move(f));
}

struct OpsTest : ::testing::Test {
    std::unique_ptr<Harness> hp;
    platform::ProviderSubscription sub;
    platform::ProviderSubscription uidSub;
    platform::ProviderSubscription spacesSub;
    Harness& h() { return *hp; }

    void start(std::vector<std::string> followers = {"f1", "f2"}, std::optional<std::string> uid = std::string("me"),
               std::vector<PostablePtr> loaded = {}) {
        std::vector<platform::ProviderOverride> overrides = signedInAs(std::move(followers), std::move(uid));
        // The member's spaces, as the spaces page loaded them.
        overrides.push_back(spacesDataProvider.overrideWithValue(
            {SpaceModel{.id = "pub", .name = "Open", .isPrivate = false, .visibility = "public"},
             SpaceModel{.id = "priv", .name = "Club", .isPrivate = true, .visibility = "public"},
             SpaceModel{.id = "pub2", .name = "Other", .isPrivate = false, .visibility = "public"}}));
        hp = std::make_unique<Harness>(std::move(overrides));
        h().posts->pages[1] = Harness::page(1, std::move(loaded), false);
        sub = platform::listen(*h().container, postableControllerProvider, [](auto*, auto&) {});
        // Watched, as the signed-in shell does: the member's id is known.
        uidSub = platform::listen(*h().container, currentUIDAsyncProvider, [](auto*, auto&) {});
        spacesSub = platform::listen(*h().container, spacesDataProvider, [](auto*, auto&) {});
        h().drain();
    }
    void TearDown() override {
        sub = {};
        uidSub = {};
        spacesSub = {};
        hp.reset();
    }
    std::shared_ptr<PostableController> controller() {
        return platform::notifier(*h().container, postableControllerProvider);
    }
    PostableState state() {
        const auto v = platform::read(*h().container, postableControllerProvider);
        return v.valueOrNull() ? *v.valueOrNull() : PostableState{};
    }
    template <class T>
    T done(platform::Future<T> f) {
        h().drain();
        EXPECT_TRUE(f.isReady());
        if constexpr (std::is_void_v<T>) {
            f.get();
        } else {
            return f.get();
        }
    }
    std::vector<std::vector<std::string>> callIds(const std::string& what) {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : h().calls.of(what)) out.push_back(c.ids);
        return out;
    }
    // The receivers and references of the notices sent, in order.
    std::vector<std::pair<std::string, std::string>> notices() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& c : h().calls.of("createNotification")) out.emplace_back(c.ids[0], c.ids[1]);
        return out;
    }
    std::vector<std::string> order() {
        std::vector<std::string> out;
        for (const auto& c : h().calls.all) out.push_back(c.what);
        return out;
    }
    CaseCreateRequest request(const std::string& id, std::optional<std::string> space, int files,
                              bool attested = true) {
        CaseCreateRequest r;
        r.theCase = pageCase(id, std::move(space));
        if (attested) r.attestation = PhiAttestation::deidentified;
        for (int i = 0; i < files; ++i) r.files.push_back(jpegFile("/picked/shot" + std::to_string(i) + ".jpg"));
        return r;
    }
    std::optional<CaseModel> loadedCase(const std::string& id) {
        for (const auto& p : state().postables)
            if (p->id() == id && p->postKind() == PostKind::cases) return static_cast<const CaseModel&>(*p);
        return std::nullopt;
    }
};

// ---------------------------------------------------------------------------
// One case

TEST_F(OpsTest, CreateCaseAttestsOnlyWithPhotosAndQueuesTheLocalPhotos) {
    struct Row {
        const char* name;
        int files;
        bool attested;
        bool refused;
        bool created;
        bool attestationFailed;
    };
    for (const Row& r : {Row{"no photos", 0, false, false, true, false}, Row{"photos, attested", 2, true, false, true, false},
                         Row{"photos without attestation", 2, false, false, false, true},
                         Row{"attestation not recorded", 1, true, true, false, true}}) {
        SCOPED_TRACE(r.name);
        start();
        h().attestations->refuse = r.refused;
        CaseCreateRequest req = request("c1", std::nullopt, r.files, r.attested);
        req.primaryFileIndex = 1;
        done(controller()->createCase(req));
        const PostableState s = state();
        EXPECT_EQ(s.updateStatus, r.created ? StateStatus::success : StateStatus::error);
        EXPECT_EQ(s.attestationFailed, r.attestationFailed);
        EXPECT_EQ(h().calls.of("createCase").size(), r.created ? 1u : 0u);
        EXPECT_EQ(h().calls.of("recordAttestation").size(), r.files > 0 && r.attested ? 1u : 0u);
        EXPECT_TRUE(h().calls.of("submitImageLabels").empty());
        if (r.created) {
            ASSERT_FALSE(s.postables.empty());
            EXPECT_EQ(s.postables.front()->id(), "c1");
            EXPECT_EQ(notices(), (std::vector<std::pair<std::string, std::string>>{{"f1", "c1"}, {"f2", "c1"}}));
        }
        if (r.created && r.files > 0) {
            ASSERT_EQ(h().queue->batches.size(), 1u);
            const auto& photos = h().queue->batches[0].photos;
            ASSERT_EQ(photos.size(), 2u);
            EXPECT_EQ(photos[0].name, std::optional<std::string>("photo_1.jpg"));
            EXPECT_FALSE(photos[0].isPrimary);
            EXPECT_TRUE(photos[1].isPrimary);
            EXPECT_EQ(photos[1].parentId, std::optional<std::string>("c1"));
            EXPECT_EQ(h().queue->batches[0].localFiles, 2u);
            EXPECT_EQ(loadedCase("c1")->photos().size(), 2u);
        } else {
            EXPECT_TRUE(h().queue->batches.empty());
        }
        TearDown();
    }
}

TEST_F(OpsTest, PhotoFilesAreReadOffTheWindowThread) {
    const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xD9};
    struct Row {
        const char* name;
        std::function<Future<void>(PostableController&, const PickedFile&)> run;
        const char* created;
    };
    const std::vector<Row> rows = {
        {"a case", [this](PostableController& c, const PickedFile& f) {
             CaseCreateRequest req = request("c1", std::nullopt, 0);
             req.files.push_back(f);
             return c.createCase(req);
         }, "createCase"},
        {"an article", [](PostableController& c, const PickedFile& f) {
             ArticleFields a;
             a.id = "a1";
             a.ownerId = "me";
             a.title = "Notes";
             return c.createArticle(ArticleModel(std::move(a)), {f});
         }, "createArticle"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        start();
        photo_testing::FifoPhoto photo(jpeg);
        ASSERT_TRUE(photo.made());
        auto running = r.run(*controller(), PickedFile::onDisk(photo.path(), std::string("image/jpeg")));
        // Read here, the call would have waited for the writer.
        EXPECT_FALSE(photo.writerWent());
        photo.release();
        done(running);
        EXPECT_EQ(h().calls.of(r.created).size(), 1u);
        // The bytes that came through the pipe went with the photo.
        const PhotoModel* sent = !h().queue->batches.empty()  ? &h().queue->batches[0].photos.at(0)
                                 : !h().gallery->uploaded.empty() ? &h().gallery->uploaded[0]
                                                                 : nullptr;
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->body, std::optional<std::vector<std::uint8_t>>(jpeg));
        TearDown();
    }
}

TEST_F(OpsTest, ACreatedCaseStaysCreatedWhenATreatmentFailsTwice) {
    start();
    CaseCreateRequest req = request("c1", std::string("pub"), 1);
    CaseFields f = req.theCase.fields();
    f.caseTreatments = {CaseTreatmentModel{.treatmentId = "t-once"}, CaseTreatmentModel{.treatmentId = "t-twice"},
                        CaseTreatmentModel{.treatmentId = "t-ok"}};
    req.theCase = CaseModel(f);
    h().treatments->failures = {{"t-once", 1}, {"t-twice", 2}};
    done(controller()->createCase(req));
    // Each failing treatment is tried again once, with the case's id.
    std::map<std::string, int> tries;
    for (const auto& c : callIds("createCaseTreatment")) {
        ++tries[c[0]];
        EXPECT_EQ(c[1], "c1");
    }
    EXPECT_EQ(tries, (std::map<std::string, int>{{"t-ok", 1}, {"t-once", 2}, {"t-twice", 2}}));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    EXPECT_EQ(h().queue->batches.size(), 1u);
    EXPECT_EQ(notices().size(), 2u);
    EXPECT_EQ(state().postables.front()->id(), "c1");
}

TEST_F(OpsTest, ARefusedCaseSetsTheRefusalAndQueuesNothing) {
    start();
    h().posts->writeFails["c1"] = std::make_exception_ptr(PhiRefusal("title", "Remove the name.", {"name"}));
    done(controller()->createCase(request("c1", std::nullopt, 1)));
    ASSERT_TRUE(state().phiRefusal);
    EXPECT_EQ(state().phiRefusal->field, "title");
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_TRUE(state().postables.empty());
    EXPECT_TRUE(h().queue->batches.empty());
    EXPECT_TRUE(notices().empty());
}

TEST_F(OpsTest, TheCoverOfASingleSpaceCaseGetsOneToothLabel) {
    struct Row {
        std::optional<std::string> tooth;
        std::optional<std::string> code;
        std::optional<int> labelled;
        bool withCode;
    };
    for (const Row& r : {Row{std::string(" 7 "), std::string("D2740"), 7, true}, Row{std::string("33"), std::string("D2740"), {}, false},
                         Row{std::string("0"), {}, {}, false}, Row{std::string("seven"), {}, {}, false},
                         Row{std::string("12"), std::string(""), 12, false}}) {
        SCOPED_TRACE(r.tooth.value_or("none"));
        start();
        CaseCreateRequest req = request("c1", std::string("pub"), 2);
        req.toothNumber = r.tooth;
        req.cdtCode = r.code;
        done(controller()->createCase(req));
        ASSERT_EQ(h().queue->batches.size(), 1u);
        auto& batch = h().queue->batches[0];
        EXPECT_EQ(batch.spaceIds, std::vector<std::string>{"pub"});
        PhotoModel other = batch.photos[1];
        other.id = "stored-other";
        batch.onUploaded(other, false);
        PhotoModel cover = batch.photos[0];
        cover.id = "stored-cover";
        batch.onUploaded(cover, true);
        h().drain();
        if (!r.labelled) {
            EXPECT_TRUE(h().ai->labels.empty());
        } else {
            ASSERT_EQ(h().ai->labels.size(), 1u);
            EXPECT_EQ(h().ai->labels[0].first, "stored-cover");
            const auto& label = h().ai->labels[0].second;
            EXPECT_EQ(label["toothNumber"], *r.labelled);
            EXPECT_EQ(label.contains("cdtCode"), r.withCode);
            EXPECT_EQ(label.dump().find("\"labelType\":\"tooth_involvement\""), 1u);
            EXPECT_EQ(label["source"], "clinician");
        }
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// Several spaces

TEST_F(OpsTest, SpacesABAGiveTwoCasesAttestedFirstAndNoticesOnlyForPublicSpaces) {
    start();
    CaseCreateRequest req = request("c1", std::nullopt, 1);
    auto result = done(controller()->createCaseMultiSpace(req, {"pub", "priv", "pub"}));
    const auto created = callIds("createCase");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0], (std::vector<std::string>{"c1", "pub"}));
    EXPECT_EQ(created[1][1], "priv");
    const std::string second = created[1][0];
    EXPECT_NE(second, "c1");
    // Both attestations before the first case.
    const auto all = order();
    const auto firstCreate = std::find(all.begin(), all.end(), "createCase") - all.begin();
    const auto lastAttest = std::find(all.rbegin(), all.rend(), "recordAttestation").base() - all.begin() - 1;
    EXPECT_LT(lastAttest, firstCreate);
    EXPECT_EQ(callIds("recordAttestation").size(), 2u);

    EXPECT_EQ(result.successCount, 2);
    EXPECT_EQ(result.results, (std::vector<SpacePostResult>{{"pub", "c1", true}, {"priv", second, true}}));
    EXPECT_EQ(state().createdCaseId, std::optional<std::string>("c1"));
    EXPECT_TRUE(state().failedSpaceIds.empty());
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{second, "c1"}));
    EXPECT_EQ(notices(), (std::vector<std::pair<std::string, std::string>>{{"f1", "c1"}, {"f2", "c1"}}));
    ASSERT_EQ(h().queue->batches.size(), 2u);
    EXPECT_EQ(h().queue->batches[1].spaceIds, std::vector<std::string>{"priv"});
    EXPECT_EQ(h().queue->batches[1].photos[0].parentId, std::optional<std::string>(second));
    EXPECT_NE(h().queue->batches[0].photos[0].id, h().queue->batches[1].photos[0].id);
    // No tooth labels for multi-space cases.
    h().queue->batches[0].onUploaded(h().queue->batches[0].photos[0], true);
    h().drain();
    EXPECT_TRUE(h().ai->labels.empty());
}

TEST_F(OpsTest, MultiSpaceOutcomes) {
    const auto refusal = std::make_exception_ptr(PhiRefusal("description", "Remove it.", {}));
    struct Row {
        const char* name;
        std::map<int, std::exception_ptr> failing;  // the n-th case request
        std::vector<bool> success;
        StateStatus status;
        std::vector<std::string> failedSpaces;
        bool phi;
        std::size_t queued;
    };
    const Row rows[] = {
        {"second fails", {{2, serverError()}}, {true, false, true}, StateStatus::success, {"priv"}, false, 2},
        {"refusal in the third keeps the first two", {{3, refusal}}, {true, true, false}, StateStatus::success, {"pub2"}, true, 2},
        {"every space fails", {{1, serverError()}, {2, serverError()}, {3, serverError()}}, {false, false, false},
         StateStatus::error, {}, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        start();
        h().posts->failNthCase = r.failing;
        auto out = done(controller()->createCaseMultiSpace(request("c1", std::nullopt, 1), {"pub", "priv", "pub2"}));
        std::vector<bool> success;
        for (const auto& x : out.results) success.push_back(x.success);
        EXPECT_EQ(success, r.success);
        EXPECT_EQ(out.successCount, static_cast<int>(std::count(r.success.begin(), r.success.end(), true)));
        EXPECT_EQ(state().updateStatus, r.status);
        EXPECT_EQ(state().failedSpaceIds, r.failedSpaces);
        EXPECT_EQ(state().phiRefusal.has_value(), r.phi);
        EXPECT_EQ(h().queue->batches.size(), r.queued);
        if (r.status == StateStatus::success) {
            EXPECT_EQ(state().createdCaseId, std::optional<std::string>("c1"));
            EXPECT_FALSE(notices().empty());
        } else {
            EXPECT_FALSE(state().createdCaseId);
            EXPECT_TRUE(notices().empty());
        }
        TearDown();
    }
}

TEST_F(OpsTest, ARefusalOfTheFirstSpaceFailsEverySpaceAsGiven) {
    start();
    h().posts->writeFails["c1"] = std::make_exception_ptr(PhiRefusal("title", "Remove it.", {}));
    auto out = done(controller()->createCaseMultiSpace(request("c1", std::nullopt, 1), {"pub", "priv", "pub"}));
    EXPECT_EQ(out.results.size(), 3u);
    EXPECT_EQ(out.successCount, 0);
    EXPECT_TRUE(state().phiRefusal);
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_EQ(callIds("createCase").size(), 1u);
    EXPECT_TRUE(h().queue->batches.empty());
}

// ---------------------------------------------------------------------------
// Reads

TEST_F(OpsTest, ConcurrentReadsAddACaseOnce) {
    start({}, std::string("me"), {aText("t1")});
    h().posts->byId["c9"] = aCase("c9");
    h().posts->byId["a9"] = anArticle("a9");
    h().posts->readLatency = std::chrono::milliseconds(20);
    auto first = controller()->fetchCaseById("c9");
    auto second = controller()->fetchCaseById("c9");
    auto third = controller()->loadCaseById("c9");
    h().drain();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(third.get(), std::nullopt);
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "c9"}));
    EXPECT_TRUE(loadedCase("c9")->isDetailsFetched());
    // Already loaded: no request at all.
    const auto asked = h().calls.of("getPostableById").size();
    EXPECT_FALSE(done(controller()->fetchCaseById("c9")));
    EXPECT_EQ(h().calls.of("getPostableById").size(), asked);
    EXPECT_EQ(done(controller()->loadCaseById("a9")), std::optional<PostableFetchFailure>(PostableFetchFailure::notFound));
}

TEST_F(OpsTest, RefreshCaseReplacesInPlaceOrAppends) {
    start({}, std::string("me"), {aText("t1", 12), aCase("c1", 11), aText("t2", 10)});
    auto fresh = std::make_shared<CaseModel>(static_cast<const CaseModel&>(*aCase("c1")).copyWith({.title = "New"}));
    h().posts->byId["c1"] = fresh;
    h().posts->byId["c2"] = aCase("c2");
    EXPECT_EQ(done(controller()->refreshCaseById("c1")), std::nullopt);
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "c1", "t2"}));
    EXPECT_EQ(loadedCase("c1")->title(), "New");
    EXPECT_EQ(done(controller()->refreshCaseById("c2")), std::nullopt);
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "c1", "t2", "c2"}));
    EXPECT_EQ(done(controller()->refreshCaseById("gone")), std::optional<PostableFetchFailure>(PostableFetchFailure::notFound));
    controller()->evictCase("c1");
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "t2", "c2"}));
}

// ---------------------------------------------------------------------------
// Edits

PhotoModel storedPhoto(const std::string& id, bool cover) { return PhotoModel{.id = id, .isPrimary = cover}; }

TEST_F(OpsTest, EditCoverRules) {
    struct Row {
        const char* name;
        std::vector<PhotoModel> current;
        std::vector<std::string> removed;
        std::vector<bool> newCovers;
        std::vector<std::string> marked;
    };
    for (const Row& r : {Row{"no cover, two new", {storedPhoto("p1", false)}, {}, {true, false}, {}},
                         Row{"with a cover, two new", {storedPhoto("p1", true)}, {}, {false, false}, {}},
                         Row{"cover removed among three",
                             {storedPhoto("p1", true), storedPhoto("p2", false), storedPhoto("p3", false)},
                             {"p1"},
                             {false, false},
                             {"p2"}}}) {
        SCOPED_TRACE(r.name);
        start();
        CaseEditRequest req;
        req.theCase = pageCase("c1", std::string("pub"), r.current);
        req.attestation = PhiAttestation::deidentified;
        req.files = {jpegFile("/picked/a.jpg"), jpegFile("/picked/b.jpg")};
        for (const auto& id : r.removed) req.removedPhotos.push_back(storedPhoto(id, id == "p1"));
        h().gallery->photos["c1"] = {storedPhoto("server", true)};
        done(controller()->editCase(req));
        ASSERT_EQ(h().gallery->uploaded.size(), 2u);
        std::vector<bool> covers;
        for (const auto& p : h().gallery->uploaded) covers.push_back(p.isPrimary);
        EXPECT_EQ(covers, r.newCovers);
        EXPECT_EQ(h().gallery->uploaded[0].displayOrder, static_cast<std::int64_t>(r.current.size()));
        EXPECT_EQ(h().gallery->uploaded[1].name, std::optional<std::string>("photo_2.jpg"));
        std::vector<std::string> marked;
        for (const auto& c : callIds("markPhotoAsPrimary")) marked.push_back(c[0]);
        EXPECT_EQ(marked, r.marked);
        EXPECT_EQ(state().updateStatus, StateStatus::success);
        ASSERT_EQ(h().posts->updatedCases.size(), 1u);
        EXPECT_EQ(h().posts->updatedCases[0].photos().size(), r.current.size() - r.removed.size() + 2);
        TearDown();
    }
}

TEST_F(OpsTest, EditAwaitsRemovedPhotoDeletionsAndClearsNoticesOfAnUnpublishedCase) {
    start({}, std::string("me"), {aCase("c1")});
    CaseEditRequest req;
    CaseFields f = pageCase("c1", std::string("pub"), {storedPhoto("p1", true), storedPhoto("p2", false)}).fields();
    f.published = false;
    req.theCase = CaseModel(f);
    req.removedPhotos = {storedPhoto("p2", false)};
    h().gallery->photos["c1"] = {storedPhoto("p1", true)};
    done(controller()->editCase(req));
    const auto all = order();
    auto at = [&](const char* what) { return std::find(all.begin(), all.end(), what) - all.begin(); };
    EXPECT_LT(at("updateCase"), at("deletePhoto"));
    EXPECT_LT(at("deletePhoto"), at("photosOf"));
    EXPECT_EQ(callIds("deleteNotificationsByReferenceId"), (std::vector<std::vector<std::string>>{{"c1"}}));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    EXPECT_EQ(loadedCase("c1")->photos().size(), 1u);
}

TEST_F(OpsTest, AFailedPhotoDeletionEndsTheEditWithAnErrorTheCaseSaved) {
    start({}, std::string("me"), {aCase("c1")});
    CaseEditRequest req;
    req.theCase = pageCase("c1", std::string("pub"), {storedPhoto("p1", true), storedPhoto("p2", false)})
                      .copyWith({.title = "Edited"});
    req.removedPhotos = {storedPhoto("p2", false)};
    h().gallery->deleteFails = {"p2"};
    done(controller()->editCase(req));
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_EQ(loadedCase("c1")->title(), "Edited");
    EXPECT_TRUE(h().calls.of("photosOf").empty());
    EXPECT_TRUE(h().calls.of("deleteNotificationsByReferenceId").empty());
}

// ---------------------------------------------------------------------------
// Deletes

TEST_F(OpsTest, DeleteCaseDeletesTheCaseFirstThenWhatHangsOffIt) {
    start({}, std::string("me"), {aText("t1", 12), aCase("c1", 11), aText("t2", 10)});
    done(controller()->deleteCase("c1"));
    const auto all = order();
    auto at = [&](const char* what) { return std::find(all.begin(), all.end(), what) - all.begin(); };
    for (const char* later : {"deleteCaseTreatments", "deletePhotosByParent", "deleteFollowsByFollowingId"}) {
        EXPECT_LT(at("deleteCase"), at(later)) << later;
        EXPECT_LT(at(later), at("deleteNotificationsByReferenceId")) << later;
    }
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
}

TEST_F(OpsTest, ARefusedCaseDeleteRestoresItAtItsPlace) {
    start({}, std::string("me"), {aText("t1", 12), aCase("c1", 11), aText("t2", 10)});
    h().posts->writeFails["c1"] = serverError("403");
    done(controller()->deleteCase("c1"));
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "c1", "t2"}));
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    for (const char* never : {"deleteCaseTreatments", "deletePhotosByParent", "deleteFollowsByFollowingId",
                              "deleteNotificationsByReferenceId"}) {
        EXPECT_TRUE(h().calls.of(never).empty()) << never;
    }
}

// ---------------------------------------------------------------------------
// Likes

TEST_F(OpsTest, LikesAndUnlikesByOwnership) {
    const FollowModel mine{"l1", "me", "c1", FollowKind::post};
    struct Row {
        const char* name;
        std::string owner;
        bool likedBefore;
        bool refused;
        std::size_t likesAfter;
        std::vector<std::string> calls;
    };
    for (const Row& r : {Row{"like of another's case", "grace", false, false, 1, {"createFollow", "createNotification"}},
                         Row{"like of one's own case", "me", false, false, 1, {"createFollow"}},
                         Row{"unlike of another's case", "grace", true, false, 0, {"deleteFollow", "deleteNotification"}},
                         Row{"refused like", "grace", false, true, 0, {"createFollow"}},
                         Row{"refused unlike", "grace", true, true, 1, {"deleteFollow"}}}) {
        SCOPED_TRACE(r.name);
        CaseModel c = pageCase("c1", std::nullopt, {}, r.owner);
        if (r.likedBefore) c = c.copyWith({.likes = std::vector<FollowModel>{mine}});
        start({}, std::string("me"), {enriched(std::make_shared<CaseModel>(c)), aText("t1")});
        h().follows->refuseFollows = r.refused;
        done(controller()->toggleFavoriteCase("c1"));
        std::vector<std::string> seen;
        for (const auto& call : h().calls.all) {
            if (call.what.find("Follow") != std::string::npos || call.what.find("Notification") != std::string::npos)
                seen.push_back(call.what);
        }
        EXPECT_EQ(seen, r.calls);
        EXPECT_EQ(loadedCase("c1")->likes().size(), r.likesAfter);
        if (r.calls.size() == 2 && r.calls[1] == "createNotification") {
            EXPECT_EQ(callIds("createNotification")[0][0], "grace");
            EXPECT_EQ(callIds("createNotification")[0][2], "caseLike");
        }
        TearDown();
    }
}

TEST_F(OpsTest, LikingAPostNobodyHasFailsAndKeepsTheList) {
    start({}, std::string("me"), {aText("t1")});
    done(controller()->toggleFavoriteArticle("nowhere"));
    EXPECT_EQ(idsOf(state().postables), std::vector<std::string>{"t1"});
    EXPECT_TRUE(h().calls.of("createFollow").empty());
    // The displayed post stands in for one not loaded.
    auto shown = std::static_pointer_cast<const ArticleModel>(anArticle("a1"));
    done(controller()->toggleFavoriteArticle("a1", shown));
    EXPECT_EQ(callIds("createFollow"), (std::vector<std::vector<std::string>>{{"me", "a1"}}));
    EXPECT_EQ(callIds("createNotification")[0][2], "articleLike");
}

TEST_F(OpsTest, ReplaceCasePhotoSwapsOrDrops) {
    const PhotoModel local{.id = "local-1"};
    start({}, std::string("me"), {enriched(aCase("c1", 10, {local, PhotoModel{.id = "local-2"}}))});
    controller()->replaceCasePhoto("c1", PhotoModel{.id = "stored-1"}, "local-1");
    ASSERT_EQ(loadedCase("c1")->photos().size(), 2u);
    EXPECT_EQ(loadedCase("c1")->photos()[0].id, "stored-1");
    controller()->replaceCasePhoto("c1", std::nullopt, "local-2");
    ASSERT_EQ(loadedCase("c1")->photos().size(), 1u);
    EXPECT_EQ(loadedCase("c1")->photos()[0].id, "stored-1");
    const PostableState before = state();
    controller()->replaceCasePhoto("other", PhotoModel{.id = "x"}, "local-1");
    EXPECT_EQ(state(), before);
}

TEST_F(OpsTest, AReorderedPhotoListReplacesTheLoadedCasesAndArticlesPhotos) {
    ArticleFields f;
    f.id = "a1";
    f.ownerId = "me";
    f.title = "Shade";
    f.images = {PhotoModel{.id = "x"}, PhotoModel{.id = "y"}};
    start({}, std::string("me"),
          {enriched(aCase("c1", 10, {PhotoModel{.id = "p1"}, PhotoModel{.id = "p2"}})),
           std::make_shared<ArticleModel>(ArticleModel(std::move(f))), aText("t1")});
    controller()->applyReorderedPhotos("c1", {PhotoModel{.id = "p2"}, PhotoModel{.id = "p1"}});
    ASSERT_EQ(loadedCase("c1")->photos().size(), 2u);
    EXPECT_EQ(loadedCase("c1")->photos()[0].id, "p2");
    controller()->applyReorderedPhotos("a1", {PhotoModel{.id = "y"}, PhotoModel{.id = "x"}});
    for (const auto& p : state().postables)
        if (p->id() == "a1") EXPECT_EQ(static_cast<const ArticleModel&>(*p).images()[0].id, "y");
    const PostableState before = state();
    controller()->applyReorderedPhotos("unknown", {PhotoModel{.id = "z"}});
    controller()->applyReorderedPhotos("t1", {PhotoModel{.id = "z"}});
    EXPECT_EQ(state(), before) << "nothing loaded with that id, or not a case or article: nothing published";
}

// ---------------------------------------------------------------------------
// Articles

ArticleModel articleWith(const std::string& id, std::vector<PhotoModel> images, std::optional<std::string> space = {}) {
    ArticleFields f;
    f.id = id;
    f.ownerId = "me";
    f.title = "Shade";
    f.spaceId = std::move(space);
    f.images = std::move(images);
    return ArticleModel(std::move(f));
}

TEST_F(OpsTest, CreateArticleNamesOrdersAndCountsFailedUploads) {
    start({"f1"}, std::string("me"), {aText("t1")});
    h().gallery->uploadFails = {"photo_2.png"};
    std::vector<PickedFile> files{jpegFile("/p/a.jpg"),
                                  PickedFile::inMemory("/p/b.png", {0x89, 0x50}, std::string("image/png")),
                                  jpegFile("/p/c.jpg")};
    done(controller()->createArticle(articleWith("a1", {}), files));
    ASSERT_EQ(h().gallery->uploaded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& p = h().gallery->uploaded[i];
        EXPECT_EQ(p.displayOrder, static_cast<std::int64_t>(i));
        EXPECT_EQ(p.isPrimary, i == 0);
        EXPECT_EQ(p.parentId, std::optional<std::string>("a1"));
    }
    EXPECT_EQ(h().gallery->uploaded[1].name, std::optional<std::string>("photo_2.png"));
    EXPECT_EQ(state().failedPhotoUploads, 1);
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    ASSERT_EQ(idsOf(state().postables), (std::vector<std::string>{"a1", "t1"}));
    const auto& images = static_cast<const ArticleModel&>(*state().postables[0]).images();
    EXPECT_EQ(images[0].id.rfind("stored-", 0), 0u);
    EXPECT_TRUE(images[1].body);
    EXPECT_EQ(notices(), (std::vector<std::pair<std::string, std::string>>{{"f1", "a1"}}));
}

TEST_F(OpsTest, CreateArticleWithTheMemberUnknownNotifiesNobody) {
    start({"f1"}, std::nullopt);
    done(controller()->createArticle(articleWith("a1", {}), {}));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    EXPECT_TRUE(notices().empty());
}

TEST_F(OpsTest, UpdateArticleCoverRulesAndAKeptUpdateWhenADeletionFails) {
    struct Row {
        const char* name;
        bool hasCover;
        bool deletionFails;
    };
    for (const Row& r : {Row{"with a cover", true, false}, Row{"without a cover", false, false},
                         Row{"deletion fails", true, true}}) {
        SCOPED_TRACE(r.name);
        const auto current = articleWith("a1", {storedPhoto("i1", r.hasCover), storedPhoto("i2", false)});
        start({}, std::string("me"), {std::make_shared<ArticleModel>(current)});
        if (r.deletionFails) h().gallery->deleteFails = {"i2"};
        done(controller()->updateArticle(current.copyWith({.title = "New"}), {jpegFile("/p/n.jpg"), jpegFile("/p/m.jpg")},
                                         {storedPhoto("i2", false)}));
        ASSERT_EQ(h().gallery->uploaded.size(), 2u);
        EXPECT_EQ(h().gallery->uploaded[0].isPrimary, !r.hasCover);
        EXPECT_FALSE(h().gallery->uploaded[1].isPrimary);
        EXPECT_EQ(h().gallery->uploaded[0].displayOrder, 2);
        EXPECT_EQ(state().updateStatus, r.deletionFails ? StateStatus::error : StateStatus::success);
        // The server holds the new article either way: it shows, with the
        // stored photos.
        const auto& shown = static_cast<const ArticleModel&>(*state().postables[0]);
        EXPECT_EQ(shown.title(), "New");
        ASSERT_EQ(shown.images().size(), 3u);
        EXPECT_EQ(shown.images()[1].id.rfind("stored-", 0), 0u);
        TearDown();
    }
}

TEST_F(OpsTest, DeleteArticleAnswersWhetherTheServerDeletedIt) {
    start({}, std::string("me"), {aText("t1", 12), anArticle("a1", 11), aText("t2", 10)});
    h().posts->writeFails["a1"] = serverError("403");
    EXPECT_FALSE(done(controller()->deleteArticle("a1")));
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "a1", "t2"}));
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_TRUE(h().calls.of("deleteNotificationsByReferenceId").empty());
    h().posts->writeFails.clear();
    EXPECT_TRUE(done(controller()->deleteArticle("a1")));
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(callIds("deleteNotificationsByReferenceId"), (std::vector<std::vector<std::string>>{{"a1"}}));
    EXPECT_TRUE(done(controller()->deleteArticle("not-loaded")));
    EXPECT_EQ(callIds("deleteArticle").back(), std::vector<std::string>{"not-loaded"});
}

// ---------------------------------------------------------------------------
// Follower notices

TEST_F(OpsTest, FollowerNoticesRunFourAtATimeInOrderWithoutHoldingTheCreate) {
    std::vector<std::string> followers;
    for (int i = 1; i <= 10; ++i) followers.push_back("f" + std::to_string(i));
    start(followers);
    h().notifications->hold = true;
    auto create = controller()->createCase(request("c1", std::nullopt, 0));
    h().drain();
    EXPECT_TRUE(create.isReady());
    auto receivers = [&] {
        std::vector<std::string> out;
        for (const auto& n : notices()) out.push_back(n.first);
        return out;
    };
    EXPECT_EQ(receivers(), (std::vector<std::string>{"f1", "f2", "f3", "f4"}));
    h().notifications->held[1].setError(serverError());
    h().drain();
    EXPECT_EQ(receivers().size(), 5u);
    EXPECT_EQ(receivers().back(), "f5");
    for (std::size_t i = 0; i < 20 && h().notifications->held.size() > i; ++i) {
        if (i != 1) h().notifications->held[i].setValue(NotificationModel{});
        h().drain();
    }
    EXPECT_EQ(receivers(), followers);
}

// ---------------------------------------------------------------------------
// Text posts and shares

bool isUuidV4(const std::string& id) {
    if (id.size() != 36 || id[14] != '4') return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (id[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return std::string("89ab").find(static_cast<char>(std::tolower(id[19]))) != std::string::npos;
}

const TextPostModel* loadedText(const PostableState& s, std::size_t index) {
    if (index >= s.postables.size()) return nullptr;
    return dynamic_cast<const TextPostModel*>(s.postables[index].get());
}

struct TextPostTest : OpsTest {
    platform::ProviderSubscription spaceSub;
    // The space "pub" on screen: its first page is read once, and again
    // after each invalidation.
    void watchSpace() {
        spaceSub = platform::listen(*h().container, spacePostablesProvider(std::string("pub")), [](auto*, auto&) {});
        h().drain();
    }
    std::size_t spaceReads() { return h().calls.of("getSpacePostables").size(); }
    void TearDown() override {
        spaceSub = {};
        OpsTest::TearDown();
    }
};

TEST_F(TextPostTest, ShownAsSendingFirstThenAsStoredAndOnlyThenItsSpaceIsRefreshed) {
    start({"f1", "f2"}, std::string("me"), {enriched(aCase("c1"))});
    watchSpace();
    ASSERT_EQ(spaceReads(), 1u);
    h().posts->holdTexts = true;
    auto sending = controller()->createTextPost("Anyone tried the new bur?", std::string("pub"));
    h().drain();

    const TextPostModel* shown = loadedText(state(), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->fields().status, "sending");
    EXPECT_TRUE(isUuidV4(shown->id())) << shown->id();
    EXPECT_EQ(shown->ownerId(), "me");
    EXPECT_TRUE(shown->createdAt().isUtc());
    EXPECT_EQ(idsOf(state().postables).back(), "c1");
    const auto sent = callIds("createTextPost");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<std::string>{shown->id(), "Anyone tried the new bur?", "active", "pub"}))
        << "the copy sent is active, the sending status stays on the device";
    EXPECT_EQ(spaceReads(), 1u) << "nothing is invalidated before the server stored it";
    EXPECT_TRUE(notices().empty());

    const std::string id = shown->id();
    h().posts->heldTexts.front().setValue();
    done(std::move(sending));
    shown = loadedText(state(), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->id(), id);
    EXPECT_EQ(shown->fields().status, "active");
    EXPECT_EQ(state().postables.size(), 2u);
    EXPECT_EQ(spaceReads(), 2u);
    EXPECT_EQ(notices(), (std::vector<std::pair<std::string, std::string>>{{"f1", id}, {"f2", id}}));
}

TEST_F(TextPostTest, ARefusedTextPostLeavesNoTraceAndTheSpaceUntouched) {
    start({"f1"}, std::string("me"), {enriched(aCase("c1"))});
    watchSpace();
    h().posts->writeFails["*"] = serverError("refused");
    auto sending = controller()->createTextPost("hello", std::string("pub"));
    h().drain();
    ASSERT_TRUE(sending.isReady());
    ASSERT_TRUE(sending.hasError());
    try {
        sending.get();
        FAIL() << "the cause is raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "refused");
    }
    EXPECT_EQ(idsOf(state().postables), std::vector<std::string>{"c1"});
    EXPECT_EQ(spaceReads(), 1u);
    EXPECT_TRUE(notices().empty());
}

TEST_F(TextPostTest, WhileTheFirstPageLoadsTheTextIsStillSentAndItsSpaceRefreshed) {
    hp = std::make_unique<Harness>(signedInAs({}));
    uidSub = platform::listen(*h().container, currentUIDAsyncProvider, [](auto*, auto&) {});
    // The first page is held: the controller holds no loaded posts.
    h().posts->hold = true;
    sub = platform::listen(*h().container, postableControllerProvider, [](auto*, auto&) {});
    watchSpace();
    h().drain();
    const std::size_t before = spaceReads();
    auto sending = controller()->createTextPost("sent anyway", std::string("pub"));
    done(std::move(sending));
    ASSERT_EQ(callIds("createTextPost").size(), 1u);
    EXPECT_EQ(callIds("createTextPost")[0][1], "sent anyway");
    EXPECT_EQ(spaceReads(), before + 1);
    // The first page arrives after it: the stored text stays at the top.
    h().posts->held.front().setValue(Harness::page(1, {enriched(aCase("c1"))}, false));
    h().drain();
    ASSERT_EQ(state().postables.size(), 2u);
    EXPECT_EQ(state().postables[0]->postKind(), PostKind::text);
    EXPECT_EQ(state().postables[1]->id(), "c1");
}

TEST_F(TextPostTest, WithoutTheMembersIdNothingIsSent) {
    start({}, std::nullopt);
    auto sending = controller()->createTextPost("hello", std::nullopt);
    h().drain();
    ASSERT_TRUE(sending.hasError());
    try {
        sending.get();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "User ID not available");
    }
    EXPECT_TRUE(callIds("createTextPost").empty());
}

TEST_F(TextPostTest, SharingAPostIntoASpaceSendsItsReferenceText) {
    start();
    done(controller()->sharePostToSpace(PostKind::articles, "a1", "s1"));
    ASSERT_EQ(callIds("createTextPost").size(), 1u);
    EXPECT_EQ(callIds("createTextPost")[0][1], "REF:articles:a1");
    EXPECT_EQ(callIds("createTextPost")[0][3], "s1");
    const TextPostModel* shown = loadedText(state(), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->referencedPostId(), std::optional<std::string>("a1"));
    EXPECT_EQ(shown->referencedKind(), std::optional<PostKind>(PostKind::articles));
}

TEST(TextPostReferenceTest, OnlyAWholeThreePartReferenceRefersToAPost) {
    struct Row {
        std::string text;
        std::optional<PostReference> expected;
    };
    const std::vector<Row> rows = {
        {"REF:articles:a1", PostReference{PostKind::articles, "a1"}},
        {"REF:cases:c9", PostReference{PostKind::cases, "c9"}},
        {"REF:nonsense:x1", PostReference{std::nullopt, "x1"}},
        {"REF:articles:a1:extra", std::nullopt},
        {"REF:articles", std::nullopt},
        {"ref:articles:a1", std::nullopt},
        {"See REF:articles:a1", std::nullopt},
        {"plain words", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TextPostModel::parseReference(row.text), row.expected) << row.text;
        TextPostFields f;
        f.id = "t";
        f.content = row.text;
        const TextPostModel post(std::move(f));
        EXPECT_EQ(post.referencedPostId().has_value(), row.expected.has_value()) << row.text;
    }
    EXPECT_EQ(TextPostModel::referenceText(PostKind::articles, "a1"), "REF:articles:a1");
}

TEST(PostableSpaceTest, TheNameTakesNoPartInEqualityOrHash) {
    const PostableSpace a{.spaceId = "s1", .spaceName = "Endo", .isOrigin = true, .isActive = true};
    const PostableSpace renamed{.spaceId = "s1", .spaceName = "Endodontics", .isOrigin = true, .isActive = true};
    EXPECT_EQ(a, renamed);
    EXPECT_EQ(std::hash<PostableSpace>{}(a), std::hash<PostableSpace>{}(renamed));
    EXPECT_NE(a, (PostableSpace{.spaceId = "s2", .spaceName = "Endo", .isOrigin = true, .isActive = true}));
    EXPECT_NE(a, (PostableSpace{.spaceId = "s1", .spaceName = "Endo", .isOrigin = false, .isActive = true}));
    EXPECT_NE(a, (PostableSpace{.spaceId = "s1", .spaceName = "Endo", .isOrigin = true, .isActive = false}));
}

// ---------------------------------------------------------------------------
// Full photos

TEST_F(OpsTest, TheFullPhotosOfACaseLoadedAtTheFeedTiersAreAskedForOnce) {
    start({}, std::string("me"), {aCase("c1"), enriched(aCase("c2", 10, {PhotoModel{.id = "whole"}}))});
    // The feed's enrichment read c1 at the feed tiers.
    ASSERT_TRUE(controller()->thumbTierCaseIds().count("c1"));
    h().gallery->photos["c1"] = {PhotoModel{.id = "full-1"}, PhotoModel{.id = "full-2"}, PhotoModel{.id = "full-3"}};
    done(controller()->restoreFullPhotos("c1"));
    EXPECT_EQ(callIds("photosOf"), (std::vector<std::vector<std::string>>{{"c1"}}));
    ASSERT_EQ(loadedCase("c1")->photos().size(), 3u);
    EXPECT_TRUE(controller()->fullPhotoCaseIds().count("c1"));
    EXPECT_FALSE(controller()->thumbTierCaseIds().count("c1"));

    done(controller()->restoreFullPhotos("c1"));
    done(controller()->restoreFullPhotos("c2"));
    done(controller()->restoreFullPhotos("unknown"));
    EXPECT_EQ(callIds("photosOf").size(), 1u) << "a case loaded in full asks for nothing";
}

TEST_F(OpsTest, AnEmptyFullPhotoAnswerKeepsTheCaseForALaterTry) {
    start({}, std::string("me"), {aCase("c1")});
    ASSERT_TRUE(controller()->thumbTierCaseIds().count("c1"));
    const auto photosBefore = loadedCase("c1")->photos().size();
    done(controller()->restoreFullPhotos("c1"));
    EXPECT_EQ(loadedCase("c1")->photos().size(), photosBefore);
    EXPECT_TRUE(controller()->thumbTierCaseIds().count("c1"));
    h().gallery->photos["c1"] = {PhotoModel{.id = "full-1"}};
    done(controller()->restoreFullPhotos("c1"));
    EXPECT_EQ(callIds("photosOf").size(), 2u);
    ASSERT_EQ(loadedCase("c1")->photos().size(), 1u);
}

}  // namespace
}  // namespace postable_fakes
