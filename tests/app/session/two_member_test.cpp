// Member A's work still in flight when A signs out and member B signs in:
// a late token refresh, a case create with photos, a gRPC call falling back
// to REST, a feed page and a member lookup answered late, and the bug
// report B opens. None of it may reach B's session, and nothing may go out
// with B's bearer for A.
#include "tests/app/session/two_member_harness.h"

#include "app/api/grpc_remote_flags.h"
#include "app/models/enums/phi_attestation.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/diagnostics_service.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/services/grpc/transport/grpc_endpoint_resolver.h"
#include "app/api/session_expired_exception.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "platform/async/errors.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/postable/postable_controller.h"

namespace quorvane::two_member {
namespace {

PickedFile clinicalPhoto(const std::string& path) {
    return PickedFile::inMemory(path, std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}, std::string("image/jpeg"));
}

CaseModel caseOf(const std::string& id, const std::string& owner) {
    CaseFields f;
    f.id = id;
    f.ownerId = owner;
    f.title = "Crown";
    f.description = "Notes";
    f.published = true;
    f.createdAt = platform::DateTime::utc(2026, 1, 6, 9);
    return CaseModel(std::move(f));
}

Comment commentOnCase1(const std::string& id, const std::string& creator, CommentType type, const std::string& text) {
    Comment comment;
    comment.id = id;
    comment.creatorId = creator;
    comment.postableId = "case-1";
    comment.createdAt = platform::DateTime::utc(2026, 1, 6, 9);
    comment.commentType = type;
    comment.commentText = text;
    return comment;
}

bool holdsPost(platform::ProviderContainer& c, const std::string& id) {
    auto state = platform::read(c, postableControllerProvider);
    if (!state.valueOrNull()) return false;
    for (const auto& p : state.valueOrNull()->postables)
        if (p->id() == id) return true;
    return false;
}

TEST_F(TwoMemberTest, ATokenRefreshAnsweredAfterTheSwitchLeavesOnlyBsTokens) {
    const std::string aRefreshed = tokenAnswer(kMemberA, "refresh-a2");
    {
        std::lock_guard<std::mutex> lock(backendMutex);
        refreshBody = aRefreshed;
    }
    tokenHold.hold();
    auto service = platform::read(*container, tokenRefreshServiceProvider);
    auto refreshing = service->refresh();
    ASSERT_TRUE(loop.runUntil([&] { return tokenHold.arrived() == 1; }));

    switchToB();
    tokenHold.release();
    loop.runUntil([&] { return refreshing.isReady(); });
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));

    const std::string aToken = nlohmann::json::parse(aRefreshed)["access_token"];
    EXPECT_EQ(store->getString(kAuthenticatedUserId), kMemberB);
    EXPECT_EQ(subjectOf(store->getString(kAuthenticatedUserToken)), kMemberB);
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "refresh-new");
    for (const auto& [key, value] : keyring->values) {
        EXPECT_EQ(value.find("refresh-a2"), std::string::npos) << key;
        EXPECT_EQ(value.find(aToken), std::string::npos) << key;
    }
}

TEST_F(TwoMemberTest, ACaseCreatedWithPhotosAcrossTheSwitchUploadsAndRecordsNothingOfA) {
    auto watching = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, postableControllerProvider).hasValue(); }));
    posts->holdCreates = true;
    CaseCreateRequest request;
    request.theCase = caseOf("case-of-a", kMemberA);
    request.attestation = PhiAttestation::deidentified;
    request.files = {clinicalPhoto("/picked/a-1.jpg"), clinicalPhoto("/picked/a-2.jpg")};
    auto creating = platform::notifier(*container, postableControllerProvider)->createCase(request);
    ASSERT_TRUE(settleOpen([&] { return posts->heldCreates.size() == 1; }));

    switchToB();
    // The backend answers A's create only now.
    posts->heldCreates.front().setValue(request.theCase);
    ASSERT_TRUE(settleOpen([&] { return creating.isReady(); }));

    EXPECT_TRUE(queue->batches.empty()) << "A's photos went into B's upload queue";
    EXPECT_TRUE(calls.of("enqueue").empty());
    EXPECT_FALSE(holdsPost(*container, "case-of-a"));
    watching.close();
}

TEST_F(TwoMemberTest, AGrpcCallFailingAfterTheSwitchSendsNoRestLeg) {
    GrpcEndpointMap endpoints;
    endpoints[GrpcService::api] = GrpcEndpoint{true, "api.example", 443};
    container.reset();
    loop.runUntilIdle();
    makeContainer({grpcEndpointsProvider.overrideWithValue(endpoints),
                   grpcModeProvider(GrpcArea::users).overrideWithValue(GrpcMode::on)});
    auto fallback = platform::read(*container, restFallbackProvider);
    platform::Promise<std::string> grpcAnswer;
    auto client = api();
    auto accepting = fallback->write(
        GrpcArea::users, [&] { return grpcAnswer.future(); }, /*idempotent=*/true, "AcceptConnection",
        [client]() -> platform::Future<std::string> {
            return client->get("/fallback/rest").then([](const platform::Response&) { return std::string("rest"); });
        });

    switchToB();
    grpcAnswer.setError(std::make_exception_ptr(GrpcStatusError(GrpcStatusCode::unavailable, "connection reset")));
    ASSERT_TRUE(settleOpen([&] { return accepting.isReady(); }));
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));

    EXPECT_TRUE(bearersOfRestLegs().empty()) << "A's write went out over REST under B's session";
    ASSERT_TRUE(accepting.hasError());
    EXPECT_NE(platform::errorAs<SessionExpiredException>(accepting.error()), nullptr);
}

TEST_F(TwoMemberTest, AFeedPageAndAMemberLookupAnsweredLateLeaveBsCachesEmpty) {
    posts->hold = true;
    auto feed = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    auto members = platform::listen(*container, allUsersControllerProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return posts->held.size() == 1; }));
    ASSERT_TRUE(settleOpen([&] {
        auto all = platform::read(*container, allUsersControllerProvider);
        return all.hasValue() && !all.isLoading();
    }));
    profileHold.hold();
    auto lookup = platform::notifier(*container, allUsersControllerProvider)->loadSingleUser("colleague-of-a");
    ASSERT_TRUE(loop.runUntil([&] { return profileHold.arrived() == 1; }));

    switchToB();
    // A's first page and A's colleague arrive now.
    posts->held.front().setValue(PostablePage{false, 1, {std::make_shared<CaseModel>(caseOf("case-of-a", kMemberA))}});
    profileHold.release();
    ASSERT_TRUE(loop.runUntil([&] { return lookup.isReady(); }));
    settleFor(1s);

    EXPECT_FALSE(holdsPost(*container, "case-of-a"));
    EXPECT_EQ(platform::read(*container, lazyUsersProvider).count("colleague-of-a"), 0u);
    feed.close();
    members.close();
}

TEST_F(TwoMemberTest, TheBugReportBOpensCarriesNoDiagnosticsOfA) {
    auto failing = api()->get("/broken");
    ASSERT_TRUE(settleOpen([&] { return failing.isReady(); }));
    EXPECT_TRUE(failing.hasError());
    failing.ignore();
    ASSERT_EQ(platform::notifier(*container, diagnosticsServiceProvider)->snapshot().recentApiErrors.size(), 1u);

    switchToB();
    EXPECT_TRUE(platform::notifier(*container, diagnosticsServiceProvider)->snapshot().recentApiErrors.empty());
}

// A connect request from A's colleague, whose acceptance waits on the wire.
class HeldFollows : public postable_fakes::FakeFollows {
public:
    using FakeFollows::FakeFollows;
    platform::Future<std::vector<FollowModel>> getConnectRequests(std::string id) override {
        ++requestReads[id];
        if (id != "member-a") return platform::Future<std::vector<FollowModel>>::ready({});
        return platform::Future<std::vector<FollowModel>>::ready(
            {FollowModel{"request-of-a", "colleague-of-a", "member-a", FollowKind::connect}});
    }
    platform::Future<bool> acceptConnectRequest(std::string) override {
        heldAccepts.emplace_back();
        return heldAccepts.back().future();
    }
    // A like's follow waits on the wire too.
    platform::Future<bool> createFollow(FollowModel f) override {
        if (f.followType != FollowKind::comment) return FakeFollows::createFollow(std::move(f));
        heldLikes.emplace_back();
        return heldLikes.back().future();
    }
    std::deque<platform::Promise<bool>> heldAccepts;
    std::deque<platform::Promise<bool>> heldLikes;
    std::map<std::string, int> requestReads;
};

class RelationshipsTwoMemberTest : public TwoMemberTest {
protected:
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {followRepositoryProvider.overrideWithValue(heldFollows)};
    }
    std::shared_ptr<HeldFollows> heldFollows = std::make_shared<HeldFollows>(calls);
};

TEST_F(RelationshipsTwoMemberTest, AnAcceptAnsweredAfterTheSwitchLeavesBsRelationsAlone) {
    auto me = platform::listen(*container, currentUserControllerProvider, [](auto*, auto&) {});
    auto relations = platform::listen(*container, userRelationshipsControllerProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        auto state = platform::read(*container, currentUserControllerProvider);
        const auto* member = state.valueOrNull();
        return member && *member && !(*member)->connectRequests.empty();
    }));
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, userRelationshipsControllerProvider).hasValue(); }));
    auto accepting = platform::notifier(*container, userRelationshipsControllerProvider)->acceptConnectRequest("colleague-of-a");
    ASSERT_TRUE(settleOpen([&] { return heldFollows->heldAccepts.size() == 1; }));

    switchToB();
    settleFor(1s);
    const int bReads = heldFollows->requestReads[kMemberB];
    // The accept of A's request is refused now: it would put A's requests
    // into B's member and read B's relations again.
    heldFollows->heldAccepts.front().setValue(false);
    settleFor(1s);
    EXPECT_EQ(heldFollows->requestReads[kMemberB], bReads) << "A's accept changed B's relations";
    auto state = platform::read(*container, currentUserControllerProvider);
    if (const auto* member = state.valueOrNull(); member && *member) {
        EXPECT_EQ((*member)->id, kMemberB);
        for (const FollowModel& f : (*member)->connectRequests) EXPECT_NE(f.followerId, "colleague-of-a");
    }
    me.close();
    relations.close();
}

// A's like of a comment in flight across the switch, then refused: B opens
// the same post's comments and sees neither A's like nor A's failure.
TEST_F(RelationshipsTwoMemberTest, ACommentLikeAnsweredAfterTheSwitchReachesNothingOfBs) {
    const Comment comment = commentOnCase1("comment-1", "colleague-of-a", CommentType::general, "Margins look good");
    comments->lists["case-1"] = {comment};
    auto uidWatching = platform::listen(*container, currentUIDAsyncProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        const platform::AsyncValue<std::string> uid = platform::read(*container, currentUIDAsyncProvider);
        return uid.valueOrNull() != nullptr && *uid.valueOrNull() == kMemberA;
    }));
    auto aWatching = platform::listen(*container, commentsControllerProvider("case-1"), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, commentsControllerProvider("case-1")).hasValue(); }));
    auto liking = platform::notifier(*container, commentsControllerProvider("case-1"))->like(comment);
    ASSERT_TRUE(settleOpen([&] { return heldFollows->heldLikes.size() == 1; }));
    {
        const auto aState = platform::read(*container, commentsControllerProvider("case-1"));
        const auto* a = aState.valueOrNull();
        ASSERT_TRUE(a);
        ASSERT_EQ(a->comments.size(), 1u);
        EXPECT_TRUE(a->comments[0].isLikedBy(kMemberA)) << "A sees the like at once";
    }

    switchToB();
    aWatching.close();
    uidWatching.close();
    auto bWatching = platform::listen(*container, commentsControllerProvider("case-1"), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, commentsControllerProvider("case-1")).hasValue(); }));
    heldFollows->heldLikes.front().setValue(false);
    settleFor(1s);
    const auto b = platform::read(*container, commentsControllerProvider("case-1"));
    ASSERT_TRUE(b.valueOrNull());
    ASSERT_EQ(b.valueOrNull()->comments.size(), 1u);
    EXPECT_FALSE(b.valueOrNull()->comments[0].isLikedBy(kMemberA));
    EXPECT_NE(b.valueOrNull()->updateStatus, StateStatus::error) << "A's refused like shows as B's failure";
    bWatching.close();
}

// A's comment writes whose answers wait on the wire.
class HeldComments : public postable_fakes::FakeComments {
public:
    using FakeComments::FakeComments;
    platform::Future<bool> createComment(Comment) override {
        heldCreates.emplace_back();
        return heldCreates.back().future();
    }
    platform::Future<bool> deleteComment(std::string) override {
        heldDeletes.emplace_back();
        return heldDeletes.back().future();
    }
    std::deque<platform::Promise<bool>> heldCreates;
    std::deque<platform::Promise<bool>> heldDeletes;
};

class CommentWritesTwoMemberTest : public TwoMemberTest {
protected:
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {commentRepositoryProvider.overrideWithValue(heldComments)};
    }
    void SetUp() override {
        TwoMemberTest::SetUp();
        CaseModel c = caseOf("case-1", "colleague-of-a");
        posts->pages[1] = PostablePage{false, 1, {std::make_shared<CaseModel>(c.copyWith({.commentCount = 0}))}};
    }
    void TearDown() override {
        TwoMemberTest::TearDown();
        postable_fakes::closeHeldAnswers(heldComments->heldCreates);
        postable_fakes::closeHeldAnswers(heldComments->heldDeletes);
        loop.runUntilIdle();
    }
    // A's comments on the post, read once A's id is known.
    platform::ProviderSubscription watchAsComments() {
        auto uid = platform::listen(*container, currentUIDAsyncProvider, [](auto*, auto&) {});
        EXPECT_TRUE(settleOpen([&] {
            const platform::AsyncValue<std::string> id = platform::read(*container, currentUIDAsyncProvider);
            return id.valueOrNull() != nullptr && *id.valueOrNull() == kMemberA;
        }));
        auto watching = platform::listen(*container, commentsControllerProvider("case-1"), [](auto*, auto&) {});
        EXPECT_TRUE(settleOpen([&] { return platform::read(*container, commentsControllerProvider("case-1")).hasValue(); }));
        uid.close();
        return watching;
    }
    int commentCountInFeed() {
        auto state = platform::read(*container, postableControllerProvider);
        if (state.valueOrNull())
            for (const auto& p : state.valueOrNull()->postables)
                if (p->id() == "case-1") return static_cast<const CaseModel&>(*p).commentCount().value_or(0);
        return -1;
    }
    std::shared_ptr<HeldComments> heldComments = std::make_shared<HeldComments>(calls);
};

// A's comment with a photo, created after the switch: its photo is not sent
// under B's bearer and B's feed does not count it.
TEST_F(CommentWritesTwoMemberTest, ACommentCreatedAfterTheSwitchSendsNoPhotoAndLeavesBsCountAlone) {
    auto feed = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    auto aWatching = watchAsComments();
    auto adding = platform::notifier(*container, commentsControllerProvider("case-1"))
                      ->add(commentOnCase1("comment-of-a", kMemberA, CommentType::general, "Open margin on the distal"), "colleague-of-a", PostKind::cases,
                            std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xD9});
    ASSERT_TRUE(settleOpen([&] { return heldComments->heldCreates.size() == 1; }));

    aWatching.close();
    switchToB();
    ASSERT_TRUE(settleOpen([&] { return commentCountInFeed() == 0; })) << "B's feed shows the case";
    heldComments->heldCreates.front().setValue(true);
    ASSERT_TRUE(settleOpen([&] { return adding.isReady(); }));
    settleFor(500ms);

    EXPECT_TRUE(calls.of("uploadPhoto").empty()) << "A's photo went out in B's session";
    EXPECT_EQ(commentCountInFeed(), 0) << "A's comment counted in B's feed";
    adding.ignore();
    feed.close();
}

// A's delete of an image comment, answered after the switch: the comment's
// photos are not deleted under B's bearer.
TEST_F(CommentWritesTwoMemberTest, AnImageCommentDeletedAfterTheSwitchDeletesNoPhotoInBsSession) {
    auto aWatching = watchAsComments();
    auto deleting = platform::notifier(*container, commentsControllerProvider("case-1"))
                        ->deleteComment("comment-of-a", CommentType::image, "colleague-of-a", "case-1", PostKind::cases);
    ASSERT_TRUE(settleOpen([&] { return heldComments->heldDeletes.size() == 1; }));

    aWatching.close();
    switchToB();
    heldComments->heldDeletes.front().setValue(true);
    ASSERT_TRUE(settleOpen([&] { return deleting.isReady(); }));

    EXPECT_TRUE(calls.of("deletePhotosByParent").empty()) << "A's photos were deleted in B's session";
    deleting.ignore();
}

}  // namespace
}  // namespace quorvane::two_member
