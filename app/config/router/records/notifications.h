#pragma once
// The notifications page.
#include <string>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct NotificationsPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "notifications";
    QV_ROUTE_COMMON(NotificationsPageRoute);
};

}  // namespace quorvane
