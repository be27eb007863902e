// A's comment, a like of a comment and a poll vote, each sent from its own
// widget and held on the wire while A signs out and B signs in. The server
// then answers A's request as a server that ended A's session does (401).
// Nothing of it may go out under B's bearer, and B's comments, B's feed and
// B's poll show nothing of A's.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/space_poll/space_poll_repository.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/comments/comments_view.h"
#include "app/views/comments/inline_comment_composer.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/spaces/polls/poll_card.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kPostId = "case-1";
constexpr const char* kSpaceId = "space-1";
constexpr const char* kPollId = "poll-1";
constexpr const char* kDraft = "Margins of the upper left crown look open";

Comment colleaguesComment() {
    Comment comment;
    comment.id = "comment-1";
    comment.creatorId = "colleague-of-a";
    comment.postableId = kPostId;
    comment.createdAt = platform::DateTime::utc(2026, 1, 6, 9);
    comment.commentType = CommentType::general;
    comment.commentText = "The contacts are tight";
    return comment;
}

// One request as the server saw it.
struct SeenRequest {
    std::string method;
    std::string path;
    std::optional<std::string> member;
    std::string body;
};

Json pollJson(bool votedByA) {
    Json options = Json::array();
    for (int i = 0; i < 2; ++i) {
        const std::string id = "option-" + std::to_string(i + 1);
        options.push_back({{"id", id},
                           {"label", i == 0 ? "Zirconia" : "Lithium disilicate"},
                           {"position", i},
                           {"voteCount", votedByA && i == 0 ? 1 : 0}});
    }
    return Json{{"id", kPollId},
                {"spaceId", kSpaceId},
                {"question", "Which material for an anterior crown?"},
                {"allowsMultiple", false},
                {"resultsVisibility", "always"},
                {"isAnonymous", false},
                {"isClosed", false},
                {"resultsVisible", true},
                {"canManage", false},
                {"totalVoters", votedByA ? 1 : 0},
                {"myOptionIds", votedByA ? Json::array({"option-1"}) : Json::array()},
                {"options", options}};
}

class CommentsPollsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/comments/by_post/case-1", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(Json::array({colleaguesComment().toJson()}).dump(), "application/json");
        });
        server.server().Post("/comments", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            heldAnswer(commentHold, req, res, R"({"success":true})");
        });
        server.server().Post("/follows", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            heldAnswer(likeHold, req, res, R"({"success":true})");
        });
        server.server().Put("/spaces/space-1/polls/poll-1/vote", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            heldAnswer(voteHold, req, res, Json{{"poll", pollJson(true)}}.dump());
        });
    }
    // The real repositories over the session's client, ahead of the fakes.
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {commentRepositoryProvider.overrideWith([](platform::Ref ref) -> std::shared_ptr<CommentRepository> {
                    return std::make_shared<CommentRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
                }),
                followRepositoryProvider.overrideWith([](platform::Ref ref) -> std::shared_ptr<FollowRepository> {
                    return std::make_shared<FollowRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
                })};
    }
    void SetUp() override {
        viewtest::startGtk();
        TwoMemberTest::SetUp();
        CaseFields f;
        f.id = kPostId;
        f.ownerId = "colleague-of-a";
        f.title = "Crown";
        f.createdAt = platform::DateTime::utc(2026, 1, 6, 9);
        f.commentCount = 0;
        f.published = true;
        posts->pages[1] = PostablePage{false, 1, {std::make_shared<CaseModel>(std::move(f))}};
    }
    void TearDown() override {
        commentHold.release();
        likeHold.release();
        voteHold.release();
        feedWatch.close();
        aCommentsWatch.close();
        window.reset();
        TwoMemberTest::TearDown();
    }

    // A held request is let go only when the test says so; by then A's
    // session has ended on the server, so only another member's bearer is
    // taken.
    void heldAnswer(WireHold& hold, const httplib::Request& req, httplib::Response& res, const std::string& answer) {
        hold.pass();
        if (bearerMemberOf(req) == std::optional<std::string>(kMemberA)) {
            res.status = 401;
            res.set_content(R"({"error":"session ended"})", "application/json");
            return;
        }
        res.set_content(answer, "application/json");
    }
    void note(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(backendMutex);
        seen.push_back({req.method, req.path, bearerMemberOf(req), req.body});
    }
    std::vector<SeenRequest> seenRequests() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return seen;
    }
    // The writes the server saw under B's bearer.
    std::vector<SeenRequest> writesOfB() {
        std::vector<SeenRequest> out;
        for (const SeenRequest& r : seenRequests())
            if (r.method != "GET" && r.member == std::optional<std::string>(kMemberB)) out.push_back(r);
        return out;
    }
    std::vector<std::optional<std::string>> membersOn(const std::string& method, const std::string& path) {
        std::vector<std::optional<std::string>> out;
        for (const SeenRequest& r : seenRequests())
            if (r.method == method && r.path == path) out.push_back(r.member);
        return out;
    }

    void showInWindow(Gtk::Widget& content) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 700);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        snackbars->add(content);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
        pumpGtk();
    }
    void pumpGtk() {
        for (int i = 0; i < 50 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    void waitForUidOf(const std::string& member) {
        auto watching = platform::listen(*container, currentUIDAsyncProvider, [](auto*, auto&) {});
        EXPECT_TRUE(settleOpen([&] {
            const platform::AsyncValue<std::string> uid = platform::read(*container, currentUIDAsyncProvider);
            return uid.valueOrNull() != nullptr && *uid.valueOrNull() == member;
        }));
        watching.close();
    }
    // A's feed and A's comments on the post, as the case page watches them.
    void openAsComments() {
        waitForUidOf(kMemberA);
        feedWatch = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
        aCommentsWatch = platform::listen(*container, commentsControllerProvider(kPostId), [](auto*, auto&) {});
        EXPECT_TRUE(settleOpen([&] { return platform::read(*container, commentsControllerProvider(kPostId)).hasValue(); }));
    }
    // A signs out and B signs in while `hold` keeps A's request; the server
    // answers it only then.
    void switchThenAnswer(WireHold& hold) {
        aCommentsWatch.close();
        switchToB();
        waitForUidOf(kMemberB);
        hold.release();
        settleFor(std::chrono::seconds(1));
        pumpGtk();
    }
    // B's comments on the post and B's feed, read after the switch.
    void expectBsCommentsAndFeedClean() {
        auto bComments = platform::listen(*container, commentsControllerProvider(kPostId), [](auto*, auto&) {});
        ASSERT_TRUE(settleOpen([&] { return platform::read(*container, commentsControllerProvider(kPostId)).hasValue(); }));
        settleFor(std::chrono::milliseconds(500));
        const auto b = platform::read(*container, commentsControllerProvider(kPostId));
        ASSERT_TRUE(b.valueOrNull());
        for (const Comment& c : b.valueOrNull()->comments) {
            EXPECT_NE(c.commentText, kDraft) << "A's comment shows in B's list";
            EXPECT_FALSE(c.isLikedBy(kMemberA));
        }
        EXPECT_NE(b.valueOrNull()->updateStatus, StateStatus::error) << "A's failure shows as B's";
        const auto feed = platform::read(*container, postableControllerProvider);
        ASSERT_TRUE(feed.valueOrNull());
        for (const auto& p : feed.valueOrNull()->postables)
            if (p->id() == kPostId)
                EXPECT_EQ(static_cast<const CaseModel&>(*p).commentCount().value_or(0), 0) << "A's comment counted in B's feed";
        bComments.close();
    }
    void expectNothingOfAUnderB() {
        for (const SeenRequest& r : writesOfB()) {
            ADD_FAILURE() << "B's bearer carried " << r.method << " " << r.path << " " << r.body;
            EXPECT_EQ(r.body.find(kDraft), std::string::npos);
        }
        EXPECT_TRUE(snackbars->currentMessage().empty()) << "B is shown: " << snackbars->currentMessage();
    }

    platform::ProviderSubscription feedWatch;
    platform::ProviderSubscription aCommentsWatch;
    WireHold commentHold;
    WireHold likeHold;
    WireHold voteHold;
    std::vector<SeenRequest> seen;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
};

TEST_F(CommentsPollsTwoMemberTest, AsCommentFromTheComposerHeldAcrossTheSwitchReachesNothingOfBs) {
    openAsComments();
    auto* composer = Gtk::make_managed<InlineCommentComposer>(
        InlineCommentComposer::Params{.postId = kPostId, .postCreatorId = "colleague-of-a", .postKind = PostKind::cases});
    showInWindow(*composer);
    composer->setText(kDraft);
    commentHold.hold();
    composer->send();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return commentHold.arrived() == 1;
    }));
    {
        const auto a = platform::read(*container, commentsControllerProvider(kPostId));
        ASSERT_TRUE(a.valueOrNull());
        ASSERT_EQ(a.valueOrNull()->comments.size(), 2u) << "A sees the comment at once";
    }

    switchThenAnswer(commentHold);

    EXPECT_EQ(membersOn("POST", "/comments"), (std::vector<std::optional<std::string>>{std::string(kMemberA)}));
    expectBsCommentsAndFeedClean();
    expectNothingOfAUnderB();
}

TEST_F(CommentsPollsTwoMemberTest, AsLikeOfACommentHeldAcrossTheSwitchReachesNothingOfBs) {
    const Comment comment = colleaguesComment();
    openAsComments();
    CommentTileContext context;
    context.postId = kPostId;
    context.postCreatorId = "colleague-of-a";
    context.container = container.get();
    context.memberId = kMemberA;
    auto* tile = Gtk::make_managed<CommentTile>(context);
    tile->bind(comment, {}, kMemberA, false);
    showInWindow(*tile);
    likeHold.hold();
    auto likes = viewtest::findAll(tile, "comment-like-comment-1");
    ASSERT_FALSE(likes.empty());
    static_cast<Gtk::Button*>(likes.front())->clicked();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return likeHold.arrived() == 1;
    }));

    switchThenAnswer(likeHold);

    EXPECT_EQ(membersOn("POST", "/follows"), (std::vector<std::optional<std::string>>{std::string(kMemberA)}));
    expectBsCommentsAndFeedClean();
    expectNothingOfAUnderB();
}

TEST_F(CommentsPollsTwoMemberTest, AsPollVoteHeldAcrossTheSwitchIsNeverCastForB) {
    waitForUidOf(kMemberA);
    const SpacePoll poll = SpacePoll::fromJson(pollJson(false));
    auto* card = Gtk::make_managed<PollCard>(PollCard::Params{
        PollPostModel(kPollId, "colleague-of-a", platform::Clock::system().now(), kSpaceId, poll), kSpaceId, {}, nullptr});
    showInWindow(*card);
    ASSERT_TRUE(card->selectable());
    voteHold.hold();
    card->tapOption("option-1");
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return voteHold.arrived() == 1;
    }));

    switchThenAnswer(voteHold);

    EXPECT_EQ(membersOn("PUT", "/spaces/space-1/polls/poll-1/vote"),
              (std::vector<std::optional<std::string>>{std::string(kMemberA)}))
        << "A's vote was sent again";
    EXPECT_TRUE(writesOfB().empty());
    EXPECT_TRUE(card->poll().myOptionIds.empty()) << "A's vote shows as cast";
}

}  // namespace
}  // namespace quorvane::two_member
