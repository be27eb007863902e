#include "app/services/user_management_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <exception>

#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/sentry/stack_trace.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// The body as JSON: decoded by the client, or text that parses.
Json userManagementBodyOf(const platform::Response& r) {
    if (const Json* json = r.data.json()) return *json;
    if (const std::string* text = r.data.text()) return Json::parse(*text, nullptr, false);
    return Json();
}

std::string userManagementLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int userManagementFailureStatus(const std::exception_ptr& error) {
    if (const auto* e = platform::errorAs<platform::VexoException>(error)) return e->statusCode();
    if (const auto* e = platform::errorAs<UserManagementStatusError>(error)) return e->status();
    return 0;
}

}  // namespace

Json bulkOperationBody(const std::string& action, const std::vector<std::string>& userIds,
                       const std::optional<std::string>& newRole) {
    Json body;
    body["action"] = action;
    body["userIds"] = userIds;
    body["applicationId"] = "quorvane-app";
    if (newRole) body["newRole"] = *newRole;
    return body;
}

Json platformInviteBody(const PlatformInviteRequest& r) {
    Json body;
    body["email"] = r.email;
    body["invitingUser"] = r.invitingUser;
    body["contextId"] = r.contextId;
    body["contextType"] = "application";
    body["role"] = r.role;
    if (r.message) body["message"] = *r.message;
    if (r.firstName) body["firstName"] = *r.firstName;
    if (r.lastName) body["lastName"] = *r.lastName;
    if (r.preferredFirstName) body["preferredFirstName"] = *r.preferredFirstName;
    if (r.phone) body["phone"] = *r.phone;
    if (r.npi) body["npi"] = *r.npi;
    if (r.jobPos) body["jobPos"] = *r.jobPos;
    if (r.facultyMember.value_or(false)) body["facultyMember"] = true;
    if (r.facultyDentalSchool) {
        Json school;
        for (const char* key : {"id", "name"}) {
            auto it = r.facultyDentalSchool->find(key);
            if (it != r.facultyDentalSchool->end()) school[key] = it->second;
        }
        body["facultyDentalSchool"] = std::move(school);
    }
    return body;
}

UserManagementService::UserManagementService(std::shared_ptr<VexoInstance> sso, std::shared_ptr<VexoInstance> api)
    : sso_(std::move(sso)), api_(std::move(api)) {}

platform::Future<BulkOperationResponse> UserManagementService::performBulkOperation(
    std::string action, std::vector<std::string> userIds, std::optional<std::string> newRole) {
    const std::size_t userCount = userIds.size();
    std::exception_ptr failure;
    try {
        auto client = sso_->client();
        auto pending = client->post("/admin/users/bulk-actions",
                                    platform::RequestData::json(bulkOperationBody(action, userIds, newRole)));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200)
            throw UserManagementStatusError("Failed to perform bulk operation: " + std::to_string(r.statusCode),
                                            r.statusCode);
        co_return BulkOperationResponse::fromJson(userManagementBodyOf(r));
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint = reportHint("UserManagementService", "performBulkOperation()");
    hint.set("action", action);
    hint.set("userCount", static_cast<long long>(userCount));
    SentryService::instance().captureException(failure, std::move(hint), platform::sentry::captureStackTrace());
    std::rethrow_exception(failure);
}

platform::Future<InviteResponse> UserManagementService::inviteUser(PlatformInviteRequest request) {
    std::exception_ptr failure;
    try {
        auto client = api_->client();
        auto pending = client->post("/admin/invites", platform::RequestData::json(platformInviteBody(request)));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200 && r.statusCode != 201)
            throw UserManagementStatusError("Failed to invite user: " + std::to_string(r.statusCode), r.statusCode);
        co_return InviteResponse::fromJson(userManagementBodyOf(r));
    } catch (...) {
        failure = std::current_exception();
    }
    // The invitee's address stays out of error reports.
    platform::sentry::Hint hint = reportHint("UserManagementService", "inviteUser()");
    hint.set("status", userManagementFailureStatus(failure));
    SentryService::instance().captureException(failure, std::move(hint), platform::sentry::captureStackTrace());
    std::rethrow_exception(failure);
}

platform::Future<std::vector<AdminInviteModel>> UserManagementService::listInvites(std::string search) {
    auto client = api_->client();
    auto pending = client->get("/admin/invites", {{"page", {"1"}}, {"limit", {"50"}}, {"search", {std::move(search)}}});
    platform::Response r = co_await std::move(pending);
    if (r.statusCode != 200) throw UserManagementStatusError("Failed to list invites: " + std::to_string(r.statusCode), r.statusCode);
    const Json body = userManagementBodyOf(r);
    if (!body.is_object()) throw std::runtime_error("The invitation list is not an object.");
    std::vector<AdminInviteModel> out;
    auto list = body.find("invites");
    if (list == body.end() || list->is_null()) co_return out;
    if (!list->is_array()) throw std::runtime_error("The invitations are not a list.");
    for (const Json& entry : *list) {
        // One entry the client cannot read must not hide the ones after it.
        platform::bestEffort("invite entry", [&] { out.push_back(AdminInviteModel::fromJson(entry)); });
    }
    co_return out;
}

platform::Future<std::optional<AdminInviteModel>> UserManagementService::checkEmailInviteStatus(std::string email) {
    const std::string wanted = userManagementLower(email);
    std::vector<AdminInviteModel> invites;
    try {
        auto pending = listInvites(wanted);
        invites = co_await std::move(pending);
    } catch (...) {
        co_return std::nullopt;
    }
    for (AdminInviteModel& invite : invites) {
        if (invite.email && userManagementLower(*invite.email) == wanted && !invite.accepted.value_or(false))
            co_return std::move(invite);
    }
    co_return std::nullopt;
}

}  // namespace quorvane
