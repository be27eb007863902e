#include "devserver/areas/admin/admin_api.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "devserver/server/access.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxBulkUsers = 1000;
// Where a suspended account's role waits for its activation.
constexpr const char* kRoleBeforeSuspension = "roleBeforeSuspension";

std::string adminRoleOf(const Json& record) {
    auto role = record.find("role");
    return role != record.end() && role->is_string() ? role->get<std::string>() : "user";
}

// The role an account would have after the action.
std::string adminRoleAfter(const Json& record, const std::string& action, const std::string& newRole) {
    const std::string role = adminRoleOf(record);
    if (action == "updateRole") return newRole;
    if (action == "suspend") return "disabled";
    if (role != "disabled") return role;
    auto kept = record.find(kRoleBeforeSuspension);
    return kept != record.end() && kept->is_string() ? kept->get<std::string>() : "user";
}

}  // namespace

constexpr int kMaxExtraAccounts = 200000;

std::vector<AreaSetting> AdminApi::settings() {
    auto check = [](const std::string& value) -> std::string {
        const bool digits = !value.empty() && value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
        return digits && std::stoi(value) <= kMaxExtraAccounts ? "" : "the extra accounts are a count from 0 to 200000";
    };
    return {{"extra-accounts", "QUORVANE_DEVSERVER_EXTRA_ACCOUNTS", "0",
             "N  that many generated accounts (extra-account-1...) besides the seeded members", check}};
}

AdminApi::AdminApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      book_(context.store, context.clock, context.mailbox),
      extraAccounts_(std::stoi(context.settings.value("extra-accounts", "0"))) {}

void AdminApi::seed(const SeedOptions&) {
    // For the user directory: a suspended dentist, an account that never
    // gave a name, and a platform invitation sent yesterday. No password:
    // they are listed, never signed in with.
    {
        Member member;
        member.id = demoMemberId("casey-nolan");
        member.record = {{"id", member.id}, {"email", "casey.nolan@quorvane.test"}, {"resetPass", false},
                         {"firstName", "Casey"}, {"lastName", "Nolan"}, {"role", "disabled"},
                         {kRoleBeforeSuspension, "dentist"}, {"position", "generalDentist"},
                         {"npi", "1346608711"}, {"createdAt", "2024-08-14T10:00:00Z"}, {"isInternal", false},
                         {"searchable", false}};
        members_.add(std::move(member));
    }
    {
        Member member;
        member.id = demoMemberId("unnamed-account");
        member.record = {{"id", member.id}, {"email", "new.member@quorvane.test"}, {"resetPass", false},
                         {"role", "user"}, {"createdAt", "2026-11-30T18:00:00Z"}, {"isInternal", false},
                         {"searchable", false}};
        members_.add(std::move(member));
    }
    {
        constexpr std::int64_t day = 24 * 3600;
        StoredInvite invite;
        invite.id = demoInviteId("platform-jordan-lee");
        invite.contextType = "application";
        invite.email = "jordan.lee@example.test";
        invite.inviterId = seededMemberId(members_, "alex-morgan");
        invite.status = "pending";
        invite.roleOnAccept = "dentist";
        invite.firstName = "Jordan";
        invite.sentAt = book_.now() - day;
        invite.expiresAt = book_.now() - day + InviteBook::kLifetimeSeconds;
        book_.store().invites.push_back(std::move(invite));
    }
    // No password: they are listed, never signed in with.
    static const char* const kRoles[] = {"dentist", "student", "user"};
    for (int n = 1; n <= extraAccounts_; ++n) {
        Member member;
        member.id = "extra-account-" + std::to_string(n);
        member.record = {{"id", member.id},
                         {"email", "extra" + std::to_string(n) + "@quorvane.test"},
                         {"resetPass", false},
                         {"firstName", "Extra"},
                         {"lastName", "Account " + std::to_string(n)},
                         {"role", kRoles[n % 3]},
                         {"position", "other"},
                         {"createdAt", utcTimestamp(book_.now() - static_cast<std::int64_t>(n) * 3600)},
                         {"isInternal", false},
                         {"searchable", true}};
        members_.add(std::move(member));
    }
}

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
    router.add("POST", "/admin/invites", Access::admin(), [this](ApiRequest& r) { return invitePlatform(r); });
    router.add("GET", "/admin/invites", Access::admin(), [this](ApiRequest& r) { return listPlatformInvites(r); });
}

namespace {

bool adminPlatformInvitation(const StoredInvite& invite) {
    return invite.contextType.empty() || invite.contextType == "application";
}

Json optionalInviteText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }

}  // namespace

Json AdminApi::platformInviteRecord(const StoredInvite& i) const {
    Json out;
    out["id"] = i.id;
    out["email"] = optionalInviteText(i.email);
    out["invitingUser"] = i.inviterId.empty() ? Json() : Json(i.inviterId);
    out["sentAt"] = i.sentAt ? Json(utcTimestamp(*i.sentAt)) : Json();
    out["acceptedAt"] = i.acceptedAt ? Json(utcTimestamp(*i.acceptedAt)) : Json();
    out["accepted"] = i.status == "accepted";
    out["applicationId"] = i.contextId.empty() ? Json() : Json(i.contextId);
    out["declined"] = i.status == "declined";
    out["declinedAt"] = i.declinedAt ? Json(utcTimestamp(*i.declinedAt)) : Json();
    out["templateId"] = nullptr;
    out["status"] = book_.expired(i) && i.status == "pending" ? "expired" : i.status;
    out["isExpired"] = book_.expired(i);
    out["daysSinceSent"] = i.sentAt ? Json((book_.now() - *i.sentAt) / 86400) : Json();
    out["invitingUserName"] = optionalInviteText(book_.memberName(i.inviterId));
    out["invitingUserEmail"] = optionalInviteText(book_.memberEmail(i.inviterId));
    out["intendedRole"] = optionalInviteText(i.roleOnAccept);
    out["message"] = optionalInviteText(i.message);
    return out;
}

ApiReply AdminApi::invitePlatform(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string email = fields.requiredText("email", FieldKind::id);
    fields.text("invitingUser", FieldKind::id);
    const auto contextId = fields.text("contextId", FieldKind::id);
    const auto contextType = fields.text("contextType", FieldKind::id);
    const auto role = fields.text("role", FieldKind::id);
    const auto message = fields.text("message", 5000);
    const auto firstName = fields.text("firstName", FieldKind::name);
    fields.text("lastName", FieldKind::name);
    fields.text("preferredFirstName", FieldKind::name);
    const auto phone = fields.text("phone", 40);
    const auto npi = fields.text("npi", 40);
    const auto jobPos = fields.text("jobPos", FieldKind::id);
    fields.flag("facultyMember");
    if (auto school = fields.object("facultyDentalSchool")) {
        school->text("id", FieldKind::id);
        school->text("name", FieldKind::name);
    }
    if (!fields.ok()) return fields.refusal();
    if (contextType && *contextType != "application")
        return invalidField("contextType", "A platform invitation's contextType is application.");
    const std::string key = MemberStore::emailKey(email);
    if (key.find('@') == std::string::npos) return invalidField("email", "\"email\" is not an address.");
    // One open platform invitation per address.
    for (const StoredInvite& i : book_.store().invites) {
        if (adminPlatformInvitation(i) && i.email && MemberStore::emailKey(*i.email) == key && book_.actionable(i))
            return errorReply(409, "already_invited", "This address already has an open invitation.");
    }
    if (message && inviteTextMayNamePatient(*message))
        return possiblePhi("message", "This looks like it may contain patient information. Remove it to send.");
    StoredInvite invite;
    invite.id = InviteBook::newInviteId();
    invite.contextType = "application";
    invite.contextId = contextId.value_or("");
    invite.email = key;
    invite.roleOnAccept = role;
    invite.message = message;
    invite.firstName = firstName;
    invite.phone = phone;
    invite.npiPrefill = npi;
    invite.memberType = jobPos;
    invite.inviterId = request.memberId;
    const StoredInvite& made = book_.add(std::move(invite));
    return jsonReply(Json{{"success", true},
                          {"message", "Invitation sent"},
                          {"invite", platformInviteRecord(made)},
                          {"emailSent", true}},
                     201);
}

ApiReply AdminApi::listPlatformInvites(const ApiRequest& request) const {
    auto number = [&](const char* key, std::int64_t fallback) -> std::optional<std::int64_t> {
        auto text = request.queryValue(key);
        if (!text) return fallback;
        if (text->empty() || text->size() > 6 || text->find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const std::int64_t n = std::stoll(*text);
        return n > 0 ? std::optional<std::int64_t>(n) : std::nullopt;
    };
    const auto page = number("page", 1);
    const auto limit = number("limit", 50);
    if (!page || !limit || *limit > 200) return invalidRequest("page and limit are positive whole numbers (limit at most 200).");
    const std::string search = MemberStore::emailKey(request.queryValue("search").value_or(""));
    std::vector<const StoredInvite*> found;
    for (const StoredInvite& i : book_.store().invites) {
        if (!adminPlatformInvitation(i) || !i.email) continue;
        if (!search.empty() && MemberStore::emailKey(*i.email).find(search) == std::string::npos) continue;
        found.push_back(&i);
    }
    std::stable_sort(found.begin(), found.end(), [](const StoredInvite* a, const StoredInvite* b) {
        return a->sentAt.value_or(0) > b->sentAt.value_or(0);
    });
    Json invites = Json::array();
    const std::size_t start = static_cast<std::size_t>((*page - 1) * *limit);
    for (std::size_t n = start; n < found.size() && invites.size() < static_cast<std::size_t>(*limit); ++n)
        invites.push_back(platformInviteRecord(*found[n]));
    return jsonReply(Json{{"invites", std::move(invites)},
                          {"total", found.size()},
                          {"page", *page},
                          {"limit", *limit}});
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
        if (adminRoleOf(record) == "admin") activeAdmins.insert(record.value("id", ""));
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
            role = adminRoleAfter(*record, action, newRole.value_or(""));
            // No request leaves the platform without an active
            // administrator (the last one asking about their own account
            // hears that), and an administrator never changes their own
            // account here.
            if (activeAdmins.count(id) && role != "admin" && activeAdmins.size() <= 1)
                refusal = "The platform needs at least one active administrator.";
            else if (id == request.memberId)
                refusal = "You cannot change your own account.";
        }
        if (!refusal.empty()) {
            line["error"] = refusal;
            line["action"] = action;
            results.push_back(std::move(line));
            continue;
        }
        members_.update(id, [&](Json& r) {
            const std::string before = adminRoleOf(r);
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
