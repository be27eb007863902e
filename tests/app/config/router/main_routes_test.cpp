#include "router_test_support.h"

#include "app/config/router/main_routes.h"

using namespace quorvane;
using namespace platform;
using quorvane::testing::RouterFixture;

namespace {
template <class R, class F>
std::string with(F set) {
    R r;
    set(r);
    return r.location();
}
}  // namespace

TEST(MainRoutesLocationTest, RecordsMakeEncodedLocations) {
    CaseDetailPageRoute c;
    c.caseId = "a/b";
    c.showFeedback = true;
    EXPECT_EQ(c.location(), "/case/a%2Fb?show-feedback=true");
    c.showFeedback.reset();
    EXPECT_EQ(c.location(), "/case/a%2Fb");
    c.scrollToComments = false;
    c.showFeedback = false;
    EXPECT_EQ(c.location(), "/case/a%2Fb?scroll-to-comments=false&show-feedback=false");

    EXPECT_EQ(CreateCasePageRoute{}.location(), "/create-case");
    CreateCasePageRoute cc;
    cc.spaceId = "s 1";
    cc.enableMultiSpace = false;
    EXPECT_EQ(cc.location(), "/create-case?space-id=s%201&enable-multi-space=false");

    ProfileSettingsPageRoute ps;
    ps.initialTabIndex = 3;
    EXPECT_EQ(ps.location(), "/account/settings?initial-tab-index=3");

    StudentPortfolioPageRoute sp;
    sp.spaceId = "x?y";
    sp.studentId = "é";
    EXPECT_EQ(sp.location(), "/space/x%3Fy/students/%C3%A9");

    EditCasePageRoute ec;
    ec.caseId = "7#";
    EXPECT_EQ(ec.location(), "/case/7%23/edit");

    AdminSpaceDetailPageRoute ad;
    ad.spaceId = "2";
    ad.tab = "members";
    EXPECT_EQ(ad.location(), "/admin/spaces/2?tab=members");

    CreateInvitePageRoute ci;
    ci.contextType = "space";
    ci.contextId = "s&1";
    EXPECT_EQ(ci.location(), "/invites/create?context-type=space&context-id=s%261");

    CreateChatRoute chat;
    EXPECT_EQ(chat.location(), "/create-chat");
    chat.uid = "u 7";
    EXPECT_EQ(chat.location(), "/create-chat?uid=u%207");

    MainPageRoute m;
    EXPECT_EQ(m.location(), "/");
    m.tab = "me";
    EXPECT_EQ(m.location(), "/?tab=me");
    EmailTemplateEditorPageRoute et;
    et.templateId = "t/1";
    EXPECT_EQ(et.location(), "/admin/emails/templates/t%2F1");
    WaitlistApplicationDetailsPageRoute wa;
    wa.applicationId = "a1";
    EXPECT_EQ(wa.location(), "/admin/waitlist/application/a1");
}

class MainRoutesTest : public RouterFixture {};

TEST_F(MainRoutesTest, EveryRecordsLocationReachesItsOwnRoute) {
    auto r = signedIn();
    struct Case {
        std::string location;
        std::string name;
    };
    auto loc = [](const TypedRoute& t) { return t.location(); };
    CaseDetailPageRoute caseRoute;
    caseRoute.caseId = "a/b";
    MessagesPageRoute chat;
    chat.chatId = "c 1";
    std::vector<Case> cases = {
        {loc(caseRoute), "case"},
        {loc(chat), "chat"},
        {with<ChatDetailsRoute>([](auto& x) { x.chatId = "c1"; }), "chat-details"},
        {with<EditChatPageRoute>([](auto& x) { x.chatId = "c1"; }), "edit-chat"},
        {with<ArticlePageRoute>([](auto& x) { x.articleId = "a"; }), "article"},
        {with<EditArticlePageRoute>([](auto& x) { x.articleId = "a"; }), "edit-article"},
        {with<ImageCommentViewRoute>([](auto& x) { x.caseId = "k"; }), "image-comment"},
        {with<PublicProfilePageRoute>([](auto& x) { x.uid = "u"; }), "public-profile"},
        {with<SpaceDetailPageRoute>([](auto& x) { x.spaceId = "s"; }), "space-detail"},
        {with<SpacePostFeedPageRoute>([](auto& x) { x.spaceId = "s"; }), "space-feed"},
        {with<AuthedInviteLinkPageRoute>([](auto& x) { x.inviteId = "i"; }), "authed-invite-link"},
        {with<AuthedPasswordResetPageRoute>([](auto& x) { x.correspondenceId = "r"; }), "authed-reset-password"},
        {with<ActivateAccountPageRoute>([](auto& x) { x.token = "t"; }), "activate"},
        {"/invites", "invites"},
        {"/create-space", "create-space"},
        {"/create-chat?uid=u7", "create-chat"},
        {"/me/progress", "my-progress"},
        {"/password", "change-password"},
        {"/admin", "admin"},
        {"/admin/spaces", "admin-spaces"},
        {"/admin/spaces/analytics", "admin-spaces-analytics"},
        {"/admin/spaces/analytics2", "admin-space-detail"},
        {"/admin/users", "admin-users"},
        {"/admin/users/invite", "admin-users-invite"},
        {"/admin/users/analytics", "admin-users-analytics"},
        {"/admin/users/admins", "admin-users-admins"},
        {"/admin/waitlist/application/x", "admin-waitlist-application-details"},
        {"/admin/emails/templates", "admin-email-templates"},
        {"/admin/emails/templates/t1", "admin-email-template-editor"},
        {"/referrals/leaderboard", "referral-leaderboard"},
        {"/%40ann", "handle-profile-encoded"},
    };
    for (const auto& c : cases) {
        go(r, c.location);
        ASSERT_NE(r->top(), nullptr) << c.location;
        EXPECT_EQ(r->top()->state.name, c.name) << c.location;
        EXPECT_EQ(r->location(), c.location);
    }
    go(r, "/admin/spaces/analytics2");
    EXPECT_EQ(AdminSpaceDetailPageRoute::fromState(r->top()->state).spaceId, "analytics2");
    go(r, caseRoute.location());
    EXPECT_EQ(CaseDetailPageRoute::fromState(r->top()->state).caseId, "a/b");
}

TEST_F(MainRoutesTest, QueryValuesConvertOrShowTheNotFoundPage) {
    auto r = signedIn();
    go(r, "/case/1?scroll-to-comments=false");
    auto rec = CaseDetailPageRoute::fromState(r->top()->state);
    EXPECT_EQ(rec.scrollToComments, false);
    EXPECT_FALSE(rec.showFeedback.has_value());

    go(r, "/case/1?scroll-to-comments=yes");
    ASSERT_NE(r->top(), nullptr);
    EXPECT_EQ(r->top()->route, nullptr);  // the router's error page: the not-found page
    EXPECT_EQ(r->top()->state.error, "Cannot convert \"yes\" into a bool.");
    EXPECT_EQ(r->location(), "/case/1?scroll-to-comments=yes");

    go(r, "/create-case?enable-multi-space=TRUE");
    EXPECT_EQ(r->top()->route, nullptr);

    go(r, "/account/settings?initial-tab-index=abc");
    EXPECT_EQ(r->top()->state.name, "profile-settings");
    EXPECT_FALSE(ProfileSettingsPageRoute::fromState(r->top()->state).initialTabIndex.has_value());
}

TEST_F(MainRoutesTest, ExtrasTravelWithPushAndStayOutOfTheLocation) {
    auto r = signedIn();
    go(r, "/");
    EditCasePageRoute edit;
    edit.caseId = "c1";
    edit.caseModel = std::string("the case");
    edit.push(*r).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(r->top()->state.name, "edit-case");
    EXPECT_EQ(r->top()->state.extraAs<std::string>(), "the case");
    EXPECT_EQ(EditCasePageRoute::fromState(r->top()->state).location(), "/case/c1/edit");

    CreateChatRoute chat;
    chat.members = std::vector<std::string>{"u1"};
    r->push(chat.location() + "?uid=u9", chat.members).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(r->top()->state.queryParameter("uid"), "u9");
    EXPECT_TRUE(CreateChatRoute::fromState(r->top()->state).members.has_value());
}

TEST(EditCaseRouteEntryTest, WaitsForPhotosThenFindsOrFetchesTheCase) {
    TestEventLoop loop;
    EditCaseRouteEntryState entry;
    int fetches = 0;
    Promise<bool> answer;
    auto fetch = [&] {
        ++fetches;
        return answer.future();
    };
    using In = EditCaseRouteEntryState::Inputs;
    EXPECT_EQ(entry.build(In{true, true, true, true}, fetch), EditCaseEntryView::waitingForPhotos);
    EXPECT_EQ(entry.build(In{false, true, false, false}, fetch), EditCaseEntryView::editor);
    // Before the post controller has a value: loading, no fetch.
    EXPECT_EQ(entry.build(In{false, false, false, false}, fetch), EditCaseEntryView::loading);
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(entry.build(In{false, false, true, false}, fetch), EditCaseEntryView::loading);
    EXPECT_EQ(entry.build(In{false, false, true, false}, fetch), EditCaseEntryView::loading);
    EXPECT_EQ(fetches, 1);
    answer.setValue(false);
    loop.runUntilIdle();
    EXPECT_EQ(entry.build(In{false, false, true, false}, fetch), EditCaseEntryView::unavailable);
    entry.retry();
    answer = Promise<bool>();
    EXPECT_EQ(entry.build(In{false, false, true, false}, fetch), EditCaseEntryView::loading);
    EXPECT_EQ(fetches, 2);
    answer.setValue(true);
    loop.runUntilIdle();
    EXPECT_FALSE(entry.fetchFailed());
    EXPECT_EQ(entry.build(In{false, false, true, true}, fetch), EditCaseEntryView::editor);
}
