#pragma once
// The member's own profile and its settings, other members' profiles,
// colleagues and the member's progress.
#include <cstdint>
#include <optional>
#include <string>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct PersonalProfilePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "profile";
    QV_ROUTE_COMMON(PersonalProfilePageRoute);
    platform::Future<std::optional<std::string>> redirect(RouteContext& ctx, const RouterState& state) const;
};

struct ProfileSettingsPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "profile-settings";
    std::optional<std::int64_t> initialTabIndex;
    QV_ROUTE_COMMON(ProfileSettingsPageRoute);
    platform::Future<std::optional<std::string>> redirect(RouteContext& ctx, const RouterState& state) const;
};

struct OrganizationMembershipsPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "manage-organizations";
    QV_ROUTE_COMMON(OrganizationMembershipsPageRoute);
};

struct PublicProfilePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "public-profile";
    std::string uid;
    QV_ROUTE_COMMON(PublicProfilePageRoute);
};

struct ColleaguesPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "colleagues";
    QV_ROUTE_COMMON(ColleaguesPageRoute);
};

struct MyProgressPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "my-progress";
    QV_ROUTE_COMMON(MyProgressPageRoute);
};

}  // namespace quorvane
