#include "app/config/router/main_routes.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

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
// The tree

std::vector<GoRoute> mainPageRoutes() {
    return {typedRoute<MainPageRoute>(
        "/", {
                 typedRoute<PersonalProfilePageRoute>("account",
                                                      {
                                                          typedRoute<ProfileSettingsPageRoute>("settings"),
                                                          typedRoute<OrganizationMembershipsPageRoute>("organizations"),
                                                      }),
                 typedRoute<InvitesListPageRoute>("invites", {typedRoute<CreateInvitePageRoute>("create")}),
                 typedRoute<AuthedInviteLinkPageRoute>("invite/:inviteId"),
                 typedRoute<AuthedPasswordResetPageRoute>("reset-password/:correspondenceId"),
                 typedRoute<CaseDetailPageRoute>("case/:caseId",
                                                 {
                                                     typedRoute<EditCasePageRoute>("edit"),
                                                     typedRoute<ImageCommentViewRoute>("image-comment"),
                                                 }),
                 typedRoute<MessagesPageRoute>("chat/:chatId",
                                               {
                                                   typedRoute<ChatDetailsRoute>("details"),
                                                   typedRoute<EditChatPageRoute>("edit"),
                                               }),
                 typedRoute<ArticlePageRoute>("article/:articleId", {typedRoute<EditArticlePageRoute>("edit")}),
                 typedRoute<CreateArticlePageRoute>("create-article"),
                 typedRoute<CreateChatRoute>("create-chat"),
                 typedRoute<CreateCasePageRoute>("create-case"),
                 typedRoute<CreateSpacePageRoute>("create-space"),
                 typedRoute<PublicProfilePageRoute>("public-profile/:uid"),
                 typedRoute<SettingsPageRoute>("settings"),
                 typedRoute<ChangePasswordPageRoute>("password"),
                 typedRoute<NotificationsPageRoute>("notifications"),
                 typedRoute<ColleaguesPageRoute>("colleagues"),
                 typedRoute<RoadmapPageRoute>("roadmap"),
                 typedRoute<MyProgressPageRoute>("me/progress"),
                 typedRoute<ActivateAccountPageRoute>("activate/:token"),
                 typedRoute<SpaceDetailPageRoute>("space/:spaceId",
                                                  {
                                                      typedRoute<SpacePostFeedPageRoute>("feed"),
                                                      typedRoute<StudentPortfolioPageRoute>("students/:studentId"),
                                                  }),
                 typedRoute<AdminDashboardPageRoute>(
                     "admin",
                     {
                         typedRoute<SpaceListManagementPageRoute>("spaces"),
                         typedRoute<SpaceAnalyticsPageRoute>("spaces/analytics"),
                         typedRoute<AdminSpaceDetailPageRoute>("spaces/:spaceId"),
                         typedRoute<UserListManagementPageRoute>("users"),
                         typedRoute<UserInvitationPageRoute>("users/invite"),
                         typedRoute<UserAnalyticsPageRoute>("users/analytics"),
                         typedRoute<AdminManagementPageRoute>("users/admins"),
                         typedRoute<WaitlistManagementPageRoute>(
                             "waitlist", {typedRoute<WaitlistApplicationDetailsPageRoute>("application/:applicationId")}),
                         typedRoute<EmailTemplatesPageRoute>("emails/templates",
                                                             {typedRoute<EmailTemplateEditorPageRoute>(":templateId")}),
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

}  // namespace quorvane
