#include "app/views/schedule/providers/schedule_providers.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

template <class T>
std::vector<T> scheduleRecords(const Json& list) {
    if (!list.is_array()) throw std::invalid_argument("not a list");
    std::vector<T> out;
    for (const Json& item : list) out.push_back(T::fromJson(item));
    return out;
}

// "data" of a 200 answer whose "success" is exactly true; `failure` for any
// other answer. Transport and decoding errors pass through as they are.
platform::Future<Json> scheduleData(std::shared_ptr<platform::Vexo> api, std::string path,
                                    platform::QueryParameters query, std::string failure) {
    auto loading = api->get(std::move(path), std::move(query));
    platform::Response response = co_await std::move(loading);
    const Json* body = response.data.json();
    if (response.statusCode != 200 || body == nullptr) throw std::runtime_error(failure);
    if (!body->is_object()) throw std::invalid_argument("answer is not an object");
    auto success = body->find("success");
    if (success == body->end() || !success->is_boolean() || !success->get<bool>()) throw std::runtime_error(failure);
    auto data = body->find("data");
    co_return data == body->end() ? Json(nullptr) : *data;
}

template <class T>
platform::Future<std::vector<T>> scheduleList(std::shared_ptr<platform::Vexo> api, std::string path,
                                              std::string failure) {
    auto loading = scheduleData(std::move(api), std::move(path), {}, std::move(failure));
    Json data = co_await std::move(loading);
    co_return scheduleRecords<T>(data);
}

template <class T>
platform::Future<std::vector<T>> membershipList(std::shared_ptr<platform::Vexo> api, SchedulePatternsKey key,
                                                std::string resource, std::string failure) {
    // An empty id refuses inside the load, so it fails the value, not the caller.
    std::string path = membershipSchedulePath(key.userId, key.membershipId, resource);
    auto loading = scheduleList<T>(std::move(api), std::move(path), std::move(failure));
    std::vector<T> out = co_await std::move(loading);
    co_return out;
}

platform::Future<std::vector<OrganizationLocationModel>> locationList(std::shared_ptr<platform::Vexo> api,
                                                                      std::string organizationId) {
    if (organizationId.empty()) throw std::invalid_argument("no organization");
    auto loading = scheduleList<OrganizationLocationModel>(
        std::move(api), "/api/organizations/" + Endpoints::seg(organizationId) + "/locations",
        "Failed to fetch organization locations");
    std::vector<OrganizationLocationModel> out = co_await std::move(loading);
    co_return out;
}

}  // namespace

std::string membershipSchedulePath(const std::string& userId, const std::string& membershipId,
                                   const std::string& resource, const std::string& tail) {
    if (userId.empty() || membershipId.empty()) throw std::invalid_argument("a schedule needs a member and a membership");
    std::string path = "/api/users/" + Endpoints::seg(userId) + "/memberships/by-id/" + Endpoints::seg(membershipId) +
                       "/" + resource;
    if (!tail.empty()) path += "/" + tail;
    return path;
}

std::string toProviderArgText(const SchedulePatternsKey& key) { return key.userId + "/" + key.membershipId; }

std::string toProviderArgText(const ComputedScheduleKey& key) {
    return key.userId + "/" + key.startDate + "/" + key.endDate;
}

const platform::FutureProviderFamily<std::vector<OrganizationLocationModel>, std::string>
    organizationLocationsProvider("organizationLocationsProvider", [](platform::Ref ref, std::string id) {
        std::shared_ptr<platform::Vexo> api = ref.watch(vexoInstanceProvider(std::nullopt));
        return locationList(api, std::move(id));
    });

const platform::FutureProviderFamily<std::vector<SchedulePatternModel>, SchedulePatternsKey>
    schedulePatternsProvider("schedulePatternsProvider", [](platform::Ref ref, SchedulePatternsKey key) {
        std::shared_ptr<platform::Vexo> api = ref.watch(vexoInstanceProvider(std::nullopt));
        return membershipList<SchedulePatternModel>(api, std::move(key), "schedule-patterns",
                                                    "Failed to fetch schedule patterns");
    });

const platform::FutureProviderFamily<std::vector<ScheduleExceptionModel>, SchedulePatternsKey>
    scheduleExceptionsProvider("scheduleExceptionsProvider", [](platform::Ref ref, SchedulePatternsKey key) {
        std::shared_ptr<platform::Vexo> api = ref.watch(vexoInstanceProvider(std::nullopt));
        return membershipList<ScheduleExceptionModel>(api, std::move(key), "schedule-exceptions",
                                                      "Failed to fetch schedule exceptions");
    });

namespace {

platform::Future<MemberScheduleData> memberSchedule(std::shared_ptr<platform::Vexo> api, ComputedScheduleKey key) {
    if (key.userId.empty()) throw std::invalid_argument("a schedule needs a member");
    auto loading = scheduleData(std::move(api), "/api/users/" + Endpoints::seg(key.userId) + "/schedule",
                                {{"start_date", {key.startDate}}, {"end_date", {key.endDate}}},
                                "Failed to fetch computed schedule");
    Json data = co_await std::move(loading);
    if (!data.is_object()) throw std::invalid_argument("schedule is not an object");
    MemberScheduleData out;
    out.patterns = scheduleRecords<SchedulePatternModel>(data.at("patterns"));
    out.exceptions = scheduleRecords<ScheduleExceptionModel>(data.at("exceptions"));
    co_return out;
}

}  // namespace

const platform::FutureProviderFamily<MemberScheduleData, ComputedScheduleKey> computedScheduleProvider(
    "computedScheduleProvider", [](platform::Ref ref, ComputedScheduleKey key) {
        std::shared_ptr<platform::Vexo> api = ref.watch(vexoInstanceProvider(std::nullopt));
        return memberSchedule(api, std::move(key));
    });

}  // namespace quorvane
