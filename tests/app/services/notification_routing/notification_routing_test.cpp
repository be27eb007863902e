// Push payloads resolved to their pages, the locations of those pages, and
// the bus that carries a link to the router or to the post-sign-in stash.
#include <gtest/gtest.h>

#include "app/services/digest_clicks/digest_clicks.h"
#include "app/services/notification_routing/notification_deep_link_bus.h"
#include "app/services/notification_routing/notification_routing.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/router.h"

namespace quorvane {
namespace {

using K = NotificationDeepLinkKind;
using P = NotificationPayload;

constexpr const char* kDigest = "0f8fad5b-d9cb-469f-a165-70867728950e";

NotificationDeepLink link(K kind, std::optional<std::string> id = std::nullopt) { return {kind, std::move(id)}; }

TEST(NotificationDeepLinkResolver, EveryRuleInItsOrder) {
    struct Case {
        const char* what;
        P payload;
        NotificationDeepLink link;
        std::string location;
    };
    const NotificationDeepLink list = link(K::notifications);
    const Case cases[] = {
        {"empty payload", P::object(), list, "/notifications"},
        {"payload that is no map", P::array({1, 2}), list, "/notifications"},
        // 1: a space join ends resolution either way
        {"join approved", {{"type", "space_join_request_approved"}, {"spaceId", "s 1"}}, link(K::spaceDetail, "s 1"),
         "/space/s%201"},
        {"join approved, empty space",
         {{"type", "space_join_request_approved"}, {"spaceId", ""}, {"action", "view_chat"}, {"referenceId", "c1"}},
         list, "/notifications"},
        {"join approved, no space", {{"type", "space_join_request_approved"}, {"action", "view_chat"}, {"referenceId", "c1"}},
         list, "/notifications"},
        // 2: a reminder's own path, allowed or not
        {"reminder space path", {{"type", "veskaDigest"}, {"deepLink", "/space/abc_1"}}, link(K::path, "/space/abc_1"),
         "/space/abc_1"},
        {"reminder credentials", {{"type", "veskaDigest"}, {"deepLink", "/settings/credentials"}},
         link(K::path, "/settings/credentials"), "/settings/credentials"},
        {"reminder profile credentials", {{"type", "veskaDigest"}, {"deepLink", "/profile/credentials"}},
         link(K::path, "/profile/credentials"), "/profile/credentials"},
        {"reminder two segments", {{"type", "veskaDigest"}, {"deepLink", "/space/abc/def"}}, list, "/notifications"},
        {"reminder other host", {{"type", "veskaDigest"}, {"deepLink", "//host/x"}}, list, "/notifications"},
        {"reminder with query", {{"type", "veskaDigest"}, {"deepLink", "/settings/credentials?x=1"}}, list,
         "/notifications"},
        {"reminder relative", {{"type", "veskaDigest"}, {"deepLink", "settings/credentials"}}, list, "/notifications"},
        {"reminder number", {{"type", "veskaDigest"}, {"deepLink", 5}}, list, "/notifications"},
        {"reminder space id too long", {{"type", "veskaDigest"}, {"deepLink", "/space/" + std::string(65, 'a')}}, list,
         "/notifications"},
        {"reminder without a link falls through",
         {{"type", "veskaDigest"}, {"action", "view_case"}, {"referenceId", "c9"}}, link(K::caseDetail, "c9"), "/case/c9"},
        // 3 to 10: actions
        {"view_chat", {{"action", "view_chat"}, {"referenceId", "r1"}}, link(K::chat, "r1"), "/chat/r1"},
        {"view_chat without id", {{"action", "view_chat"}}, list, "/notifications"},
        {"view_case", {{"action", "view_case"}, {"referenceId", "c1"}}, link(K::caseDetail, "c1"), "/case/c1"},
        {"view_case empty id", {{"action", "view_case"}, {"referenceId", ""}}, list, "/notifications"},
        {"view_article", {{"action", "view_article"}, {"referenceId", "a1"}}, link(K::article, "a1"), "/article/a1"},
        {"view_cbde_feedback", {{"action", "view_cbde_feedback"}, {"referenceId", "c1"}}, link(K::caseFeedback, "c1"),
         "/case/c1?show-feedback=true"},
        {"view_cbde_feedback of a submission",
         {{"action", "view_cbde_feedback"}, {"type", "cbdeSubmission"}, {"referenceId", "c1"}},
         link(K::caseDetail, "c1"), "/case/c1"},
        {"view_cbde_feedback without id", {{"action", "view_cbde_feedback"}, {"type", "cbdeSubmission"}}, list,
         "/notifications"},
        {"view_calibration", {{"action", "view_calibration"}, {"referenceId", "k1"}}, link(K::calibrationRound, "k1"),
         "/calibration/rounds/k1"},
        {"view_week", {{"action", "view_week"}, {"referenceId", "w"}}, link(K::home), "/"},
        {"view_credentials", {{"action", "view_credentials"}}, link(K::path, "/settings/credentials"),
         "/settings/credentials"},
        {"view_profile before a chat type", {{"action", "view_profile"}, {"type", "directMessage"}, {"referenceId", "r1"}},
         list, "/notifications"},
        {"view_requests", {{"action", "view_requests"}, {"referenceId", "u1"}}, list, "/notifications"},
        // 11 to 15: types
        {"directMessage", {{"type", "directMessage"}, {"referenceId", "r1"}}, link(K::chat, "r1"), "/chat/r1"},
        {"groupChatMessage", {{"type", "groupChatMessage"}, {"referenceId", "r2"}}, link(K::chat, "r2"), "/chat/r2"},
        {"addedToChatGroup without id", {{"type", "addedToChatGroup"}}, list, "/notifications"},
        {"cbdeFeedback", {{"type", "cbdeFeedback"}, {"referenceId", "a/b"}}, link(K::caseFeedback, "a/b"),
         "/case/a%2Fb?show-feedback=true"},
        {"cbdeCalibrationInvite", {{"type", "cbdeCalibrationInvite"}, {"referenceId", "k2"}},
         link(K::calibrationRound, "k2"), "/calibration/rounds/k2"},
        {"cbdeSubmission", {{"type", "cbdeSubmission"}, {"referenceId", "c2"}}, link(K::caseDetail, "c2"), "/case/c2"},
        {"caseComment", {{"type", "caseComment"}, {"referenceId", "c3"}}, link(K::caseDetail, "c3"), "/case/c3"},
        {"caseLike", {{"type", "caseLike"}, {"referenceId", 17}}, link(K::caseDetail, "17"), "/case/17"},
        {"articleComment", {{"type", "articleComment"}, {"referenceId", "a2"}}, link(K::article, "a2"), "/article/a2"},
        {"articleLike without id", {{"type", "articleLike"}}, list, "/notifications"},
        // 16
        {"weekly digest", {{"type", "weeklyDigest"}, {"digestId", kDigest}}, list, "/notifications"},
        {"unknown action", {{"action", "view_nothing"}, {"referenceId", "x"}}, list, "/notifications"},
        {"case differs", {{"type", "DirectMessage"}, {"referenceId", "x"}}, list, "/notifications"},
        {"null reference", {{"type", "caseLike"}, {"referenceId", nullptr}}, list, "/notifications"},
        // every id is one path segment
        {"chat id with a slash", {{"action", "view_chat"}, {"referenceId", "a/b"}}, link(K::chat, "a/b"), "/chat/a%2Fb"},
        {"case id with a query", {{"action", "view_case"}, {"referenceId", "x?y"}}, link(K::caseDetail, "x?y"),
         "/case/x%3Fy"},
        {"article id with a fragment", {{"action", "view_article"}, {"referenceId", "a#b"}}, link(K::article, "a#b"),
         "/article/a%23b"},
        {"chat id of dots", {{"action", "view_chat"}, {"referenceId", ".."}}, link(K::chat, ".."), "/chat/%2E%2E"},
        {"space id with a slash", {{"type", "space_join_request_approved"}, {"spaceId", "s/../x"}},
         link(K::spaceDetail, "s/../x"), "/space/s%2F..%2Fx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveNotificationDeepLink(c.payload), c.link) << c.what;
        EXPECT_EQ(notificationRouteForData(c.payload), c.location) << c.what;
    }
    EXPECT_EQ(resolveNotificationDeepLink(std::nullopt), std::nullopt);
    EXPECT_EQ(notificationRouteForData(std::nullopt), std::nullopt);
}

TEST(NotificationDeepLinkResolver, PathsOfEveryKindAndTheTextForm) {
    struct Case {
        NotificationDeepLink link;
        std::string location;
    };
    const Case cases[] = {
        {link(K::chat, "r 1"), "/chat/r%201"},
        {link(K::caseDetail, "c1"), "/case/c1"},
        {link(K::article, "a1"), "/article/a1"},
        {link(K::caseFeedback, "c1"), "/case/c1?show-feedback=true"},
        {link(K::calibrationRound, "k/1"), "/calibration/rounds/k%2F1"},
        {link(K::spaceDetail, "s1"), "/space/s1"},
        {link(K::home), "/"},
        {link(K::path, "/notifications"), "/notifications"},
        {link(K::path, "/chat/1"), "/notifications"},
        {link(K::path), "/notifications"},
        {link(K::notifications), "/notifications"},
        {link(K::chat), "/notifications"},
        {link(K::caseDetail, ""), "/notifications"},
        {link(K::article), "/notifications"},
        {link(K::caseFeedback), "/notifications"},
        {link(K::calibrationRound), "/notifications"},
        {link(K::spaceDetail), "/notifications"},
    };
    for (const Case& c : cases) EXPECT_EQ(_pathFor(c.link), c.location) << c.link;
    EXPECT_EQ(link(K::chat, "r1").toString(), "NotificationDeepLink(kind: chat, referenceId: r1)");
    EXPECT_EQ(link(K::home).toString(), "NotificationDeepLink(kind: home, referenceId: null)");
    EXPECT_NE(link(K::chat, "r1"), link(K::article, "r1"));
    EXPECT_NE(link(K::chat, "r1"), link(K::chat, "r2"));
}

class NotificationDeepLinkBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop.setAutoPumpFrames(false);
        router = platform::Router::create(platform::RouterConfig{.routes = {
            platform::GoRoute{.path = "/",
                              .routes = {platform::GoRoute{.path = "chat/:chatId"}, platform::GoRoute{.path = "case/:caseId"},
                                         platform::GoRoute{.path = "notifications"}}},
        }});
        router->go("/");
        loop.runUntilIdle();
    }
    void attach() {
        attachNotificationDeepLinkRouter(
            router, [this] { return signedIn; }, [this](const std::string& l) { stashed.push_back(l); }, bus);
    }

    platform::TestEventLoop loop;
    std::shared_ptr<platform::Router> router;
    NotificationDeepLinkBus bus;
    bool signedIn = true;
    std::vector<std::string> stashed;
};

TEST_F(NotificationDeepLinkBusTest, OnlyTheLastLinkPublishedBeforeAttachingOpensAfterTheFirstFrame) {
    publishNotificationClick(P{{"action", "view_chat"}, {"referenceId", "r1"}}, bus);
    publishNotificationClick(P{{"action", "view_case"}, {"referenceId", "c1"}}, bus);
    attach();
    loop.runUntilIdle();
    EXPECT_EQ(router->location(), "/");
    ASSERT_TRUE(loop.pumpFrame());
    loop.runUntilIdle();
    EXPECT_EQ(router->location(), "/case/c1");
    EXPECT_EQ(bus.value(), std::nullopt);
    EXPECT_TRUE(stashed.empty());
}

TEST_F(NotificationDeepLinkBusTest, AnAttachedAdapterTakesEachLinkAtOnceAndGoesThere) {
    attach();
    loop.pumpFrame();
    publishNotificationClick(P{{"type", "directMessage"}, {"referenceId", "r 2"}}, bus);
    EXPECT_EQ(bus.value(), std::nullopt);
    loop.runUntilIdle();
    EXPECT_EQ(router->location(), "/chat/r%202");
    // The same link again opens again: the bus was emptied in between.
    router->go("/notifications");
    loop.runUntilIdle();
    publishNotificationClick(P{{"type", "directMessage"}, {"referenceId", "r 2"}}, bus);
    loop.runUntilIdle();
    EXPECT_EQ(router->location(), "/chat/r%202");
    EXPECT_FALSE(router->canPop() && router->pages().back().imperative);  // a go, not a push
}

TEST_F(NotificationDeepLinkBusTest, WhileSignedOutTheLocationIsStashedNotOpened) {
    signedIn = false;
    attach();
    publishNotificationClick(P{{"type", "cbdeFeedback"}, {"referenceId", "c1"}}, bus);
    loop.runUntilIdle();
    loop.pumpFrame();
    EXPECT_EQ(stashed, std::vector<std::string>{"/case/c1?show-feedback=true"});
    EXPECT_EQ(router->location(), "/");
}

TEST_F(NotificationDeepLinkBusTest, ASecondAttachIsIgnoredAndFailuresAreSwallowed) {
    attach();
    int others = 0;
    attachNotificationDeepLinkRouter(
        router, [&] { ++others; return true; }, [&](const std::string&) { ++others; }, bus);
    signedIn = false;
    std::vector<std::string> tried;
    // A stash that fails leaves the bus usable for the next link.
    auto failing = [&](const std::string& l) {
        tried.push_back(l);
        throw std::runtime_error("store gone");
    };
    NotificationDeepLinkBus other;
    attachNotificationDeepLinkRouter(router, [] { return false; }, failing, other);
    EXPECT_NO_THROW(publishNotificationClick(P{{"action", "view_week"}}, other));
    EXPECT_NO_THROW(publishNotificationClick(P{{"action", "view_credentials"}}, other));
    EXPECT_EQ(tried, (std::vector<std::string>{"/", "/settings/credentials"}));
    publishNotificationClick(P{{"action", "view_case"}, {"referenceId", "c1"}}, bus);
    loop.runUntilIdle();
    EXPECT_EQ(others, 0);
    EXPECT_EQ(stashed, std::vector<std::string>{"/case/c1"});
}

TEST_F(NotificationDeepLinkBusTest, AnAbsentPayloadDoesNothingAndAnEqualValueTellsNobody) {
    int told = 0;
    bus.addListener([&] { ++told; });
    publishNotificationClick(std::nullopt, bus);
    EXPECT_EQ(told, 0);
    bus.set(link(K::home));
    bus.set(link(K::home));
    EXPECT_EQ(told, 1);
}

TEST_F(NotificationDeepLinkBusTest, AWeeklyDigestTapIsReportedOnceAsAPushClickAndOpensTheList) {
    std::vector<DigestClick> sent;
    auto sender = std::make_shared<const DigestClickSender>([&](const DigestClick& c) {
        sent.push_back(c);
        return platform::makeReadyFuture();
    });
    digestClicks().attach(sender);
    attach();
    publishNotificationClick(P{{"type", "weeklyDigest"}, {"digestId", "0F8FAD5B-D9CB-469F-A165-70867728950E"}}, bus);
    loop.runUntilIdle();
    publishNotificationClick(P{{"type", "weeklyDigest"}}, bus);
    publishNotificationClick(P{{"type", "weeklyDigest"}, {"digestId", "not-a-uuid"}}, bus);
    loop.runUntilIdle();
    digestClicks().detach(sender);
    EXPECT_EQ(sent, (std::vector<DigestClick>{DigestClick{kDigest, "push"}}));
    EXPECT_EQ(router->location(), "/notifications");
}

}  // namespace
}  // namespace quorvane
