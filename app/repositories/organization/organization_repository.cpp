#include "app/repositories/organization/organization_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/utils/json_fields.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// The membership list in any of the four shapes the backend answers with.
const Json* membershipList(const Json& body) {
    if (body.is_array()) return &body;
    if (!body.is_object()) return nullptr;
    if (const Json* data = json_fields::find(body, "data")) {
        if (data->is_array()) return data;
        if (data->is_object()) {
            const Json* inner = json_fields::find(*data, "memberships");
            return inner && inner->is_array() ? inner : nullptr;
        }
    }
    const Json* memberships = json_fields::find(body, "memberships");
    return memberships && memberships->is_array() ? memberships : nullptr;
}

// The body of a 200 answer; none for any other status and any failure.
platform::Future<std::optional<Json>> quietRead(std::shared_ptr<platform::Vexo> api, std::string path,
                                                platform::QueryParameters query = {}) {
    std::optional<Json> out;
    try {
        auto loading = api->get(std::move(path), std::move(query));
        platform::Response response = co_await std::move(loading);
        const Json* body = response.data.json();
        if (response.statusCode == 200 && body != nullptr) out = *body;
    } catch (...) {
        out.reset();
    }
    co_return out;
}

}  // namespace

OrganizationRepositoryImpl::OrganizationRepositoryImpl(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

platform::Future<std::vector<OrganizationModel>> OrganizationRepositoryImpl::getOrganizations() {
    auto reading = quietRead(api_, "/organizations", {{"limit", {"50"}}, {"offset", {"0"}}});
    const std::optional<Json> body = co_await std::move(reading);
    std::vector<OrganizationModel> out;
    if (!body || !body->is_array()) co_return out;
    try {
        for (const Json& o : *body) out.push_back(OrganizationModel::fromJson(o));
    } catch (...) {
        // One bad organization: nothing to offer.
        out.clear();
    }
    co_return out;
}

platform::Future<std::optional<OrganizationModel>> OrganizationRepositoryImpl::getOrganizationById(std::string id) {
    std::optional<OrganizationModel> found;
    if (id.empty()) co_return found;
    auto reading = quietRead(api_, "/organizations/" + Endpoints::seg(id));
    const std::optional<Json> body = co_await std::move(reading);
    if (!body || !body->is_object()) co_return found;
    try {
        if (const Json* data = json_fields::find(*body, "data"); data && data->is_object())
            found = OrganizationModel::fromJson(*data);
        else if (body->contains("id"))
            found = OrganizationModel::fromJson(*body);
    } catch (...) {
        found.reset();
    }
    co_return found;
}

platform::Future<std::vector<OrganizationMembershipModel>> OrganizationRepositoryImpl::getOrganizationMembers(
    std::string id) {
    auto reading = quietRead(api_, "/organizations/members/by_org/" + Endpoints::seg(id));
    const std::optional<Json> body = co_await std::move(reading);
    std::vector<OrganizationMembershipModel> out;
    if (!body) co_return out;
    const Json& list = body->is_object() ? json_fields::dataOrBare(*body) : *body;
    if (!list.is_array()) co_return out;
    try {
        for (const Json& m : list)
            if (m.is_object()) out.push_back(OrganizationMembershipModel::fromJson(m));
    } catch (...) {
        out.clear();
    }
    co_return out;
}

platform::Future<std::vector<OrganizationMembershipModel>> OrganizationRepositoryImpl::getUserMemberships(
    std::string userId) {
    auto api = api_;
    std::vector<OrganizationMembershipModel> out;
    auto loading = api->get("/api/users/" + Endpoints::seg(userId) + "/memberships");
    platform::Response response = co_await std::move(loading);
    if (response.statusCode != 200) co_return out;
    const Json* body = response.data.json();
    const Json* list = body ? membershipList(*body) : nullptr;
    if (list == nullptr) co_return out;
    for (const Json& m : *list) out.push_back(OrganizationMembershipModel::fromJson(m));
    co_return out;
}

const platform::Provider<std::shared_ptr<OrganizationRepository>> organizationRepositoryProvider(
    "organizationRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<OrganizationRepository> {
        return std::make_shared<OrganizationRepositoryImpl>(ref.watch(vexoInstanceProvider(std::nullopt)));
    });

}  // namespace quorvane
