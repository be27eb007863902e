#pragma once
// The main page's own record and, through the headers it includes, every
// feature's typed route records: what a page needs to navigate.
#include <optional>
#include <string>

#include "app/config/root/main_tab.h"
#include "app/config/router/records/admin.h"
#include "app/config/router/records/articles.h"
#include "app/config/router/records/auth.h"
#include "app/config/router/records/cases.h"
#include "app/config/router/records/chats.h"
#include "app/config/router/records/help.h"
#include "app/config/router/records/invites.h"
#include "app/config/router/records/notifications.h"
#include "app/config/router/records/roadmap.h"
#include "app/config/router/records/route_record.h"
#include "app/config/router/records/settings.h"
#include "app/config/router/records/spaces.h"
#include "app/config/router/records/users.h"

namespace quorvane {

struct MainPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "main";
    std::optional<std::string> tab;
    QV_ROUTE_COMMON(MainPageRoute);
};

}  // namespace quorvane
