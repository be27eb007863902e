#include "app/config/router/main_routes.h"

#include "app/config/router/app_router.h"
#include "app/config/router/feature_locations.h"
#include "app/config/router/router_hooks.h"
#include "app/config/router/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "platform/async/best_effort.h"

namespace quorvane {

using namespace platform;

namespace {

// The page that has arrived under the route's name; until then one that
// names it and its arguments.
Gtk::Widget* arrivedOrPlaceholder(RouteContext& ctx, const RouterState& s, const std::string& page,
                                  const PageArguments& args = {}) {
    if (Gtk::Widget* built = arrivedPage(ctx, s, s.name)) return built;
    return placeholderPage(page, args);
}

// The navigation shell around pages outside the main page comes with the
// page shell; until then the page names it.
PageArguments inShell(bool wideOnly, PageArguments args, const std::string& location = {}) {
    args.emplace_back("shell", std::string("AppNavShell, wideOnly ") + boolText(wideOnly) +
                                   (location.empty() ? "" : ", location " + location));
    return args;
}

}  // namespace

// ---------------------------------------------------------------------------
// "/"

MainPageRoute MainPageRoute::fromState(const RouterState& s) {
    MainPageRoute r;
    r.tab = queryText(s, "tab");
    return r;
}
std::string MainPageRoute::location() const { return LocationBuilder().path("/").query("tab", tab).build(); }
Gtk::Widget* MainPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "MainPage", {{"tab", orNone(tab)}});
}

// ---------------------------------------------------------------------------
// "/account" and its children

PersonalProfilePageRoute PersonalProfilePageRoute::fromState(const RouterState&) { return {}; }
std::string PersonalProfilePageRoute::location() const { return "/account"; }
Gtk::Widget* PersonalProfilePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("ProfilePage", inShell(true, {{"memberId", "(own profile)"}}));
}
Future<std::optional<std::string>> PersonalProfilePageRoute::redirect(RouteContext& ctx, const RouterState& s) const {
    if (s.path() != "/account") return noRedirect();  // not for the child routes
    // Any failure leaves the location as it is.
    std::optional<std::string> own;
    platform::bestEffort("own profile redirect",
                         [&] { own = AppRouter::ownProfileLocation(routerHooksOf(ctx)->currentMember(ctx)); });
    if (own && *own != "/account") return redirectTo(*own);
    return noRedirect();
}

ProfileSettingsPageRoute ProfileSettingsPageRoute::fromState(const RouterState& s) {
    ProfileSettingsPageRoute r;
    r.initialTabIndex = queryInt(s, "initial-tab-index");
    return r;
}
std::string ProfileSettingsPageRoute::location() const {
    return LocationBuilder().path("/account/settings").query("initial-tab-index", initialTabIndex).build();
}
Gtk::Widget* ProfileSettingsPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("ProfileSettingsPage", {{"initialTabIndex", std::to_string(initialTabIndex.value_or(0))}});
}
Future<std::optional<std::string>> ProfileSettingsPageRoute::redirect(RouteContext&, const RouterState&) const {
    return initialTabIndex.value_or(0) >= 5 ? redirectTo("/settings") : noRedirect();
}

OrganizationMembershipsPageRoute OrganizationMembershipsPageRoute::fromState(const RouterState&) { return {}; }
std::string OrganizationMembershipsPageRoute::location() const { return "/account/organizations"; }
Gtk::Widget* OrganizationMembershipsPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("OrganizationMembershipsPage");
}

// ---------------------------------------------------------------------------
// Invitations

InvitesListPageRoute InvitesListPageRoute::fromState(const RouterState&) { return {}; }
std::string InvitesListPageRoute::location() const { return "/invites"; }
Gtk::Widget* InvitesListPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("InvitesListPage");
}

CreateInvitePageRoute CreateInvitePageRoute::fromState(const RouterState& s) {
    CreateInvitePageRoute r;
    r.contextType = queryText(s, "context-type");
    r.contextId = queryText(s, "context-id");
    return r;
}
std::string CreateInvitePageRoute::location() const {
    return LocationBuilder().path("/invites/create").query("context-type", contextType).query("context-id", contextId).build();
}
Gtk::Widget* CreateInvitePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("CreateInvitePage", {{"contextType", orNone(contextType)}, {"contextId", orNone(contextId)}});
}

AuthedInviteLinkPageRoute AuthedInviteLinkPageRoute::fromState(const RouterState& s) {
    AuthedInviteLinkPageRoute r;
    r.inviteId = pathParam(s, "inviteId");
    return r;
}
std::string AuthedInviteLinkPageRoute::location() const { return LocationBuilder().path("/invite").segment(inviteId).build(); }
Gtk::Widget* AuthedInviteLinkPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("AuthedInviteLinkPage", {{"inviteId", inviteId}});
}

AuthedPasswordResetPageRoute AuthedPasswordResetPageRoute::fromState(const RouterState& s) {
    AuthedPasswordResetPageRoute r;
    r.correspondenceId = pathParam(s, "correspondenceId");
    return r;
}
std::string AuthedPasswordResetPageRoute::location() const {
    return LocationBuilder().path("/reset-password").segment(correspondenceId).build();
}
Gtk::Widget* AuthedPasswordResetPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("EmailPasswordResetPage", {{"correspondenceId", correspondenceId}, {"openedSignedIn", "true"}});
}

// ---------------------------------------------------------------------------
// Cases

CaseDetailPageRoute CaseDetailPageRoute::fromState(const RouterState& s) {
    CaseDetailPageRoute r;
    r.caseId = pathParam(s, "caseId");
    r.scrollToComments = queryBool(s, "scroll-to-comments");
    r.showFeedback = queryBool(s, "show-feedback");
    return r;
}
std::string CaseDetailPageRoute::location() const {
    return LocationBuilder()
        .path("/case")
        .segment(caseId)
        .query("scroll-to-comments", scrollToComments)
        .query("show-feedback", showFeedback)
        .build();
}
Gtk::Widget* CaseDetailPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "CaseDetailPage",
                                {{"caseId", caseId},
                                 {"scrollToComments", boolText(scrollToComments.value_or(false))},
                                 {"showFeedback", boolText(showFeedback.value_or(false))}});
}

EditCasePageRoute EditCasePageRoute::fromState(const RouterState& s) {
    EditCasePageRoute r;
    r.caseId = pathParam(s, "caseId");
    r.caseModel = s.extra;
    return r;
}
std::string EditCasePageRoute::location() const {
    return LocationBuilder().path("/case").segment(caseId).path("/edit").build();
}
Gtk::Widget* EditCasePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("EditCaseRouteEntry", {{"caseId", caseId}, {"case", caseModel.has_value() ? "given" : "(none)"}});
}
Future<bool> EditCasePageRoute::onExit(RouteContext& ctx, const RouterState& s) const {
    return routerHooksOf(ctx)->confirmRouteExit(ctx, s);
}

ImageCommentViewRoute ImageCommentViewRoute::fromState(const RouterState& s) {
    ImageCommentViewRoute r;
    r.caseId = pathParam(s, "caseId");
    r.arguments = s.extra;
    return r;
}
std::string ImageCommentViewRoute::location() const {
    return LocationBuilder().path("/case").segment(caseId).path("/image-comment").build();
}
Gtk::Widget* ImageCommentViewRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (arguments.has_value()) return arrivedOrPlaceholder(ctx, s, "ImageCommentView", {{"caseId", caseId}});
    return placeholderPage("ImageCommentRouteEntry", {{"caseId", caseId}, {"arguments", "(none)"}});
}

// ---------------------------------------------------------------------------
// Chats

MessagesPageRoute MessagesPageRoute::fromState(const RouterState& s) {
    MessagesPageRoute r;
    r.chatId = pathParam(s, "chatId");
    return r;
}
std::string MessagesPageRoute::location() const { return LocationBuilder().path("/chat").segment(chatId).build(); }
Gtk::Widget* MessagesPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("MessagesPage", {{"chatId", chatId}, {"standalone", "true"}});
}

ChatDetailsRoute ChatDetailsRoute::fromState(const RouterState& s) {
    ChatDetailsRoute r;
    r.chatId = pathParam(s, "chatId");
    r.messages = s.extra;
    return r;
}
std::string ChatDetailsRoute::location() const {
    return LocationBuilder().path("/chat").segment(chatId).path("/details").build();
}
Gtk::Widget* ChatDetailsRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("ChatDetailsPage", {{"chatId", chatId}, {"messages", messages.has_value() ? "given" : "(none)"}});
}

EditChatPageRoute EditChatPageRoute::fromState(const RouterState& s) {
    EditChatPageRoute r;
    r.chatId = pathParam(s, "chatId");
    return r;
}
std::string EditChatPageRoute::location() const {
    return LocationBuilder().path("/chat").segment(chatId).path("/edit").build();
}
Gtk::Widget* EditChatPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("EditChatPage", {{"chatId", chatId}});
}

// ---------------------------------------------------------------------------
// Articles

ArticlePageRoute ArticlePageRoute::fromState(const RouterState& s) {
    ArticlePageRoute r;
    r.articleId = pathParam(s, "articleId");
    return r;
}
std::string ArticlePageRoute::location() const { return LocationBuilder().path("/article").segment(articleId).build(); }
Gtk::Widget* ArticlePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("ArticlePage", {{"articleId", articleId}});
}

EditArticlePageRoute EditArticlePageRoute::fromState(const RouterState& s) {
    EditArticlePageRoute r;
    r.articleId = pathParam(s, "articleId");
    r.article = s.extra;
    return r;
}
std::string EditArticlePageRoute::location() const {
    return LocationBuilder().path("/article").segment(articleId).path("/edit").build();
}
Gtk::Widget* EditArticlePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("EditArticleRouteEntry",
                           {{"articleId", articleId}, {"article", article.has_value() ? "given" : "(none)"}});
}

CreateArticlePageRoute CreateArticlePageRoute::fromState(const RouterState& s) {
    CreateArticlePageRoute r;
    r.spaceId = queryText(s, "space-id");
    return r;
}
std::string CreateArticlePageRoute::location() const {
    return LocationBuilder().path("/create-article").query("space-id", spaceId).build();
}
Gtk::Widget* CreateArticlePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("CreateArticlePage", {{"spaceId", orNone(spaceId)}});
}

// ---------------------------------------------------------------------------
// Creating chats, cases and spaces

CreateChatRoute CreateChatRoute::fromState(const RouterState& s) {
    CreateChatRoute r;
    r.uid = queryText(s, "uid");
    r.members = s.extra;
    return r;
}
std::string CreateChatRoute::location() const { return LocationBuilder().path("/create-chat").query("uid", uid).build(); }
Gtk::Widget* CreateChatRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("CreateChatPage",
                           {{"members", members.has_value() ? "given" : "(none)"}, {"uid", orNone(uid)}});
}

CreateCasePageRoute CreateCasePageRoute::fromState(const RouterState& s) {
    CreateCasePageRoute r;
    r.spaceId = queryText(s, "space-id");
    r.enableMultiSpace = queryBool(s, "enable-multi-space");
    return r;
}
std::string CreateCasePageRoute::location() const {
    return LocationBuilder()
        .path("/create-case")
        .query("space-id", spaceId)
        .query("enable-multi-space", enableMultiSpace)
        .build();
}
Gtk::Widget* CreateCasePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("CreateCasePage",
                           {{"spaceId", orNone(spaceId)}, {"multiSpace", boolText(enableMultiSpace.value_or(true))}});
}

CreateSpacePageRoute CreateSpacePageRoute::fromState(const RouterState&) { return {}; }
std::string CreateSpacePageRoute::location() const { return "/create-space"; }
Gtk::Widget* CreateSpacePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("CreateSpacePage");
}

// ---------------------------------------------------------------------------
// People, settings and other single pages

PublicProfilePageRoute PublicProfilePageRoute::fromState(const RouterState& s) {
    PublicProfilePageRoute r;
    r.uid = pathParam(s, "uid");
    return r;
}
std::string PublicProfilePageRoute::location() const { return LocationBuilder().path("/public-profile").segment(uid).build(); }
Gtk::Widget* PublicProfilePageRoute::build(RouteContext& ctx, const RouterState&) const {
    return inPageShell(ctx, placeholderPage("ProfilePage", {{"memberId", uid}}), PageShellOptions{true, "", ""});
}

SettingsPageRoute SettingsPageRoute::fromState(const RouterState&) { return {}; }
std::string SettingsPageRoute::location() const { return "/settings"; }
Gtk::Widget* SettingsPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("ProfileSettingsPage", {{"initialTabIndex", "5"}});
}

ChangePasswordPageRoute ChangePasswordPageRoute::fromState(const RouterState&) { return {}; }
std::string ChangePasswordPageRoute::location() const { return "/password"; }
Gtk::Widget* ChangePasswordPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* page = arrivedPage(ctx, s, "change-password")) return page;
    return placeholderPage("ResetPassScreen");
}

NotificationsPageRoute NotificationsPageRoute::fromState(const RouterState&) { return {}; }
std::string NotificationsPageRoute::location() const { return "/notifications"; }
Gtk::Widget* NotificationsPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("NotificationsPage");
}

ColleaguesPageRoute ColleaguesPageRoute::fromState(const RouterState&) { return {}; }
std::string ColleaguesPageRoute::location() const { return "/colleagues"; }
Gtk::Widget* ColleaguesPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("ColleaguesPage", inShell(true, {}));
}

RoadmapPageRoute RoadmapPageRoute::fromState(const RouterState&) { return {}; }
std::string RoadmapPageRoute::location() const { return "/roadmap"; }

std::string HelpPageRoute::location() const { return "/help"; }
std::string LoginPageRoute::location() const { return "/login"; }
Gtk::Widget* RoadmapPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    Gtk::Widget* page = arrivedPage(ctx, s, "roadmap");
    return inPageShell(ctx, page ? page : placeholderPage("RoadmapPage", {{"section", orNone(queryText(s, "section"))}}),
                       PageShellOptions{false, "", FeatureLocations::roadmap()});
}

MyProgressPageRoute MyProgressPageRoute::fromState(const RouterState&) { return {}; }
std::string MyProgressPageRoute::location() const { return "/me/progress"; }
Gtk::Widget* MyProgressPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "MyProgressPage");
}

ActivateAccountPageRoute ActivateAccountPageRoute::fromState(const RouterState& s) {
    ActivateAccountPageRoute r;
    r.token = pathParam(s, "token");
    return r;
}
std::string ActivateAccountPageRoute::location() const { return LocationBuilder().path("/activate").segment(token).build(); }
Gtk::Widget* ActivateAccountPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("ActivateAccountPage", {{"token", token}, {"openedSignedIn", "true"}});
}

// ---------------------------------------------------------------------------
// Spaces

SpaceDetailPageRoute SpaceDetailPageRoute::fromState(const RouterState& s) {
    SpaceDetailPageRoute r;
    r.spaceId = pathParam(s, "spaceId");
    return r;
}
std::string SpaceDetailPageRoute::location() const { return LocationBuilder().path("/space").segment(spaceId).build(); }
Gtk::Widget* SpaceDetailPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("SpaceDetailView", {{"spaceId", spaceId}});
}

SpacePostFeedPageRoute SpacePostFeedPageRoute::fromState(const RouterState& s) {
    SpacePostFeedPageRoute r;
    r.spaceId = pathParam(s, "spaceId");
    return r;
}
std::string SpacePostFeedPageRoute::location() const {
    return LocationBuilder().path("/space").segment(spaceId).path("/feed").build();
}
Gtk::Widget* SpacePostFeedPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("SpacePostFeed", {{"spaceId", spaceId}});
}

StudentPortfolioPageRoute StudentPortfolioPageRoute::fromState(const RouterState& s) {
    StudentPortfolioPageRoute r;
    r.spaceId = pathParam(s, "spaceId");
    r.studentId = pathParam(s, "studentId");
    return r;
}
std::string StudentPortfolioPageRoute::location() const {
    return LocationBuilder().path("/space").segment(spaceId).path("/students").segment(studentId).build();
}
Gtk::Widget* StudentPortfolioPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("StudentPortfolioPage", {{"spaceId", spaceId}, {"studentId", studentId}});
}

// ---------------------------------------------------------------------------
// Administration

AdminDashboardPageRoute AdminDashboardPageRoute::fromState(const RouterState&) { return {}; }
std::string AdminDashboardPageRoute::location() const { return "/admin"; }
Gtk::Widget* AdminDashboardPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "AdminDashboardPage");
}

SpaceListManagementPageRoute SpaceListManagementPageRoute::fromState(const RouterState&) { return {}; }
std::string SpaceListManagementPageRoute::location() const { return "/admin/spaces"; }
Gtk::Widget* SpaceListManagementPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "SpaceListManagementPage");
}

SpaceAnalyticsPageRoute SpaceAnalyticsPageRoute::fromState(const RouterState&) { return {}; }
std::string SpaceAnalyticsPageRoute::location() const { return "/admin/spaces/analytics"; }
Gtk::Widget* SpaceAnalyticsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "SpaceAnalyticsPage");
}

AdminSpaceDetailPageRoute AdminSpaceDetailPageRoute::fromState(const RouterState& s) {
    AdminSpaceDetailPageRoute r;
    r.spaceId = pathParam(s, "spaceId");
    r.tab = queryText(s, "tab");
    return r;
}
std::string AdminSpaceDetailPageRoute::location() const {
    return LocationBuilder().path("/admin/spaces").segment(spaceId).query("tab", tab).build();
}
Gtk::Widget* AdminSpaceDetailPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "AdminSpaceDetailPage", {{"spaceId", spaceId}, {"tab", orNone(tab)}});
}

UserListManagementPageRoute UserListManagementPageRoute::fromState(const RouterState&) { return {}; }
std::string UserListManagementPageRoute::location() const { return "/admin/users"; }
Gtk::Widget* UserListManagementPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "UserListManagementPage");
}

UserInvitationPageRoute UserInvitationPageRoute::fromState(const RouterState&) { return {}; }
std::string UserInvitationPageRoute::location() const { return "/admin/users/invite"; }
Gtk::Widget* UserInvitationPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "UserInvitationPage");
}

UserAnalyticsPageRoute UserAnalyticsPageRoute::fromState(const RouterState&) { return {}; }
std::string UserAnalyticsPageRoute::location() const { return "/admin/users/analytics"; }
Gtk::Widget* UserAnalyticsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "UserAnalyticsPage");
}

AdminManagementPageRoute AdminManagementPageRoute::fromState(const RouterState&) { return {}; }
std::string AdminManagementPageRoute::location() const { return "/admin/users/admins"; }
Gtk::Widget* AdminManagementPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "AdminManagementPage");
}

WaitlistManagementPageRoute WaitlistManagementPageRoute::fromState(const RouterState&) { return {}; }
std::string WaitlistManagementPageRoute::location() const { return "/admin/waitlist"; }
Gtk::Widget* WaitlistManagementPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "WaitlistManagementPage");
}

WaitlistApplicationDetailsPageRoute WaitlistApplicationDetailsPageRoute::fromState(const RouterState& s) {
    WaitlistApplicationDetailsPageRoute r;
    r.applicationId = pathParam(s, "applicationId");
    return r;
}
std::string WaitlistApplicationDetailsPageRoute::location() const {
    return LocationBuilder().path("/admin/waitlist/application").segment(applicationId).build();
}
Gtk::Widget* WaitlistApplicationDetailsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "WaitlistApplicationDetailsPage", {{"applicationId", applicationId}});
}

EmailTemplatesPageRoute EmailTemplatesPageRoute::fromState(const RouterState&) { return {}; }
std::string EmailTemplatesPageRoute::location() const { return "/admin/emails/templates"; }
Gtk::Widget* EmailTemplatesPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "EmailTemplatesPage");
}

EmailTemplateEditorPageRoute EmailTemplateEditorPageRoute::fromState(const RouterState& s) {
    EmailTemplateEditorPageRoute r;
    r.templateId = pathParam(s, "templateId");
    return r;
}
std::string EmailTemplateEditorPageRoute::location() const {
    return LocationBuilder().path("/admin/emails/templates").segment(templateId).build();
}
Gtk::Widget* EmailTemplateEditorPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "EmailTemplateEditorPage", {{"templateId", templateId}});
}

// ---------------------------------------------------------------------------
// The tree

std::vector<GoRoute> mainPageRoutes() {
    return {typedGoRoute<MainPageRoute>(
        "/", "main",
        {
            typedGoRoute<PersonalProfilePageRoute>(
                "account", "profile",
                {
                    typedGoRoute<ProfileSettingsPageRoute>("settings", "profile-settings"),
                    typedGoRoute<OrganizationMembershipsPageRoute>("organizations", "manage-organizations"),
                }),
            typedGoRoute<InvitesListPageRoute>("invites", "invites",
                                               {typedGoRoute<CreateInvitePageRoute>("create", "create-invite")}),
            typedGoRoute<AuthedInviteLinkPageRoute>("invite/:inviteId", "authed-invite-link"),
            typedGoRoute<AuthedPasswordResetPageRoute>("reset-password/:correspondenceId", "authed-reset-password"),
            typedGoRoute<CaseDetailPageRoute>("case/:caseId", "case",
                                              {
                                                  typedGoRoute<EditCasePageRoute>("edit", "edit-case"),
                                                  typedGoRoute<ImageCommentViewRoute>("image-comment", "image-comment"),
                                              }),
            typedGoRoute<MessagesPageRoute>("chat/:chatId", "chat",
                                            {
                                                typedGoRoute<ChatDetailsRoute>("details", "chat-details"),
                                                typedGoRoute<EditChatPageRoute>("edit", "edit-chat"),
                                            }),
            typedGoRoute<ArticlePageRoute>("article/:articleId", "article",
                                           {typedGoRoute<EditArticlePageRoute>("edit", "edit-article")}),
            typedGoRoute<CreateArticlePageRoute>("create-article", "create-article"),
            typedGoRoute<CreateChatRoute>("create-chat", "create-chat"),
            typedGoRoute<CreateCasePageRoute>("create-case", "create-case"),
            typedGoRoute<CreateSpacePageRoute>("create-space", "create-space"),
            typedGoRoute<PublicProfilePageRoute>("public-profile/:uid", "public-profile"),
            typedGoRoute<SettingsPageRoute>("settings", "settings"),
            typedGoRoute<ChangePasswordPageRoute>("password", "change-password"),
            typedGoRoute<NotificationsPageRoute>("notifications", "notifications"),
            typedGoRoute<ColleaguesPageRoute>("colleagues", "colleagues"),
            typedGoRoute<RoadmapPageRoute>("roadmap", "roadmap"),
            typedGoRoute<MyProgressPageRoute>("me/progress", "my-progress"),
            typedGoRoute<ActivateAccountPageRoute>("activate/:token", "activate"),
            typedGoRoute<SpaceDetailPageRoute>(
                "space/:spaceId", "space-detail",
                {
                    typedGoRoute<SpacePostFeedPageRoute>("feed", "space-feed"),
                    typedGoRoute<StudentPortfolioPageRoute>("students/:studentId", "student-portfolio"),
                }),
            typedGoRoute<AdminDashboardPageRoute>(
                "admin", "admin",
                {
                    typedGoRoute<SpaceListManagementPageRoute>("spaces", "admin-spaces"),
                    typedGoRoute<SpaceAnalyticsPageRoute>("spaces/analytics", "admin-spaces-analytics"),
                    typedGoRoute<AdminSpaceDetailPageRoute>("spaces/:spaceId", "admin-space-detail"),
                    typedGoRoute<UserListManagementPageRoute>("users", "admin-users"),
                    typedGoRoute<UserInvitationPageRoute>("users/invite", "admin-users-invite"),
                    typedGoRoute<UserAnalyticsPageRoute>("users/analytics", "admin-users-analytics"),
                    typedGoRoute<AdminManagementPageRoute>("users/admins", "admin-users-admins"),
                    typedGoRoute<WaitlistManagementPageRoute>(
                        "waitlist", "admin-waitlist",
                        {typedGoRoute<WaitlistApplicationDetailsPageRoute>("application/:applicationId",
                                                                           "admin-waitlist-application-details")}),
                    typedGoRoute<EmailTemplatesPageRoute>(
                        "emails/templates", "admin-email-templates",
                        {typedGoRoute<EmailTemplateEditorPageRoute>(":templateId", "admin-email-template-editor")}),
                }),
        })};
}

// ---------------------------------------------------------------------------
// Route entries that wait for data

EditCaseEntryView EditCaseRouteEntryState::build(const Inputs& in, const std::function<Future<bool>()>& fetch) {
    if (in.photosUploading) return EditCaseEntryView::waitingForPhotos;
    bool haveCase = in.givenCase || (in.controllerHasValue && in.foundLoaded);
    if (haveCase) return EditCaseEntryView::editor;
    if (fetchFailed_) return EditCaseEntryView::unavailable;
    if (fetchRequested_ || !in.controllerHasValue) return EditCaseEntryView::loading;
    fetchRequested_ = true;
    Future<bool> f;
    try {
        f = fetch();
    } catch (...) {
        f = Future<bool>::failed(std::current_exception());
    }
    f.onResult(lifetime_.guard([this](const bool* ok, std::exception_ptr) {
        if (!ok || !*ok) fetchFailed_ = true;
    }));
    return EditCaseEntryView::loading;
}

void EditCaseRouteEntryState::retry() {
    fetchRequested_ = false;
    fetchFailed_ = false;
}

SpaceFeedEntryView spaceFeedEntryView(bool listLoading, bool listFailed, bool spaceFound) {
    if (listLoading) return SpaceFeedEntryView::loading;
    if (listFailed) return SpaceFeedEntryView::error;
    return spaceFound ? SpaceFeedEntryView::feed : SpaceFeedEntryView::unavailable;
}

}  // namespace quorvane
