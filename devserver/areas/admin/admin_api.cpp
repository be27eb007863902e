#include "devserver/areas/admin/admin_api.h"

#include <nlohmann/json.hpp>

#include "devserver/server/access.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

AdminApi::AdminApi(AreaContext& context) : members_(context.store.part<MemberStore>()) {}

void AdminApi::addRoutes(Router& router) {
    // Administrators are the members seeded with the role "admin" (on the
    // product team as well, alex-morgan among them).
    router.add("GET", "/sso/admin/users/:id", Access::memberInPath("id").orAdmin(), [this](ApiRequest& r) {
        const std::string id = r.param("id");
        if (!members_.contains(id)) return errorReply(404, "not_found", "No such member.");
        return jsonReply({{"isQuorvaneAdmin", members_.isAdmin(id)}});
    });
}

}  // namespace quorvane::devserver
