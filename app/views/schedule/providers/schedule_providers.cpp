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

// The list under "data" of a 200 answer with "success" true; `failure` otherwise.
template <class T>
platform::Future<std::vector<T>> scheduleList(std::shared_ptr<platform::Vexo> api, std::string path,
                                              std::string failure) {
    std::vector<T> out;
    bool ok = false;
    try {
        auto loading = api->get(std::move(path));
        platform::Response response = co_await std::move(loading);
        const Json* body = response.data.json();
        if (response.statusCode == 200 && body && body->is_object() && body->value("success", false) &&
            body->contains("data") && (*body)["data"].is_array()) {
            for (const Json& item : (*body)["data"]) out.push_back(T::fromJson(item));
            ok = true;
        }
    } catch (...) {
        ok = false;
    }
    if (!ok) throw std::runtime_error(failure);
    co_return out;
}

}  // namespace

std::string toProviderArgText(const SchedulePatternsKey& key) { return key.userId + "/" + key.membershipId; }

const platform::FutureProviderFamily<std::vector<OrganizationLocationModel>, std::string>
    organizationLocationsProvider("organizationLocationsProvider", [](platform::Ref ref, std::string id) {
        std::shared_ptr<platform::Vexo> api = ref.watch(vexoInstanceProvider(std::nullopt));
        return scheduleList<OrganizationLocationModel>(api, "/api/organizations/" + Endpoints::seg(id) + "/locations",
                                                       "Failed to fetch organization locations");
    });

const platform::FutureProviderFamily<std::vector<SchedulePatternModel>, SchedulePatternsKey>
    schedulePatternsProvider("schedulePatternsProvider",
                             [](platform::Ref ref, SchedulePatternsKey key) {
                                 std::shared_ptr<platform::Vexo> api = ref.watch(vexoInstanceProvider(std::nullopt));
                                 return scheduleList<SchedulePatternModel>(
                                     api,
                                     "/api/users/" + Endpoints::seg(key.userId) + "/memberships/by-id/" +
                                         Endpoints::seg(key.membershipId) + "/schedule-patterns",
                                     "Failed to fetch schedule patterns");
                             });

}  // namespace quorvane
