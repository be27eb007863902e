#include "app/models/admin/user_management_models.h"

#include "app/utils/json_fields.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
namespace jf = json_fields;

const Json& userManagementObject(const Json& json, const char* record) {
    if (!json.is_object()) throw jf::JsonTypeError(record, "an object");
    return json;
}

bool requiredUserManagementFlag(const Json& json, const char* key) {
    const Json* v = jf::find(json, key);
    if (v == nullptr) throw jf::JsonTypeError(key, "present");
    return jf::asFlag(*v, key);
}

std::int64_t requiredUserManagementCount(const Json& json, const char* key) {
    if (jf::find(json, key) == nullptr) throw jf::JsonTypeError(key, "present");
    const std::optional<std::int64_t> n = jf::optionalTruncated(json, key);
    if (!n) throw jf::JsonTypeError(key, "a number");
    return *n;
}

std::optional<platform::DateTime> userManagementTime(const Json& json, const char* key) {
    const std::optional<std::string> text = jf::optionalText(json, key);
    if (!text) return std::nullopt;
    std::optional<platform::DateTime> time = platform::DateTime::parse(*text);
    if (!time) throw jf::JsonTypeError(key, "an ISO-8601 time");
    return time;
}

template <class T>
Json optionalJson(const std::optional<T>& v) {
    return v ? Json(*v) : Json();
}

Json optionalTimeJson(const std::optional<platform::DateTime>& v) { return v ? Json(v->toIso8601()) : Json(); }

}  // namespace

BulkOperationSummary BulkOperationSummary::fromJson(const Json& json) {
    userManagementObject(json, "summary");
    BulkOperationSummary out;
    out.action = jf::requiredText(json, "action");
    out.totalUsers = requiredUserManagementCount(json, "totalUsers");
    out.successCount = requiredUserManagementCount(json, "successCount");
    out.errorCount = requiredUserManagementCount(json, "errorCount");
    return out;
}

Json BulkOperationSummary::toJson() const {
    Json out;
    out["action"] = action;
    out["totalUsers"] = totalUsers;
    out["successCount"] = successCount;
    out["errorCount"] = errorCount;
    return out;
}

BulkOperationResult BulkOperationResult::fromJson(const Json& json) {
    userManagementObject(json, "result");
    BulkOperationResult out;
    out.userId = jf::requiredText(json, "userId");
    out.success = requiredUserManagementFlag(json, "success");
    out.userEmail = jf::optionalText(json, "userEmail");
    out.error = jf::optionalText(json, "error");
    out.newRole = jf::optionalText(json, "newRole");
    out.action = jf::optionalText(json, "action");
    return out;
}

Json BulkOperationResult::toJson() const {
    Json out;
    out["userId"] = userId;
    out["success"] = success;
    out["userEmail"] = optionalJson(userEmail);
    out["error"] = optionalJson(error);
    out["newRole"] = optionalJson(newRole);
    out["action"] = optionalJson(action);
    return out;
}

BulkOperationResponse BulkOperationResponse::fromJson(const Json& json) {
    userManagementObject(json, "bulk answer");
    BulkOperationResponse out;
    out.success = requiredUserManagementFlag(json, "success");
    out.message = jf::optionalText(json, "message");
    if (const Json* s = jf::nonNull(json, "summary")) out.summary = BulkOperationSummary::fromJson(*s);
    if (const Json* r = jf::nonNull(json, "results")) {
        if (!r->is_array()) throw jf::JsonTypeError("results", "a list");
        std::vector<BulkOperationResult> results;
        results.reserve(r->size());
        for (const Json& entry : *r) results.push_back(BulkOperationResult::fromJson(entry));
        out.results = std::move(results);
    }
    return out;
}

Json BulkOperationResponse::toJson() const {
    Json out;
    out["success"] = success;
    out["message"] = optionalJson(message);
    out["summary"] = summary ? summary->toJson() : Json();
    if (results) {
        Json list = Json::array();
        for (const BulkOperationResult& r : *results) list.push_back(r.toJson());
        out["results"] = std::move(list);
    } else {
        out["results"] = nullptr;
    }
    return out;
}

AdminInviteModel AdminInviteModel::fromJson(const Json& json) {
    userManagementObject(json, "invite");
    AdminInviteModel out;
    out.id = jf::optionalText(json, "id");
    out.email = jf::optionalText(json, "email");
    out.invitingUser = jf::optionalText(json, "invitingUser");
    out.sentAt = userManagementTime(json, "sentAt");
    out.acceptedAt = userManagementTime(json, "acceptedAt");
    out.accepted = jf::optFlag(jf::firstNonNull(json, {"accepted"}));
    out.applicationId = jf::optionalText(json, "applicationId");
    out.declined = jf::optFlag(jf::firstNonNull(json, {"declined"}));
    out.declinedAt = userManagementTime(json, "declinedAt");
    out.templateId = jf::optionalText(json, "templateId");
    out.status = jf::optionalText(json, "status");
    out.isExpired = jf::optFlag(jf::firstNonNull(json, {"isExpired"}));
    out.daysSinceSent = jf::optionalTruncated(json, "daysSinceSent");
    out.invitingUserName = jf::optionalText(json, "invitingUserName");
    out.invitingUserEmail = jf::optionalText(json, "invitingUserEmail");
    out.intendedRole = jf::optionalText(json, "intendedRole");
    out.message = jf::optionalText(json, "message");
    return out;
}

Json AdminInviteModel::toJson() const {
    Json out;
    out["id"] = optionalJson(id);
    out["email"] = optionalJson(email);
    out["invitingUser"] = optionalJson(invitingUser);
    out["sentAt"] = optionalTimeJson(sentAt);
    out["acceptedAt"] = optionalTimeJson(acceptedAt);
    out["accepted"] = optionalJson(accepted);
    out["applicationId"] = optionalJson(applicationId);
    out["declined"] = optionalJson(declined);
    out["declinedAt"] = optionalTimeJson(declinedAt);
    out["templateId"] = optionalJson(templateId);
    out["status"] = optionalJson(status);
    out["isExpired"] = optionalJson(isExpired);
    out["daysSinceSent"] = optionalJson(daysSinceSent);
    out["invitingUserName"] = optionalJson(invitingUserName);
    out["invitingUserEmail"] = optionalJson(invitingUserEmail);
    out["intendedRole"] = optionalJson(intendedRole);
    out["message"] = optionalJson(message);
    return out;
}

InviteResponse InviteResponse::fromJson(const Json& json) {
    userManagementObject(json, "invite answer");
    InviteResponse out;
    out.success = requiredUserManagementFlag(json, "success");
    out.message = jf::optionalText(json, "message");
    if (const Json* i = jf::nonNull(json, "invite")) out.invite = AdminInviteModel::fromJson(*i);
    out.error = jf::optionalText(json, "error");
    return out;
}

Json InviteResponse::toJson() const {
    Json out;
    out["success"] = success;
    out["message"] = optionalJson(message);
    out["invite"] = invite ? invite->toJson() : Json();
    out["error"] = optionalJson(error);
    return out;
}

}  // namespace quorvane
