#include "app/config/router/main_routes.h"

#include "app/config/router/placeholder_page.h"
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
    return {typedGoRoute<MainPageRoute>(
        "/", MainPageRoute::kName,
        {
            typedGoRoute<PersonalProfilePageRoute>(
                "account", PersonalProfilePageRoute::kName,
                {
                    typedGoRoute<ProfileSettingsPageRoute>("settings", ProfileSettingsPageRoute::kName),
                    typedGoRoute<OrganizationMembershipsPageRoute>("organizations", OrganizationMembershipsPageRoute::kName),
                }),
            typedGoRoute<InvitesListPageRoute>("invites", InvitesListPageRoute::kName,
                                               {typedGoRoute<CreateInvitePageRoute>("create", CreateInvitePageRoute::kName)}),
            typedGoRoute<AuthedInviteLinkPageRoute>("invite/:inviteId", AuthedInviteLinkPageRoute::kName),
            typedGoRoute<AuthedPasswordResetPageRoute>("reset-password/:correspondenceId", AuthedPasswordResetPageRoute::kName),
            typedGoRoute<CaseDetailPageRoute>("case/:caseId", CaseDetailPageRoute::kName,
                                              {
                                                  typedGoRoute<EditCasePageRoute>("edit", EditCasePageRoute::kName),
                                                  typedGoRoute<ImageCommentViewRoute>("image-comment", ImageCommentViewRoute::kName),
                                              }),
            typedGoRoute<MessagesPageRoute>("chat/:chatId", MessagesPageRoute::kName,
                                            {
                                                typedGoRoute<ChatDetailsRoute>("details", ChatDetailsRoute::kName),
                                                typedGoRoute<EditChatPageRoute>("edit", EditChatPageRoute::kName),
                                            }),
            typedGoRoute<ArticlePageRoute>("article/:articleId", ArticlePageRoute::kName,
                                           {typedGoRoute<EditArticlePageRoute>("edit", EditArticlePageRoute::kName)}),
            typedGoRoute<CreateArticlePageRoute>("create-article", CreateArticlePageRoute::kName),
            typedGoRoute<CreateChatRoute>("create-chat", CreateChatRoute::kName),
            typedGoRoute<CreateCasePageRoute>("create-case", CreateCasePageRoute::kName),
            typedGoRoute<CreateSpacePageRoute>("create-space", CreateSpacePageRoute::kName),
            typedGoRoute<PublicProfilePageRoute>("public-profile/:uid", PublicProfilePageRoute::kName),
            typedGoRoute<SettingsPageRoute>("settings", SettingsPageRoute::kName),
            typedGoRoute<ChangePasswordPageRoute>("password", ChangePasswordPageRoute::kName),
            typedGoRoute<NotificationsPageRoute>("notifications", NotificationsPageRoute::kName),
            typedGoRoute<ColleaguesPageRoute>("colleagues", ColleaguesPageRoute::kName),
            typedGoRoute<RoadmapPageRoute>("roadmap", RoadmapPageRoute::kName),
            typedGoRoute<MyProgressPageRoute>("me/progress", MyProgressPageRoute::kName),
            typedGoRoute<ActivateAccountPageRoute>("activate/:token", ActivateAccountPageRoute::kName),
            typedGoRoute<SpaceDetailPageRoute>(
                "space/:spaceId", SpaceDetailPageRoute::kName,
                {
                    typedGoRoute<SpacePostFeedPageRoute>("feed", SpacePostFeedPageRoute::kName),
                    typedGoRoute<StudentPortfolioPageRoute>("students/:studentId", StudentPortfolioPageRoute::kName),
                }),
            typedGoRoute<AdminDashboardPageRoute>(
                "admin", AdminDashboardPageRoute::kName,
                {
                    typedGoRoute<SpaceListManagementPageRoute>("spaces", SpaceListManagementPageRoute::kName),
                    typedGoRoute<SpaceAnalyticsPageRoute>("spaces/analytics", SpaceAnalyticsPageRoute::kName),
                    typedGoRoute<AdminSpaceDetailPageRoute>("spaces/:spaceId", AdminSpaceDetailPageRoute::kName),
                    typedGoRoute<UserListManagementPageRoute>("users", UserListManagementPageRoute::kName),
                    typedGoRoute<UserInvitationPageRoute>("users/invite", UserInvitationPageRoute::kName),
                    typedGoRoute<UserAnalyticsPageRoute>("users/analytics", UserAnalyticsPageRoute::kName),
                    typedGoRoute<AdminManagementPageRoute>("users/admins", AdminManagementPageRoute::kName),
                    typedGoRoute<WaitlistManagementPageRoute>(
                        "waitlist", WaitlistManagementPageRoute::kName,
                        {typedGoRoute<WaitlistApplicationDetailsPageRoute>("application/:applicationId",
                                                                           WaitlistApplicationDetailsPageRoute::kName)}),
                    typedGoRoute<EmailTemplatesPageRoute>(
                        "emails/templates", EmailTemplatesPageRoute::kName,
                        {typedGoRoute<EmailTemplateEditorPageRoute>(":templateId", EmailTemplateEditorPageRoute::kName)}),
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
