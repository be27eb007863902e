#include "devserver/areas/admin/admin_api.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "devserver/server/access.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxBulkUsers = 1000;
// Where a suspended account's role waits for its activation.
constexpr const char* kRoleBeforeSuspension = "roleBeforeSuspension";

std::string roleOf(const Json& record) {
    auto role = record.find("role");
    return role != record.end() && role->is_string() ? role->get<std::string>() : "user";
}

// The role an account would have after the action.
std::string roleAfter(const Json& record, const std::string& action, const std::string& newRole) {
    const std::string role = roleOf(record);
    if (action == "updateRole") return newRole;
    if (action == "suspend") return "disabled";
    if (role != "disabled") return role;
    auto kept = record.find(kRoleBeforeSuspension);
    return kept != record.end() && kept->is_string() ? kept->get<std::string>() : "user";
}

}  // namespace

AdminApi::AdminApi(AreaContext& context) : members_(context.store.part<MemberStore>()) {}

void AdminApi::addRoutes(Router& router) {
    // Administrators are the members seeded with the role "admin" (on the
    // product team as well, alex-morgan among them).
    router.add("GET", "/sso/admin/users/:id", Access::memberInPath("id").orAdmin(), [this](ApiRequest& r) {
        const std::string id = r.param("id");
        if (!members_.contains(id)) return errorReply(404, "not_found", "No such member.");
        return jsonReply({{"isQuorvaneAdmin", members_.isAdmin(id)}});
    });
    router.add("POST", "/sso/admin/users/bulk-actions", Access::admin(),
               [this](ApiRequest& r) { return bulkActions(r); });
}

ApiReply AdminApi::bulkActions(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string action = fields.requiredText("action", FieldKind::id);
    const auto userIds = fields.texts("userIds", kMaxBulkUsers, FieldKind::id);
    const auto newRole = fields.text("newRole", FieldKind::id);
    fields.text("applicationId", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    if (action != "updateRole" && action != "activate" && action != "suspend")
        return invalidField("action", "action must be updateRole, activate or suspend.");
    if (!userIds || userIds->empty()) return invalidField("userIds", "userIds must name at least one member.");
    static const std::set<std::string> kRoles{"admin", "dentist", "student", "user", "disabled"};
    if (action == "updateRole" && (!newRole || !kRoles.count(*newRole)))
        return invalidField("newRole", "newRole must be admin, dentist, student, user or disabled.");

    std::set<std::string> activeAdmins;
    for (const Json& record : members_.records()) {
        if (roleOf(record) == "admin") activeAdmins.insert(record.value("id", ""));
    }
    Json results = Json::array();
    std::int64_t successCount = 0;
    std::set<std::string> seen;
    for (const std::string& id : *userIds) {
        if (!seen.insert(id).second) continue;
        Json line{{"userId", id}, {"success", false}};
        auto record = members_.record(id);
        std::string refusal;
        std::string role;
        if (!record) {
            refusal = "No such member.";
        } else {
            line["userEmail"] = record->value("email", Json());
            role = roleAfter(*record, action, newRole.value_or(""));
            // An administrator never changes their own account here, and
            // no request leaves the platform without an administrator.
            if (id == request.memberId) refusal = "You cannot change your own account.";
            else if (activeAdmins.count(id) && role != "admin" && activeAdmins.size() <= 1)
                refusal = "The platform needs at least one active administrator.";
        }
        if (!refusal.empty()) {
            line["error"] = refusal;
            line["action"] = action;
            results.push_back(std::move(line));
            continue;
        }
        members_.update(id, [&](Json& r) {
            const std::string before = roleOf(r);
            if (action == "suspend" && before != "disabled") r[kRoleBeforeSuspension] = before;
            if (action != "suspend") r.erase(kRoleBeforeSuspension);
            r["role"] = role;
        });
        if (role == "admin") activeAdmins.insert(id);
        else activeAdmins.erase(id);
        line["success"] = true;
        line["newRole"] = role;
        line["action"] = action;
        results.push_back(std::move(line));
        ++successCount;
    }
    const auto total = static_cast<std::int64_t>(results.size());
    Json answer;
    answer["success"] = successCount > 0;
    answer["message"] = successCount > 0 ? std::to_string(successCount) + " of " + std::to_string(total) + " users updated."
                                         : std::string("No users were changed.");
    answer["summary"] = {{"action", action}, {"totalUsers", total}, {"successCount", successCount},
                         {"errorCount", total - successCount}};
    answer["results"] = std::move(results);
    return jsonReply(std::move(answer));
}

}  // namespace quorvane::devserver
