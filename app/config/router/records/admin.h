#pragma once
// The administration pages.
#include <optional>
#include <string>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct AdminDashboardPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin";
    QV_ROUTE_COMMON(AdminDashboardPageRoute);
};

struct SpaceListManagementPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-spaces";
    QV_ROUTE_COMMON(SpaceListManagementPageRoute);
};

struct SpaceAnalyticsPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-spaces-analytics";
    QV_ROUTE_COMMON(SpaceAnalyticsPageRoute);
};

struct AdminSpaceDetailPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-space-detail";
    std::string spaceId;
    std::optional<std::string> tab;
    QV_ROUTE_COMMON(AdminSpaceDetailPageRoute);
};

struct UserListManagementPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-users";
    QV_ROUTE_COMMON(UserListManagementPageRoute);
};

struct UserInvitationPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-users-invite";
    QV_ROUTE_COMMON(UserInvitationPageRoute);
};

struct UserAnalyticsPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-users-analytics";
    QV_ROUTE_COMMON(UserAnalyticsPageRoute);
};

struct AdminManagementPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-users-admins";
    QV_ROUTE_COMMON(AdminManagementPageRoute);
};

struct WaitlistManagementPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-waitlist";
    QV_ROUTE_COMMON(WaitlistManagementPageRoute);
};

struct WaitlistApplicationDetailsPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-waitlist-application-details";
    std::string applicationId;
    QV_ROUTE_COMMON(WaitlistApplicationDetailsPageRoute);
};

struct EmailTemplatesPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-email-templates";
    QV_ROUTE_COMMON(EmailTemplatesPageRoute);
};

struct EmailTemplateEditorPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "admin-email-template-editor";
    std::string templateId;
    QV_ROUTE_COMMON(EmailTemplateEditorPageRoute);
    // Asks "Discard your changes?" when the template was changed.
    platform::Future<bool> onExit(RouteContext& ctx, const RouterState& state) const;
    static constexpr bool exitGuardAsksUser = true;
};

}  // namespace quorvane
