#pragma once
// Spaces: a new space, a space, its feed and a student's portfolio.
#include <string>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct CreateSpacePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "create-space";
    QV_ROUTE_COMMON(CreateSpacePageRoute);
};

struct SpaceDetailPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "space-detail";
    std::string spaceId;
    QV_ROUTE_COMMON(SpaceDetailPageRoute);
};

struct SpacePostFeedPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "space-feed";
    std::string spaceId;
    QV_ROUTE_COMMON(SpacePostFeedPageRoute);
};

struct StudentPortfolioPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "student-portfolio";
    std::string spaceId;
    std::string studentId;
    QV_ROUTE_COMMON(StudentPortfolioPageRoute);
};

}  // namespace quorvane
