#pragma once
// The typed routes of the main page tree under "/": one record per page,
// holding its path parameters, query values and extra, with its location
// and its page. Features navigate only through these records (or the
// locations they make).
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/config/root/main_tab.h"
#include "platform/ui/widget_lifetime.h"
#include "platform/router/typed_route.h"

namespace quorvane {

using platform::RouteContext;
using platform::RouterState;

// The tree as the signed-in router declares it.
std::vector<platform::GoRoute> mainPageRoutes();

#define QV_ROUTE_COMMON(Name)                                          \
    static Name fromState(const RouterState& state);                   \
    std::string location() const override;                             \
    Gtk::Widget* build(RouteContext& ctx, const RouterState& state) const

struct MainPageRoute : platform::TypedRoute {
    std::optional<std::string> tab;
    QV_ROUTE_COMMON(MainPageRoute);
};

struct PersonalProfilePageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(PersonalProfilePageRoute);
    platform::Future<std::optional<std::string>> redirect(RouteContext& ctx, const RouterState& state) const;
};

struct ProfileSettingsPageRoute : platform::TypedRoute {
    std::optional<std::int64_t> initialTabIndex;
    QV_ROUTE_COMMON(ProfileSettingsPageRoute);
    platform::Future<std::optional<std::string>> redirect(RouteContext& ctx, const RouterState& state) const;
};

struct OrganizationMembershipsPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(OrganizationMembershipsPageRoute);
};

struct InvitesListPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(InvitesListPageRoute);
};

struct CreateInvitePageRoute : platform::TypedRoute {
    std::optional<std::string> contextType;
    std::optional<std::string> contextId;
    QV_ROUTE_COMMON(CreateInvitePageRoute);
};

struct AuthedInviteLinkPageRoute : platform::TypedRoute {
    std::string inviteId;
    QV_ROUTE_COMMON(AuthedInviteLinkPageRoute);
};

struct AuthedPasswordResetPageRoute : platform::TypedRoute {
    std::string correspondenceId;
    QV_ROUTE_COMMON(AuthedPasswordResetPageRoute);
};

struct CaseDetailPageRoute : platform::TypedRoute {
    std::string caseId;
    std::optional<bool> scrollToComments;
    std::optional<bool> showFeedback;
    QV_ROUTE_COMMON(CaseDetailPageRoute);
};

// The extra (the case being edited) stays in memory only.
struct EditCasePageRoute : platform::TypedRoute {
    std::string caseId;
    std::any caseModel;
    QV_ROUTE_COMMON(EditCasePageRoute);
    std::any extra() const override { return caseModel; }
    // Asks "Discard your changes?" when the case was changed.
    platform::Future<bool> onExit(RouteContext& ctx, const RouterState& state) const;
    static constexpr bool exitGuardAsksUser = true;
};

struct ImageCommentViewRoute : platform::TypedRoute {
    std::string caseId;
    std::any arguments;
    QV_ROUTE_COMMON(ImageCommentViewRoute);
    std::any extra() const override { return arguments; }
};

struct MessagesPageRoute : platform::TypedRoute {
    std::string chatId;
    QV_ROUTE_COMMON(MessagesPageRoute);
};

struct ChatDetailsRoute : platform::TypedRoute {
    std::string chatId;
    std::any messages;
    QV_ROUTE_COMMON(ChatDetailsRoute);
    std::any extra() const override { return messages; }
};

struct EditChatPageRoute : platform::TypedRoute {
    std::string chatId;
    QV_ROUTE_COMMON(EditChatPageRoute);
};

struct ArticlePageRoute : platform::TypedRoute {
    std::string articleId;
    QV_ROUTE_COMMON(ArticlePageRoute);
};

struct EditArticlePageRoute : platform::TypedRoute {
    std::string articleId;
    std::any article;
    QV_ROUTE_COMMON(EditArticlePageRoute);
    std::any extra() const override { return article; }
};

struct CreateArticlePageRoute : platform::TypedRoute {
    std::optional<std::string> spaceId;
    QV_ROUTE_COMMON(CreateArticlePageRoute);
};

// Pushed without its extra; the page takes a member list from the
// navigation's extra when there is one, else the record's.
struct CreateChatRoute : platform::TypedRoute {
    std::optional<std::string> uid;
    std::any members;
    QV_ROUTE_COMMON(CreateChatRoute);
};

struct CreateCasePageRoute : platform::TypedRoute {
    std::optional<std::string> spaceId;
    std::optional<bool> enableMultiSpace;
    QV_ROUTE_COMMON(CreateCasePageRoute);
};

struct CreateSpacePageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(CreateSpacePageRoute);
};

struct PublicProfilePageRoute : platform::TypedRoute {
    std::string uid;
    QV_ROUTE_COMMON(PublicProfilePageRoute);
};

struct SettingsPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(SettingsPageRoute);
};

struct ChangePasswordPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(ChangePasswordPageRoute);
};

struct NotificationsPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(NotificationsPageRoute);
};

struct ColleaguesPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(ColleaguesPageRoute);
};

struct RoadmapPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(RoadmapPageRoute);
};

// The help pages are in both routers; their tables build them.
struct HelpPageRoute : platform::TypedRoute {
    std::string location() const override;
};

// The sign-in page of the signed-out router, which builds it.
struct LoginPageRoute : platform::TypedRoute {
    std::string location() const override;
};

struct MyProgressPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(MyProgressPageRoute);
};

struct ActivateAccountPageRoute : platform::TypedRoute {
    std::string token;
    QV_ROUTE_COMMON(ActivateAccountPageRoute);
};

struct SpaceDetailPageRoute : platform::TypedRoute {
    std::string spaceId;
    QV_ROUTE_COMMON(SpaceDetailPageRoute);
};

struct SpacePostFeedPageRoute : platform::TypedRoute {
    std::string spaceId;
    QV_ROUTE_COMMON(SpacePostFeedPageRoute);
};

struct StudentPortfolioPageRoute : platform::TypedRoute {
    std::string spaceId;
    std::string studentId;
    QV_ROUTE_COMMON(StudentPortfolioPageRoute);
};

struct AdminDashboardPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(AdminDashboardPageRoute);
};

struct SpaceListManagementPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(SpaceListManagementPageRoute);
};

struct SpaceAnalyticsPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(SpaceAnalyticsPageRoute);
};

struct AdminSpaceDetailPageRoute : platform::TypedRoute {
    std::string spaceId;
    std::optional<std::string> tab;
    QV_ROUTE_COMMON(AdminSpaceDetailPageRoute);
};

struct UserListManagementPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(UserListManagementPageRoute);
};

struct UserInvitationPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(UserInvitationPageRoute);
};

struct UserAnalyticsPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(UserAnalyticsPageRoute);
};

struct AdminManagementPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(AdminManagementPageRoute);
};

struct WaitlistManagementPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(WaitlistManagementPageRoute);
};

struct WaitlistApplicationDetailsPageRoute : platform::TypedRoute {
    std::string applicationId;
    QV_ROUTE_COMMON(WaitlistApplicationDetailsPageRoute);
};

struct EmailTemplatesPageRoute : platform::TypedRoute {
    QV_ROUTE_COMMON(EmailTemplatesPageRoute);
};

struct EmailTemplateEditorPageRoute : platform::TypedRoute {
    std::string templateId;
    QV_ROUTE_COMMON(EmailTemplateEditorPageRoute);
};

#undef QV_ROUTE_COMMON

// What the case editor's route entry shows on a build.
enum class EditCaseEntryView { waitingForPhotos, loading, unavailable, editor };

// The case editor's route entry: it waits for the case's photos to finish
// uploading, finds the case among the loaded posts or fetches it once, and
// opens the editor only with a case.
class EditCaseRouteEntryState {
public:
    struct Inputs {
        bool photosUploading = false;  // the upload queue's answer for this case
        bool givenCase = false;        // the route carried the case
        bool controllerHasValue = false;
        bool foundLoaded = false;  // the case is among the loaded posts
    };
    // Decides what to show; starts a fetch (through `fetch`) when it is due.
    EditCaseEntryView build(const Inputs& in, const std::function<platform::Future<bool>()>& fetch);
    // "Try again": clears both flags so the next build fetches again.
    void retry();
    bool fetchRequested() const { return fetchRequested_; }
    bool fetchFailed() const { return fetchFailed_; }
    // The entry was taken off the screen: a late fetch answer changes nothing.
    void dispose() { lifetime_.end(); }

private:
    bool fetchRequested_ = false;
    bool fetchFailed_ = false;
    platform::WidgetLifetime lifetime_;
};

// What the space feed entry shows.
enum class SpaceFeedEntryView { loading, error, unavailable, feed };
// From the state of the list of spaces and whether it holds the space.
SpaceFeedEntryView spaceFeedEntryView(bool listLoading, bool listFailed, bool spaceFound);

}  // namespace quorvane
