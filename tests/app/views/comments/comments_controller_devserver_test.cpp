// The comments controller on the real repositories against the local
// backend program: the newest page of the long thread and its older pages,
// adds with each of their outcomes, a like refused and rolled back, and a
// delete refused and put back.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <set>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/models/cases/phi_refusal.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/feed/providers/feed_providers.h"
#include "devserver/areas/comments/comments_api.h"
#include "devserver/areas/postable/demo_posts.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/devserver_session.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

std::string postOf(const char* name) { return devserver::demoPostId(devserver::demoPost(name)); }

// The real repository, counting the page reads.
class CountingCommentRepository final : public CommentRepository {
public:
    explicit CountingCommentRepository(std::shared_ptr<VexoInstance> api) : real_(std::move(api)) {}
    platform::Future<std::vector<Comment>> getCommentsByPost(std::string postId, std::optional<int> offset,
                                                             std::optional<int> limit) override {
        ++pageReads;
        return real_.getCommentsByPost(std::move(postId), offset, limit);
    }
    platform::Future<std::optional<Comment>> getCommentById(std::string id) override {
        return real_.getCommentById(std::move(id));
    }
    platform::Future<bool> createComment(Comment comment) override { return real_.createComment(std::move(comment)); }
    platform::Future<bool> deleteComment(std::string id) override { return real_.deleteComment(std::move(id)); }
    platform::Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string> ids) override {
        return real_.getCommentCountsBatch(std::move(ids));
    }
    int pageReads = 0;

private:
    CommentRepositoryImpl real_;
};

class CommentsControllerDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            devserver_session::start(child, {"--port", "0", "--ephemeral", "--quiet", "--test-faults"}, port));
        session.bearer = devserver_session::signIn(port);
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, devserver_session::apiConfig(port));
        platform::ProviderContainer::Options o;
        comments = std::make_shared<CountingCommentRepository>(api);
        o.overrides.push_back(
            commentRepositoryProvider.overrideWithValue(std::shared_ptr<CommentRepository>(comments)));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<FollowRepositoryImpl>(api)));
        o.overrides.push_back(
            notificationRepositoryProvider.overrideWithValue(std::make_shared<NotificationRepositoryImpl>(api)));
        // The upload itself has its own tests; here it stores a photo or nothing.
        auto uploader = [this](PhotoModel photo, std::optional<std::string>) {
            ++uploads;
            if (!uploadStores) return platform::Future<std::optional<PhotoModel>>::ready(std::nullopt);
            photo.id = "stored-" + photo.id;
            photo.body.reset();
            return platform::Future<std::optional<PhotoModel>>::ready(std::optional<PhotoModel>(photo));
        };
        o.overrides.push_back(
            galleryRepositoryProvider.overrideWithValue(std::make_shared<GalleryRepositoryImpl>(api, uploader)));
        if (holdMemberId) {
            auto id = memberId;
            o.overrides.push_back(currentUIDAsyncProvider.overrideWith([id](platform::Ref) { return id->future(); }));
        } else {
            o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(devserver::demoMemberId("dana-reyes")));
        }
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        subscription.reset();
        container.reset();
        loop.runUntilIdle();
    }

    void open(const std::string& postId) {
        post = postId;
        subscription = std::make_unique<platform::ProviderSubscription>(
            platform::listen(*container, commentsControllerProvider(post), [](auto*, auto&) {}));
        ASSERT_TRUE(await([&] { return state().status == StateStatus::success; }));
    }
    CommentsState state() {
        const auto v = platform::read(*container, commentsControllerProvider(post));
        return v.valueOrNull() ? *v.valueOrNull() : CommentsState{};
    }
    std::shared_ptr<CommentsController> controller() {
        return platform::notifier(*container, commentsControllerProvider(post));
    }
    bool await(const std::function<bool()>& until) { return devserver_session::awaitOn(loop, until); }
    template <class T>
    T done(platform::Future<T> f) {
        EXPECT_TRUE(await([&] { return f.isReady(); }));
        if constexpr (std::is_void_v<T>) {
            f.get();
        } else {
            return f.get();
        }
    }
    Json call(const std::string& method, const std::string& path, const Json& body = nullptr) {
        return devserver_session::call(port, *session.bearer, method, path, body);
    }
    void fault(const char* method, const char* route, int status, int count = 1) {
        httplib::Client c("127.0.0.1", port);
        auto r = c.Post("/test/faults", Json{{"method", method}, {"route", route}, {"status", status}, {"count", count}}.dump(),
                        "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    Comment mine(const std::string& id, const std::string& text) const {
        return Comment{id, "", post, platform::Clock::system().now(), CommentType::general, text};
    }
    bool holds(const std::string& id) {
        for (const Comment& c : state().comments)
            if (c.id == id) return true;
        return false;
    }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<platform::ProviderSubscription> subscription;
    std::string post;
    int uploads = 0;
    bool uploadStores = true;
    std::shared_ptr<CountingCommentRepository> comments;
    // The member's id arrives only when the test gives it.
    bool holdMemberId = false;
    std::shared_ptr<platform::Promise<std::string>> memberId = std::make_shared<platform::Promise<std::string>>();
};

class CommentsWhileTheMemberLoadsTest : public CommentsControllerDevserverTest {
protected:
    void SetUp() override {
        holdMemberId = true;
        CommentsControllerDevserverTest::SetUp();
    }
};

TEST_F(CommentsWhileTheMemberLoadsTest, ThePageIsReadOnceWhenTheMembersIdArrives) {
    post = postOf(devserver::CommentsApi::kBusyCase);
    subscription = std::make_unique<platform::ProviderSubscription>(
        platform::listen(*container, commentsControllerProvider(post), [](auto*, auto&) {}));
    loop.runUntilIdle();
    EXPECT_EQ(state().status, StateStatus::loading);
    EXPECT_EQ(comments->pageReads, 0) << "no read before the member is known";
    memberId->setValue(devserver::demoMemberId("dana-reyes"));
    ASSERT_TRUE(await([&] { return state().status == StateStatus::success; }));
    EXPECT_EQ(state().comments.size(), 200u);
    EXPECT_EQ(controller()->memberId(), devserver::demoMemberId("dana-reyes"));
    EXPECT_EQ(comments->pageReads, 1);
}

TEST_F(CommentsControllerDevserverTest, TheLongThreadLoadsItsNewest200ThenEveryOlderOneOnce) {
    ASSERT_NO_FATAL_FAILURE(open(postOf(devserver::CommentsApi::kBusyCase)));
    CommentsState s = state();
    ASSERT_EQ(s.comments.size(), 200u);
    EXPECT_TRUE(s.hasOlder);
    EXPECT_EQ(s.comments.front().commentText, std::optional<std::string>("Comment 350 of the long thread."));

    // A failed older page keeps "has older" and offers a retry.
    fault("GET", "/comments/by_post/:id", 503, 10);
    controller()->loadOlder().ignore();
    EXPECT_TRUE(state().isLoadingOlder);
    ASSERT_TRUE(await([&] { return state().olderFailed; }));
    EXPECT_TRUE(state().hasOlder);
    EXPECT_FALSE(state().isLoadingOlder);
    EXPECT_EQ(state().comments.size(), 200u);

    httplib::Client("127.0.0.1", port).Delete("/test/faults");
    done(controller()->loadOlder());
    s = state();
    ASSERT_EQ(s.comments.size(), 350u);
    EXPECT_FALSE(s.hasOlder);
    EXPECT_FALSE(s.olderFailed);
    std::set<std::string> ids;
    for (const Comment& c : s.comments) ids.insert(c.id);
    EXPECT_EQ(ids.size(), 350u) << "each comment once";
    for (std::size_t i = 1; i < s.comments.size(); ++i) {
        ASSERT_FALSE(s.comments[i].createdAt.isAfter(s.comments[i - 1].createdAt)) << "newest first at " << i;
    }
    EXPECT_EQ(s.comments.back().commentText, std::optional<std::string>("Comment 1 of the long thread."));
    // Nothing more is asked once everything is loaded.
    done(controller()->loadOlder());
    EXPECT_EQ(state().comments.size(), 350u);
}

TEST_F(CommentsControllerDevserverTest, LikesAndImagesAreAttachedAndARefusedLikeIsRolledBack) {
    ASSERT_NO_FATAL_FAILURE(open(postOf("crown-upper-molar")));
    const std::string liked = devserver::demoId("comment", "crown-upper-molar#0");
    Comment target;
    for (const Comment& c : state().comments)
        if (c.id == liked) target = c;
    ASSERT_EQ(target.likedUserIds.size(), 2u);
    const std::string me = devserver::demoMemberId("dana-reyes");

    done(controller()->like(target));
    auto likesOf = [&] {
        for (const Comment& c : state().comments)
            if (c.id == liked) return c.likedUserIds;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(likesOf().back(), me);
    Json stored = call("POST", "/follows/batch/by_following_ids",
                       Json{{"followingIds", Json::array({liked})}, {"followType", "comment"}});
    EXPECT_EQ(stored["data"][liked].size(), 3u);

    // The unlike goes; a refused like puts the list back.
    Comment withMine = target.copyWith(std::nullopt, std::nullopt, likesOf());
    done(controller()->unlike(withMine));
    EXPECT_EQ(likesOf().size(), 2u);
    fault("POST", "/follows", 500);
    auto refused = controller()->like(target.copyWith(std::nullopt, std::nullopt, likesOf()));
    EXPECT_EQ(likesOf().size(), 3u) << "shown at once";
    done(std::move(refused));
    EXPECT_EQ(likesOf().size(), 2u);
    EXPECT_EQ(state().updateStatus, StateStatus::error);

    // The root canal's image comment carries its photo.
    post = postOf("molar-root-canal");
    ASSERT_NO_FATAL_FAILURE(open(post));
    bool sawImage = false;
    for (const Comment& c : state().comments) {
        if (c.commentType == CommentType::image) {
            sawImage = true;
            ASSERT_TRUE(c.photoModel);
            EXPECT_EQ(c.photoModel->parentId, std::optional<std::string>(c.id));
        }
    }
    EXPECT_TRUE(sawImage);
}

TEST_F(CommentsControllerDevserverTest, AddsEndPostedFailedWithoutImageOrRefused) {
    ASSERT_NO_FATAL_FAILURE(open(postOf("crown-upper-molar")));
    const std::size_t before = state().comments.size();
    int feedInvalidations = 0;
    auto feedSub = platform::listen(*container, spaceFeedCacheProvider, [&](auto*, auto&) { ++feedInvalidations; });

    // Posted: the server's copy carries the member as creator, whatever the caller put.
    auto posting = controller()->add(mine("11111111-1111-4111-8111-111111111111", "Lovely work"), "x", PostKind::cases);
    EXPECT_TRUE(holds("11111111-1111-4111-8111-111111111111")) << "shown at once";
    EXPECT_EQ(state().updateStatus, StateStatus::loading);
    EXPECT_EQ(done(std::move(posting)), CommentAddOutcome::posted);
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    EXPECT_EQ(call("GET", "/comments/11111111-1111-4111-8111-111111111111")["creatorId"],
              devserver::demoMemberId("dana-reyes"));

    struct Case {
        const char* what;
        const char* id;
        bool uploadStores;
        bool failDelete;
        CommentAddOutcome outcome;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"image stored", "22222222-2222-4222-8222-222222222222", true, false, CommentAddOutcome::posted, true},
        {"image lost, comment undone", "33333333-3333-4333-8333-333333333333", false, false, CommentAddOutcome::failed,
         false},
        {"image lost, undo refused", "44444444-4444-4444-8444-444444444444", false, true,
         CommentAddOutcome::postedWithoutImage, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        uploadStores = k.uploadStores;
        if (k.failDelete) fault("DELETE", "/comments/:id", 503);
        auto outcome = done(controller()->add(mine(k.id, k.what), "x", PostKind::cases, std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(outcome, k.outcome);
        EXPECT_EQ(holds(k.id), k.stays);
        const Json onServer = call("GET", std::string("/comments/") + k.id);
        EXPECT_EQ(onServer.is_object(), k.stays) << onServer.dump();
        for (const Comment& c : state().comments)
            if (c.id == k.id) EXPECT_EQ(c.photoModel.has_value(), k.uploadStores);
    }

    // A creator the server refuses: failed, and nothing left behind.
    fault("POST", "/comments", 500);
    EXPECT_EQ(done(controller()->add(mine("55555555-5555-4555-8555-555555555555", "x"), "x", PostKind::cases)),
              CommentAddOutcome::failed);
    EXPECT_FALSE(holds("55555555-5555-4555-8555-555555555555"));

    // Patient data: raised, removed, and the space feeds still reload.
    const int invalidationsBefore = feedInvalidations;
    auto refusing = controller()->add(mine("66666666-6666-4666-8666-666666666666", "the patient's name"), "x",
                                      PostKind::cases);
    ASSERT_TRUE(await([&] { return refusing.isReady(); }));
    EXPECT_THROW(refusing.get(), PhiRefusal);
    EXPECT_FALSE(holds("66666666-6666-4666-8666-666666666666"));
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    loop.runUntilIdle();
    EXPECT_GT(feedInvalidations, invalidationsBefore);
    EXPECT_EQ(state().comments.size(), before + 3);
}

TEST_F(CommentsControllerDevserverTest, ARefusedDeleteIsPutBackAndAnOwnDeleteGoes) {
    ASSERT_NO_FATAL_FAILURE(open(postOf("crown-upper-molar")));
    const std::string id = "77777777-7777-4777-8777-777777777777";
    ASSERT_EQ(done(controller()->add(mine(id, "To go"), "x", PostKind::cases)), CommentAddOutcome::posted);

    fault("DELETE", "/comments/:id", 503);
    auto refused = controller()->deleteComment(id, CommentType::general, devserver::demoMemberId("dana-reyes"), post,
                                               PostKind::cases);
    EXPECT_FALSE(holds(id)) << "gone at once";
    EXPECT_FALSE(done(std::move(refused)));
    EXPECT_TRUE(holds(id)) << "put back";
    EXPECT_EQ(state().updateStatus, StateStatus::error);

    // Another member's comment: the server refuses, the comment returns.
    const std::string theirs = devserver::demoId("comment", "crown-upper-molar#0");
    EXPECT_FALSE(done(controller()->deleteComment(theirs, CommentType::general, devserver::demoMemberId("dana-reyes"),
                                                  post, PostKind::cases)));
    EXPECT_TRUE(holds(theirs));

    EXPECT_TRUE(done(controller()->deleteComment(id, CommentType::general, devserver::demoMemberId("dana-reyes"), post,
                                                 PostKind::cases)));
    EXPECT_FALSE(holds(id));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    EXPECT_EQ(call("GET", "/comments/" + id), Json(404));
    // The reply to a deleted comment stays in the state.
    controller()->appendAlreadyPersisted(mine("88888888-8888-4888-8888-888888888888", "from the assistant"));
    EXPECT_TRUE(holds("88888888-8888-4888-8888-888888888888"));
}

}  // namespace
