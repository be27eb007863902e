// The post controller against the local backend program: the first load
// with its enrichment, paging to the end and a refresh; a case made in two
// spaces, liked by another member, edited and deleted.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/spaces/space_by_id.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/utils/date_utils.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "app/models/postable/text_post_model.h"
#include "app/views/postable/postable_controller.h"
#include "devserver/server/demo_seed.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/app/views/postable/harness.h"
#include "devserver/areas/postable/posts_api.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/devserver_session.h"

namespace postable_fakes {
namespace {

using Json = nlohmann::ordered_json;

using devserver_session::signIn;

class PostableDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(child, {"--port", "0", "--ephemeral", "--quiet"}, port));
        config = devserver_session::apiConfig(port);
        session.bearer = signIn(port);
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        container = containerFor(api, devserver::demoMemberId("dana-reyes"));
    }
    void TearDown() override {
        other.reset();
        container.reset();
        loop.runUntilIdle();
    }

    // A signed-in member's container on the real repositories.
    std::unique_ptr<platform::ProviderContainer> containerFor(std::shared_ptr<VexoInstance> client, std::string memberId) {
        GalleryOptions options;
        options.imaging = ImagingConfig{"127.0.0.1", true};
        platform::ProviderContainer::Options o;
        o.overrides.push_back(postableRepositoryProvider.overrideWithValue(std::make_shared<PostableRepositoryImpl>(client)));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(
            std::make_shared<GalleryRepositoryImpl>(client, defaultGcsUploadVexo(options.imaging), options)));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<FollowRepositoryImpl>(client)));
        o.overrides.push_back(commentRepositoryProvider.overrideWithValue(std::make_shared<CommentRepositoryImpl>(client)));
        o.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(std::make_shared<TreatmentRepositoryImpl>(client)));
        o.overrides.push_back(
            notificationRepositoryProvider.overrideWithValue(std::make_shared<NotificationRepositoryImpl>(client)));
        o.overrides.push_back(
            attestationRepositoryProvider.overrideWithValue(std::make_shared<AttestationRepositoryImpl>(client->client())));
        o.overrides.push_back(spaceRepositoryProvider.overrideWithValue(std::make_shared<SpaceRepositoryImpl>(client)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(memberId));
        o.overrides.push_back(currentUserDisplayNameProvider.overrideWithValue(std::string("Dana")));
        o.overrides.push_back(currentUserFollowerUIDsProvider.overrideWithValue(std::vector<std::string>{
            devserver::demoMemberId("marcus-chen"), devserver::demoMemberId("helen-brooks")}));
        return std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    PostableState state(platform::ProviderContainer* c = nullptr) {
        const auto v = platform::read(c ? *c : *container, postableControllerProvider);
        return v.valueOrNull() ? *v.valueOrNull() : PostableState{};
    }
    // The answer of a GET as the demo member.
    Json get(const std::string& path) { return devserver_session::call(port, *session.bearer, "GET", path); }
    // Runs the loop with the network until `until` holds.
    bool await(const std::function<bool()>& until) { return devserver_session::awaitOn(loop, until); }
    // Until every loaded case and article is enriched and nothing is asked.
    bool settle(const std::function<bool()>& also = [] { return true; }) {
        for (int i = 0; i < 4000; ++i) {
            loop.runUntilIdle();
            const PostableState s = state();
            bool enriched = s.status == StateStatus::success && !s.isPaginating;
            for (const auto& p : s.postables) enriched = enriched && p->isDetailsFetched();
            if (enriched && also()) return true;
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    ApiConfig config;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<platform::ProviderContainer> other;
};

TEST_F(PostableDevserverTest, LoadsPagesToTheEndRefreshesAndEnriches) {
    auto sub = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settle());
    PostableState s = state();
    EXPECT_EQ(s.postables.size(), 20u);
    EXPECT_TRUE(s.hasMore);
    EXPECT_EQ(s.nextPage, 2);

    auto controller = platform::notifier(*container, postableControllerProvider);
    controller->fetchNextPage().ignore();
    ASSERT_TRUE(settle([&] { return state().currentPage == 2; }));
    EXPECT_EQ(state().postables.size(), 40u);
    EXPECT_TRUE(state().hasMore);
    controller->fetchNextPage().ignore();
    ASSERT_TRUE(settle([&] { return state().currentPage == 3; }));
    s = state();
    // Every listed post of the demo member, no poll, no withdrawn note.
    EXPECT_EQ(s.postables.size(), 43u);
    EXPECT_FALSE(s.hasMore);
    for (const auto& p : s.postables) EXPECT_NE(p->postKind(), PostKind::poll);

    const std::string crown = devserver::demoCaseId("crown-upper-molar");
    const CaseModel* found = nullptr;
    for (const auto& p : s.postables) {
        if (p->id() == crown) found = static_cast<const CaseModel*>(p.get());
    }
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->photos().size(), 3u);
    EXPECT_TRUE(found->photos()[0].thumbUrl);
    EXPECT_TRUE(found->photos()[0].mediumUrl);
    EXPECT_EQ(found->likes().size(), 2u);
    EXPECT_EQ(found->commentCount(), std::optional<int>(2));
    EXPECT_EQ(found->caseTreatments().size(), 2u);
    EXPECT_EQ(controller->thumbTierCaseIds().count(crown), 1u);

    // A refresh keeps the first page, with the enrichment carried over.
    auto refreshed = controller->refreshFeed();
    ASSERT_TRUE(settle([&] { return refreshed.isReady(); }));
    EXPECT_TRUE(refreshed.get());
    s = state();
    EXPECT_EQ(s.postables.size(), 20u);
    EXPECT_EQ(s.currentPage, 1);
    for (const auto& p : s.postables) {
        if (p->id() == crown) {
            EXPECT_EQ(static_cast<const CaseModel&>(*p).photos().size(), 3u);
        }
    }
}

std::size_t photosOfParent(const Json& answer) { return answer.is_array() ? answer.size() : 0; }

TEST_F(PostableDevserverTest, ACaseInTwoSpacesIsLikedEditedAndDeleted) {
    auto sub = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    // Watched, as the signed-in shell does: the member's id is known.
    auto uidSub = platform::listen(*container, currentUIDAsyncProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settle());
    const std::string endo = devserver::demoSpaceId("endo-forum");
    const std::string restorative = devserver::demoSpaceId("restorative-circle");
    // The member's spaces, as the spaces page loads them: both are public.
    auto spacesSub = platform::listen(*container, spacesDataProvider, [](auto*, auto&) {});
    ASSERT_TRUE(await([&] {
        return platform::read(*container, spaceByIdProvider(endo)).has_value() &&
               platform::read(*container, spaceByIdProvider(restorative)).has_value();
    }));
    auto controller = platform::notifier(*container, postableControllerProvider);

    CaseCreateRequest request;
    CaseFields f;
    f.id = "7d3f6a52-2f7e-4c1e-9d43-0c1d2b9a7e01";
    f.ownerId = devserver::demoMemberId("dana-reyes");
    f.title = "Cracked cusp";
    f.description = "Shade and margins.";
    f.published = true;
    request.theCase = CaseModel(f);
    request.attestation = PhiAttestation::deidentified;
    const auto jpeg = quorvane::testing::splitJpeg(320, 240);
    request.files = {PickedFile::inMemory("/picked/a.jpg", jpeg, std::string("image/jpeg")),
                     PickedFile::inMemory("/picked/b.jpg", jpeg, std::string("image/jpeg"))};
    auto created = controller->createCaseMultiSpace(request, {endo, restorative});
    ASSERT_TRUE(await([&] { return created.isReady(); }));
    const MultiSpacePostResult result = created.get();
    ASSERT_EQ(result.successCount, 2);
    const std::string caseId = f.id;
    // The queue stores both photos of each case.
    ASSERT_TRUE(await([&] {
        return photosOfParent(get("/photos/parent/" + caseId)) == 2 &&
               photosOfParent(get("/photos/parent/" + result.results[1].caseId)) == 2;
    })) << get("/photos/parent/" + caseId).dump() << " " << get("/photos/parent/" + result.results[1].caseId).dump();
    ASSERT_TRUE(await([&] {
        for (const auto& p : state().postables) {
            if (p->id() != caseId) continue;
            const auto& photos = static_cast<const CaseModel&>(*p).photos();
            // Each local photo gave way to its stored copy.
            return photos.size() == 2 && photos[0].signedUrl && photos[1].signedUrl;
        }
        return false;
    }));

    // Marcus likes it from his own session.
    testing_api::FakeSession marcus;
    marcus.bearer = signIn(port, "marcus.chen@quorvane.test");
    auto marcusApi = VexoInstance::create(marcus.hooks(), std::nullopt, config);
    other = containerFor(marcusApi, devserver::demoMemberId("marcus-chen"));
    auto otherSub = platform::listen(*other, postableControllerProvider, [](auto*, auto&) {});
    auto otherUidSub = platform::listen(*other, currentUIDAsyncProvider, [](auto*, auto&) {});
    ASSERT_TRUE(await([&] { return state(other.get()).status == StateStatus::success; }));
    auto liked = platform::notifier(*other, postableControllerProvider)->toggleFavoriteCase(caseId);
    ASSERT_TRUE(await([&] { return liked.isReady(); }));
    ASSERT_EQ(get("/follows/by_following_id/" + caseId).size(), 1u);
    EXPECT_EQ(get("/follows/by_following_id/" + caseId)[0]["followerId"], devserver::demoMemberId("marcus-chen"));
    // Taken back and given again.
    auto marcusController = platform::notifier(*other, postableControllerProvider);
    auto unliked = marcusController->toggleFavoriteCase(caseId);
    ASSERT_TRUE(await([&] { return unliked.isReady(); }));
    EXPECT_EQ(get("/follows/by_following_id/" + caseId).size(), 0u);
    auto likedAgain = marcusController->toggleFavoriteCase(caseId);
    ASSERT_TRUE(await([&] { return likedAgain.isReady(); }));
    ASSERT_EQ(get("/follows/by_following_id/" + caseId).size(), 1u);

    // A like in another member's name is refused.
    {
        httplib::Client raw("127.0.0.1", port);
        auto r = raw.Post("/follows", httplib::Headers{{"Authorization", "Bearer " + *marcus.bearer}},
                          Json{{"id", "forged"},
                               {"followerId", devserver::demoMemberId("dana-reyes")},
                               {"followingId", caseId},
                               {"followType", "post"}}
                              .dump(),
                          "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
    }

    // Edit: one photo added, one removed.
    const Json before = get("/photos/parent/" + caseId);
    const std::string removedId = before[1]["id"];
    std::vector<PhotoModel> current;
    for (const auto& p : before) current.push_back(PhotoModel::fromJson(p));
    CaseEditRequest edit;
    edit.theCase = CaseModel(f).copyWith({.photos = current, .title = "Cracked cusp, revisited"});
    edit.attestation = PhiAttestation::deidentified;
    edit.files = {PickedFile::inMemory("/picked/c.jpg", jpeg, std::string("image/jpeg"))};
    edit.removedPhotos = {current[1]};
    auto edited = controller->editCase(edit);
    ASSERT_TRUE(await([&] { return edited.isReady(); }));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    const Json after = get("/photos/parent/" + caseId);
    ASSERT_EQ(photosOfParent(after), 2u);
    for (const auto& p : after) EXPECT_NE(p["id"], removedId);
    EXPECT_EQ(after[0]["id"], before[0]["id"]);
    EXPECT_EQ(get("/postables/" + caseId)["title"], "Cracked cusp, revisited");

    // Delete: the case, its photos and its likes go.
    auto deleted = controller->deleteCase(caseId);
    ASSERT_TRUE(await([&] { return deleted.isReady(); }));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    EXPECT_EQ(get("/postables/" + caseId), Json(404));
    EXPECT_EQ(photosOfParent(get("/photos/parent/" + caseId)), 0u);
    EXPECT_EQ(get("/follows/by_following_id/" + caseId), Json::array());
    for (const auto& p : state().postables) EXPECT_NE(p->id(), caseId);
}

// The case held after a create, which its page shows, has the creation time
// the backend keeps and the feed reads, not the moment the form was opened.
TEST_F(PostableDevserverTest, ACreatedCaseHoldsTheBackendsCreationTime) {
    auto sub = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    auto uidSub = platform::listen(*container, currentUIDAsyncProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settle());
    const std::string endo = devserver::demoSpaceId("endo-forum");
    const std::string restorative = devserver::demoSpaceId("restorative-circle");
    auto controller = platform::notifier(*container, postableControllerProvider);
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "in two spaces" : "in one space");
        CaseFields f;
        f.id = several ? "5b0e7c1a-8d2f-4f61-a1c3-2e9b7d4c6a02" : "5b0e7c1a-8d2f-4f61-a1c3-2e9b7d4c6a01";
        f.ownerId = devserver::demoMemberId("dana-reyes");
        f.title = "Fractured lingual cusp";
        f.description = "Bonded onlay.";
        f.published = true;
        f.spaceId = endo;
        // The form was opened ten minutes before the member pressed Create.
        f.createdAt = platform::Clock::system().now().subtract(std::chrono::minutes(10));
        CaseCreateRequest request;
        request.theCase = CaseModel(f);
        request.attestation = PhiAttestation::deidentified;
        if (several) {
            auto created = controller->createCaseMultiSpace(request, {endo, restorative});
            ASSERT_TRUE(await([&] { return created.isReady(); }));
            ASSERT_EQ(created.get().successCount, 2);
        } else {
            auto created = controller->createCase(request);
            ASSERT_TRUE(await([&] { return created.isReady(); }));
        }
        ASSERT_EQ(state().updateStatus, StateStatus::success);
        const Json stored = get("/postables/" + f.id);
        ASSERT_TRUE(stored.is_object()) << stored.dump();
        const std::optional<platform::DateTime> backend = dateTimeFromJson(stored["createdAt"]);
        ASSERT_TRUE(backend);
        std::optional<platform::DateTime> held;
        for (const auto& p : state().postables)
            if (p->id() == f.id) held = static_cast<const CaseModel&>(*p).fields().createdAt;
        ASSERT_TRUE(held);
        EXPECT_EQ(*held, *backend);
        EXPECT_NE(*held, f.createdAt);
        std::optional<std::string> inFeed;
        for (const Json& p : get("/postables/feed?limit=100"))
            if (p.value("id", "") == f.id) inFeed = p.value("createdAt", "");
        ASSERT_TRUE(inFeed);
        EXPECT_EQ(dateTimeFromJson(Json(*inFeed)), backend);
    }
}

TEST_F(PostableDevserverTest, ATextPostIsStoredActiveAndARefusedOneLeavesNoTrace) {
    auto sub = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    auto uidSub = platform::listen(*container, currentUIDAsyncProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settle());
    auto controller = platform::notifier(*container, postableControllerProvider);
    const std::string endo = devserver::demoSpaceId("endo-forum");

    auto sent = controller->createTextPost("Chairside tip: warm the composite.", endo);
    ASSERT_TRUE(await([&] { return sent.isReady(); }));
    ASSERT_FALSE(sent.hasError());
    const auto* shown = dynamic_cast<const TextPostModel*>(state().postables.front().get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->fields().status, "active");
    const Json stored = get("/postables/" + shown->id());
    EXPECT_EQ(stored.value("ownerId", ""), devserver::demoMemberId("dana-reyes"));
    EXPECT_EQ(stored.value("description", ""), "Chairside tip: warm the composite.");
    EXPECT_EQ(stored.value("spaceId", ""), endo);

    // A space the member has not joined refuses it.
    const std::size_t before = state().postables.size();
    auto refused = controller->createTextPost("Not my club.", devserver::demoSpaceId("perio-study-club"));
    ASSERT_TRUE(await([&] { return refused.isReady(); }));
    EXPECT_TRUE(refused.hasError());
    EXPECT_EQ(state().postables.size(), before);
    for (const auto& p : state().postables) EXPECT_NE(p->postDescription(), std::optional<std::string>("Not my club."));

    // A share of the crown case into the forum is its reference text.
    const std::string crown = devserver::demoCaseId("crown-upper-molar");
    auto shared = controller->sharePostToSpace(PostKind::cases, crown, endo);
    ASSERT_TRUE(await([&] { return shared.isReady(); }));
    ASSERT_FALSE(shared.hasError());
    const auto* share = dynamic_cast<const TextPostModel*>(state().postables.front().get());
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(get("/postables/" + share->id()).value("description", ""), "REF:cases:" + crown);
}

}  // namespace
}  // namespace postable_fakes
