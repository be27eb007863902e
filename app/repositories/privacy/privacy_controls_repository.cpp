#include "app/repositories/privacy/privacy_controls_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using TimePoint = std::chrono::system_clock::time_point;

constexpr const char* kPrivacyPath = "/users/me/privacy";
constexpr const char* kBlocksPath = "/users/me/blocks";
constexpr const char* kSessionsPath = "/sso/me/sessions";
constexpr const char* kLogoutOthersPath = "/sso/me/logout_others";
constexpr const char* kDataExportPath = "/users/me/data-export";

// Every answer below 500 comes back to the repository. A 401 stays on the
// client's error path, where the token is refreshed once and the request
// replayed.
platform::Options privacyTolerant() {
    platform::Options options;
    options.validateStatus = [](int status) { return status > 0 && status < 500 && status != 401; };
    options.followRedirects = false;
    return options;
}

// The payload under "data" of an answer's body, or null.
Json privacyPayloadOf(const platform::Response& response) {
    const Json* body = response.data.json();
    if (body == nullptr || !body->is_object()) return Json();
    auto data = body->find("data");
    return data == body->end() ? Json() : *data;
}

template <class Record>
std::vector<Record> privacyRecordsOf(const platform::Response& response) {
    std::vector<Record> out;
    const Json data = privacyPayloadOf(response);
    if (!data.is_array()) return out;
    for (const Json& entry : data) {
        if (!entry.is_object()) continue;
        if (auto record = Record::fromJson(entry)) out.push_back(std::move(*record));
    }
    return out;
}

std::optional<TimePoint> privacyEpochMillis(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    return TimePoint(std::chrono::milliseconds(value.get<std::int64_t>()));
}

const Json& privacyFieldOf(const Json& object, const char* key) {
    static const Json none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

void expectPrivacyStatus(int status, std::initializer_list<int> accepted) {
    for (int s : accepted)
        if (s == status) return;
    throw PrivacyControlsException(status);
}

}  // namespace

std::optional<ActiveSession> ActiveSession::fromJson(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const Json& id = privacyFieldOf(entry, "id");
    if (!id.is_string() || id.get_ref<const std::string&>().empty()) return std::nullopt;
    ActiveSession out;
    out.id = id.get<std::string>();
    const Json& device = privacyFieldOf(entry, "deviceClass");
    if (device.is_string()) out.deviceClass = device.get<std::string>();
    else if (!device.is_null()) throw std::invalid_argument("deviceClass must be text");
    const Json& current = privacyFieldOf(entry, "current");
    out.current = current.is_boolean() && current.get<bool>();
    out.createdAt = privacyEpochMillis(privacyFieldOf(entry, "createdAt"));
    out.lastUsedAt = privacyEpochMillis(privacyFieldOf(entry, "lastUsedAt"));
    return out;
}

DataExportState DataExportState::fromJson(const Json& data) {
    DataExportState out;
    if (!data.is_object()) return out;
    const Json& status = privacyFieldOf(data, "status");
    if (status.is_string()) out.status = status.get<std::string>();
    else if (!status.is_null()) throw std::invalid_argument("status must be text");
    const Json& expires = privacyFieldOf(data, "linkExpiresAt");
    if (expires.is_number_integer()) {
        out.linkExpiresAt = privacyEpochMillis(expires);
    } else if (expires.is_string()) {
        if (auto parsed = platform::DateTime::parse(expires.get_ref<const std::string&>()))
            out.linkExpiresAt = TimePoint(std::chrono::microseconds(parsed->microsecondsSinceEpoch()));
    }
    return out;
}

PrivacyControlsException::PrivacyControlsException(std::optional<int> s)
    : std::runtime_error("PrivacyControlsException(" + (s ? std::to_string(*s) : std::string("null")) + ")"), status(s) {}

PrivacyControlsRepositoryImpl::PrivacyControlsRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

platform::Future<PrivacyChoices> PrivacyControlsRepositoryImpl::choices() {
    auto api = api_;
    auto pending = api->client()->get(kPrivacyPath);
    platform::Response response = co_await std::move(pending);
    const Json data = privacyPayloadOf(response);
    if (!data.is_object()) throw PrivacyControlsException(std::nullopt);
    co_return PrivacyChoices::fromJson(data);
}

platform::Future<std::vector<BlockedMember>> PrivacyControlsRepositoryImpl::blockedMembers() {
    auto api = api_;
    auto pending = api->client()->get(kBlocksPath);
    platform::Response response = co_await std::move(pending);
    co_return privacyRecordsOf<BlockedMember>(response);
}

platform::Future<void> PrivacyControlsRepositoryImpl::block(std::string userId) {
    auto api = api_;
    Json body = Json::object();
    body["userId"] = userId;
    auto pending = api->client()->post(kBlocksPath, platform::RequestData::json(body), {}, privacyTolerant());
    platform::Response response = co_await std::move(pending);
    expectPrivacyStatus(response.statusCode, {200, 201});
}

platform::Future<void> PrivacyControlsRepositoryImpl::unblock(std::string userId) {
    auto api = api_;
    auto pending = api->client()->del(Endpoints::meBlockById(userId), {}, {}, privacyTolerant());
    platform::Response response = co_await std::move(pending);
    expectPrivacyStatus(response.statusCode, {200, 204, 404});
}

platform::Future<std::vector<ActiveSession>> PrivacyControlsRepositoryImpl::sessions() {
    auto api = api_;
    auto pending = api->client()->get(kSessionsPath);
    platform::Response response = co_await std::move(pending);
    co_return privacyRecordsOf<ActiveSession>(response);
}

platform::Future<void> PrivacyControlsRepositoryImpl::revokeSession(std::string sessionId) {
    auto api = api_;
    auto pending = api->client()->del(Endpoints::meSessionById(sessionId), {}, {}, privacyTolerant());
    platform::Response response = co_await std::move(pending);
    expectPrivacyStatus(response.statusCode, {200, 204, 404});
}

platform::Future<void> PrivacyControlsRepositoryImpl::signOutOtherDevices() {
    auto api = api_;
    auto pending = api->client()->post(kLogoutOthersPath, {}, {}, privacyTolerant());
    platform::Response response = co_await std::move(pending);
    if (response.statusCode < 200 || response.statusCode > 299) throw PrivacyControlsException(response.statusCode);
}

platform::Future<DataExportRequest> PrivacyControlsRepositoryImpl::requestDataExport() {
    auto api = api_;
    int status = 0;
    try {
        auto pending = api->client()->post(kDataExportPath, {}, {}, privacyTolerant());
        platform::Response response = co_await std::move(pending);
        status = response.statusCode;
    } catch (const platform::VexoException& error) {
        // 500 and above come here: 501 and 503 still say there is no export.
        status = error.statusCode() == 501 || error.statusCode() == 503 ? error.statusCode() : 0;
    }
    switch (status) {
        case 200:
        case 201:
        case 202: co_return DataExportRequest::started;
        case 429: co_return DataExportRequest::rateLimited;
        case 404:
        case 501:
        case 503: co_return DataExportRequest::unavailable;
        default: co_return DataExportRequest::failed;
    }
}

platform::Future<std::optional<DataExportState>> PrivacyControlsRepositoryImpl::latestDataExport() {
    auto api = api_;
    auto pending = api->client()->get(kDataExportPath, {}, privacyTolerant());
    platform::Response response = co_await std::move(pending);
    if (response.statusCode >= 300) co_return std::nullopt;
    co_return DataExportState::fromJson(privacyPayloadOf(response));
}

const platform::Provider<std::shared_ptr<PrivacyControlsRepository>> privacyControlsRepositoryProvider(
    "privacyControlsRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<PrivacyControlsRepository> {
        return std::make_shared<PrivacyControlsRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

const platform::FutureProvider<std::vector<ActiveSession>> activeSessionsProvider(
    "activeSessionsProvider",
    [](platform::Ref ref) { return ref.watch(privacyControlsRepositoryProvider)->sessions(); });

const platform::FutureProvider<std::optional<DataExportState>> dataExportProvider(
    "dataExportProvider",
    [](platform::Ref ref) { return ref.watch(privacyControlsRepositoryProvider)->latestDataExport(); });

platform::Future<PrivacyChoices> loadPrivacyChoices(platform::Ref ref) {
    return ref.watch(privacyControlsRepositoryProvider)->choices();
}

platform::Future<std::vector<BlockedMember>> loadBlockedMembers(platform::Ref ref) {
    return ref.watch(privacyControlsRepositoryProvider)->blockedMembers();
}

}  // namespace quorvane
