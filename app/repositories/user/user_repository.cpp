#include "app/repositories/user/user_repository.h"

#include <chrono>
#include <set>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/core/errors/developer_log.h"
#include "app/repositories/user/change_password_exception.h"
#include "app/repositories/user/member_list_decoding.h"
#include "app/repositories/user/user_repository_exception.h"
#include "app/api/session_expired_exception.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/json_fields.h"
#include "platform/async/errors.h"

namespace quorvane {
namespace {

using json_fields::Json;
using platform::Future;
using platform::Response;
using platform::VexoException;
using platform::VexoExceptionType;
using Client = std::shared_ptr<VexoInstance>;

void report(std::exception_ptr error, const char* function, bool withSource = false) {
    platform::sentry::Hint hint = reportHint("UserRepository", function);
    if (withSource) hint.set("source", "quorvane_backend");
    SentryService::instance().captureException(std::move(error), std::move(hint));
}

// Only the failure's type: its text may carry a member's data.
void logFailure(const char* tag, const char* what, const std::exception_ptr& error) {
    DeveloperLog::write(LogLevel::warning, std::string("[") + tag + "] " + what + ": " + runtimeTypeNameOf(error));
}

const Json& bodyOf(const Response& response) {
    const Json* json = response.data.json();
    if (json == nullptr) throw json_fields::JsonTypeError("answer", "JSON");
    return *json;
}

UserModel decodeMember(const Json& json) { return UserModel{}.userFromJson(json); }

// A list of member objects, bare or wrapped in "data".
std::vector<UserModel> decodeMembers(const Json& body) {
    const Json& list = json_fields::dataOrBare(body);
    if (!list.is_array()) throw json_fields::JsonTypeError("answer", "a list");
    std::vector<UserModel> out;
    out.reserve(list.size());
    for (const Json& element : list) out.push_back(decodeMember(element));
    return out;
}

// The status of an answer that the client refused, or none.
std::optional<int> refusedStatus(const std::exception_ptr& error) {
    if (auto* vexo = platform::errorAs<VexoException>(error); vexo && vexo->response) return vexo->response->statusCode;
    return std::nullopt;
}

Json idsBody(const char* key, const std::vector<std::string>& ids) {
    Json body = Json::object();
    body[key] = ids;
    return body;
}

std::string profilePath(const std::string& id) { return "/users/profile/" + Endpoints::seg(id); }

class StageTimer {
public:
    StageTimer() : start_(std::chrono::steady_clock::now()) {}
    void log(const char* stage) {
        auto now = std::chrono::steady_clock::now();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
        DeveloperLog::write(LogLevel::debug,
                            std::string("[UserRepository.getUsersByIds] ") + stage + " " + std::to_string(ms) + " ms");
        start_ = now;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

Future<std::optional<UserModel>> fetchUserById(Client api, std::string id) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->get(profilePath(id));
        Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200) co_return std::nullopt;
        co_return decodeMember(json_fields::dataOrBare(bodyOf(r)));
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getUserById()", true);
    co_return std::nullopt;
}

Future<std::vector<UserModel>> fetchUsersByIds(Client sso, Client api, std::vector<std::string> ids) {
    if (ids.empty()) co_return std::vector<UserModel>{};
    std::exception_ptr failure;
    try {
        StageTimer timer;
        auto pendingBatch = sso->client()->post("/client/application_users/batch/complete",
                                                       idsBody("userIds", ids));
        Response batch = co_await std::move(pendingBatch);
        timer.log("batch");
        if (batch.statusCode != 200) co_return std::vector<UserModel>{};
        std::vector<UserModel> members = decodeMembers(bodyOf(batch));

        std::set<std::string> returned;
        for (const auto& m : members) {
            if (m.id) returned.insert(*m.id);
        }
        // Missing members one at a time, the authenticated route first.
        for (const auto& id : ids) {
            if (!returned.insert(id).second) continue;
            bool tryPublic = false;
            try {
                auto pendingResponse = api->client()->get("/users/authenticated/" + Endpoints::seg(id));
                Response r = co_await std::move(pendingResponse);
                if (r.statusCode == 200) members.push_back(decodeMember(json_fields::dataOrBare(bodyOf(r))));
            } catch (...) {
                tryPublic = true;
            }
            if (!tryPublic) continue;
            try {
                auto pendingResponse = api->client()->get("/users/" + Endpoints::seg(id));
                Response r = co_await std::move(pendingResponse);
                if (r.statusCode == 200) members.push_back(decodeMember(json_fields::dataOrBare(bodyOf(r))));
            } catch (...) {
                logFailure("UserRepository.getUsersByIds", "single member fetch failed", std::current_exception());
            }
        }
        timer.log("missing members");
        co_return members;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getUsersByIds()");
    co_return std::vector<UserModel>{};
}

Future<platform::Owned<std::vector<UserModel>>> fetchAllUsers(Client api, bool includeInternalAccounts,
                                                              bool passFailures) {
    std::exception_ptr failure;
    try {
        // Pages stay apart until the worker joins them: at directory size
        // growing one list here would stall the UI loop.
        std::vector<std::vector<UserModel>> pages;
        std::set<std::string> seen;
        std::size_t offset = 0;
        for (int page = 0; page < UserRepositoryImpl::usersMaxPages; ++page) {
            platform::QueryParameters query = {{"limit", {std::to_string(UserRepositoryImpl::usersPageSize)}},
                                               {"offset", {std::to_string(offset)}},
                                               {"include", {"profile"}}};
            if (includeInternalAccounts) query.push_back({"includeInternalAccounts", {"true"}});
            // The page comes as text and is parsed and decoded on a worker.
            platform::Options asText;
            asText.responseType = platform::ResponseType::text;
            auto pendingResponse = api->client()->get("/users", query, asText);
            Response r = co_await std::move(pendingResponse);
            if (r.statusCode != 200) break;
            const std::string* text = r.data.text();
            if (text == nullptr) throw json_fields::JsonTypeError("answer", "JSON");
            auto pendingPage = decodeMemberListOnWorker(*text);
            platform::Owned<std::vector<UserModel>> decoded = co_await std::move(pendingPage);
            std::vector<UserModel> members = std::move(decoded.value);
            if (members.empty()) break;
            bool appended = false;
            for (const UserModel& m : members) {
                if (!m.id || seen.insert(*m.id).second) appended = true;
            }
            if (!appended) break;
            offset += members.size();
            pages.push_back(std::move(members));
        }
        auto pendingJoin = joinedMemberPagesOnWorker(std::move(pages));
        platform::Owned<std::vector<UserModel>> joined = co_await std::move(pendingJoin);
        co_return std::move(joined);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getUsers()", true);
    if (passFailures) std::rethrow_exception(failure);
    co_return std::vector<UserModel>{};
}

Future<std::optional<std::vector<UserModel>>> fetchUsersSummary(Client api, std::vector<std::string> ids) {
    if (ids.empty()) co_return std::vector<UserModel>{};
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->post("/users/batch/summary", idsBody("userIds", ids));
        Response r = co_await std::move(pendingResponse);
        co_return decodeMembers(bodyOf(r));
    } catch (...) {
        failure = std::current_exception();
    }
    auto status = refusedStatus(failure);
    if (status == 404 || status == 405) co_return std::nullopt;
    std::rethrow_exception(failure);
}

Future<std::map<std::string, PhotoModel>> fetchAvatars(Client api, std::vector<std::string> ids) {
    std::map<std::string, PhotoModel> avatars;
    for (std::size_t start = 0; start < ids.size(); start += UserRepositoryImpl::avatarChunkSize) {
        auto end = std::min(ids.size(), start + UserRepositoryImpl::avatarChunkSize);
        std::vector<std::string> chunk(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                       ids.begin() + static_cast<std::ptrdiff_t>(end));
        try {
            platform::QueryParameters tiers = {{"tiers", {"thumb"}}};
            auto pendingResponse = api->client()->post("/photos/batch/by_parents", idsBody("parentIds", chunk), tiers);
            Response r = co_await std::move(pendingResponse);
            const Json* data = json_fields::nonNull(bodyOf(r), "data");
            if (data == nullptr || !data->is_object()) continue;
            for (auto it = data->begin(); it != data->end(); ++it) {
                const Json& photos = it.value();
                if (!photos.is_array() || photos.empty()) continue;
                try {
                    avatars.insert_or_assign(it.key(), PhotoModel::fromJson(photos.front()));
                } catch (...) {
                    logFailure("UserRepository.getAvatarsByUserIds", "avatar skipped", std::current_exception());
                }
            }
        } catch (...) {
            logFailure("UserRepository.getAvatarsByUserIds", "chunk failed", std::current_exception());
        }
    }
    co_return avatars;
}

Future<Json> fetchMetadata(Client sso, std::string id) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = sso->client()->get("/client/users_metadata/" + Endpoints::seg(id));
        Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200) {
            throw UserRepositoryException(
                "Failed to get user metadata (status: " + std::to_string(r.statusCode) + ")", r.statusCode);
        }
        const Json& body = bodyOf(r);
        if (!body.is_object()) throw json_fields::JsonTypeError("answer", "an object");
        co_return body;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getUserMetadataByUserId()");
    co_return Json::object();
}

Future<UserModel> patchProfile(Client api, std::string id, Json fields) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->patch(profilePath(id), platform::RequestData::json(fields));
        Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200) {
            throw UserRepositoryException(
                "Failed to update user profile (status: " + std::to_string(r.statusCode) + ")", r.statusCode);
        }
        co_return decodeMember(json_fields::dataOrBare(bodyOf(r)));
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "updateUserProfile()", true);
    std::rethrow_exception(failure);
}

// The session ended under the request: no report, the member signs in again.
bool endedWithSession(const std::exception_ptr& error) {
    auto* e = platform::errorAs<VexoException>(error);
    if (!e) return false;
    if (e->type == VexoExceptionType::cancel)
        return e->cancelReason() == "session expired" || e->errorText() == "session expired";
    return platform::errorAs<SessionExpiredException>(e->error) != nullptr;
}

void reportPasswordCode(const ChangePasswordException& e) {
    std::optional<int> status;
    const std::string& code = e.code();
    if (code.size() > 5 && code.compare(0, 5, "http_") == 0 &&
        code.find_first_not_of("0123456789", 5) == std::string::npos) {
        status = std::stoi(code.substr(5));
    }
    SentryService::instance().captureException(
        std::make_exception_ptr(SanitizedTransportFailure("ChangePasswordException", status, code)),
        reportHint("UserRepository", "changeOwnPassword()"));
}

Future<void> patchPassword(Client sso, std::string currentPassword, std::string newPassword) {
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["pass"] = std::move(newPassword);
        body["currentPass"] = std::move(currentPassword);
        platform::Options options;
        options.validateStatus = [](int status) { return status != 401; };
        auto pendingResponse = sso->client()->patch("/me", platform::RequestData::json(body), {}, options);
        Response r = co_await std::move(pendingResponse);
        if (r.statusCode == 200) co_return;
        if (r.statusCode == 400) throw ChangePasswordException("http_400");
        const Json* json = r.data.json();
        if (const Json* error = json ? json_fields::nonNull(*json, "error") : nullptr; error && error->is_string()) {
            throw ChangePasswordException(error->get<std::string>());
        }
        throw ChangePasswordException("http_" + std::to_string(r.statusCode));
    } catch (...) {
        failure = std::current_exception();
    }
    if (endedWithSession(failure)) throw ChangePasswordException("http_401");
    if (refusedStatus(failure) == 401) {
        ChangePasswordException expired("http_401");
        reportPasswordCode(expired);
        throw expired;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ChangePasswordException& e) {
        if (!e.isUserFixable()) reportPasswordCode(e);
        throw;
    } catch (...) {
        SentryService::instance().captureTransportFailure(failure, "changeOwnPassword()", "UserRepository");
        throw;
    }
}

Future<void> postLogoutAll(Client sso) {
    auto pendingResponse = sso->client()->post("/me/logout_all");
    Response r = co_await std::move(pendingResponse);
    if (r.statusCode == 0) throw UserRepositoryException("logout_all failed (status: 0)", 0);
}

Future<void> deleteOwnAccount(Client sso) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = sso->client()->del("/users/me");
        Response r = co_await std::move(pendingResponse);
        if (r.statusCode == 200) co_return;
        throw UserRepositoryException("Failed to delete user (status: " + std::to_string(r.statusCode) + ")",
                                      r.statusCode);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "deleteUser()");
    std::rethrow_exception(failure);
}

}  // namespace

UserRepositoryImpl::UserRepositoryImpl(std::shared_ptr<VexoInstance> sso, std::shared_ptr<VexoInstance> api)
    : sso_(std::move(sso)), api_(std::move(api)) {}

Future<std::optional<UserModel>> UserRepositoryImpl::getUserById(std::string id) {
    return fetchUserById(api_, std::move(id));
}

Future<std::vector<UserModel>> UserRepositoryImpl::getUsersByIds(std::vector<std::string> ids) {
    return fetchUsersByIds(sso_, api_, std::move(ids));
}

Future<platform::Owned<std::vector<UserModel>>> UserRepositoryImpl::getUsers(bool includeInternalAccounts) {
    return fetchAllUsers(api_, includeInternalAccounts, false);
}

Future<platform::Owned<std::vector<UserModel>>> UserRepositoryImpl::getUsersPassingFailures(bool includeInternalAccounts) {
    return fetchAllUsers(api_, includeInternalAccounts, true);
}

Future<std::optional<std::vector<UserModel>>> UserRepositoryImpl::getUsersSummary(std::vector<std::string> ids) {
    return fetchUsersSummary(api_, std::move(ids));
}

Future<std::map<std::string, PhotoModel>> UserRepositoryImpl::getAvatarsByUserIds(std::vector<std::string> ids) {
    return fetchAvatars(api_, std::move(ids));
}

Future<Json> UserRepositoryImpl::getUserMetadataByUserId(std::string id) { return fetchMetadata(sso_, std::move(id)); }

Future<UserModel> UserRepositoryImpl::updateUserProfile(std::string id, Json fields) {
    return patchProfile(api_, std::move(id), std::move(fields));
}

Future<void> UserRepositoryImpl::changeOwnPassword(std::string currentPassword, std::string newPassword) {
    return patchPassword(sso_, std::move(currentPassword), std::move(newPassword));
}

Future<void> UserRepositoryImpl::signOutEverywhere() { return postLogoutAll(sso_); }

Future<void> UserRepositoryImpl::deleteUser() { return deleteOwnAccount(sso_); }

}  // namespace quorvane
