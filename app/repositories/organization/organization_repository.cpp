#include "app/repositories/organization/organization_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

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

std::string jsonTypeName(const Json* body) {
    if (body == nullptr) return "null";
    return body->type_name();
}

Json idList(const std::vector<std::string>& ids) {
    Json list = Json::array();
    for (const auto& id : ids) list.push_back(id);
    return list;
}

// The membership of a write's answer: under "data", or the map itself when
// it has an "id".
OrganizationMembershipModel answeredMembership(const Json* body) {
    if (body == nullptr || !body->is_object())
        throw std::runtime_error("Unexpected response type: " + jsonTypeName(body));
    if (const Json* data = json_fields::find(*body, "data"); data && data->is_object())
        return OrganizationMembershipModel::fromJson(*data);
    if (body->contains("id")) return OrganizationMembershipModel::fromJson(*body);
    throw std::runtime_error("Unexpected response format: missing membership data");
}

}  // namespace

Json membershipChangeBody(const MembershipChange& c) {
    Json body = Json::object();
    if (c.role) body["roleType"] = std::string(c.role->value());
    if (c.title)
        body["title"] = *c.title;
    else if (c.clearTitle)
        body["title"] = nullptr;
    if (c.department)
        body["department"] = *c.department;
    else if (c.clearDepartment)
        body["department"] = nullptr;
    if (c.isPrimary) body["isPrimary"] = *c.isPrimary;
    if (c.isCurrent) body["isCurrent"] = *c.isCurrent;
    if (c.startDate) body["startDate"] = *c.startDate;
    if (c.endDate)
        body["endDate"] = *c.endDate;
    else if (c.clearEndDate)
        body["endDate"] = nullptr;
    if (c.membershipScope) body["membershipScope"] = std::string(c.membershipScope->wireValue());
    if (c.selectedLocationIds) body["selectedLocationIds"] = idList(*c.selectedLocationIds);
    if (c.clinicalLocationIds) body["clinicalLocations"] = idList(*c.clinicalLocationIds);
    if (c.displayOnProfile) body["displayOnProfile"] = *c.displayOnProfile;
    if (c.timelineShowSeparately) body["timelineShowSeparately"] = *c.timelineShowSeparately;
    if (c.organizationId) body["organizationId"] = *c.organizationId;
    return body;
}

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

platform::Future<OrganizationMembershipModel> OrganizationRepositoryImpl::addFacultyMember(FacultyMemberCreate m) {
    auto api = api_;
    Json body = Json::object();
    body["dentalSchoolId"] = m.dentalSchoolId;
    body["title"] = m.title;
    body["isPrimary"] = m.isPrimary;
    body["isCurrent"] = m.isCurrent;
    if (m.department) body["department"] = *m.department;
    if (m.startDate) body["startDate"] = *m.startDate;
    if (m.endDate) body["endDate"] = *m.endDate;
    auto sending = api->post("/api/users/" + Endpoints::seg(m.userId) + "/memberships/faculty",
                             platform::RequestData::json(std::move(body)));
    platform::Response response = co_await std::move(sending);
    if (response.statusCode != 200 && response.statusCode != 201)
        throw std::runtime_error("Failed to add faculty member: " + std::to_string(response.statusCode));
    co_return answeredMembership(response.data.json());
}

platform::Future<std::optional<OrganizationMembershipModel>> OrganizationRepositoryImpl::updateMemberV2(
    std::string membershipId, std::string userId, MembershipChange change) {
    auto api = api_;
    auto sending = api->patch("/api/users/" + Endpoints::seg(userId) + "/memberships/by-id/" + Endpoints::seg(membershipId),
                              platform::RequestData::json(membershipChangeBody(change)));
    platform::Response response = co_await std::move(sending);
    if (response.statusCode != 200)
        throw std::runtime_error("Failed to update member: " + std::to_string(response.statusCode));
    const Json* body = response.data.json();
    std::optional<OrganizationMembershipModel> out;
    if (body && body->is_object()) {
        const Json* data = json_fields::find(*body, "data");
        const Json& record = data && data->is_object() ? *data : *body;
        // An acknowledgement: an id without the membership's owner or organization.
        const bool whole = (record.contains("userId") || record.contains("user_id")) &&
                           (record.contains("organizationId") || record.contains("organization_id"));
        if (record.contains("id") && !whole) co_return out;
    }
    out = answeredMembership(body);
    co_return out;
}

platform::Future<bool> OrganizationRepositoryImpl::removeMember(std::string membershipId, bool hardDelete) {
    auto api = api_;
    bool removed = false;
    try {
        platform::QueryParameters query;
        if (hardDelete) query = {{"hard_delete", {"true"}}};
        auto sending = api->del("/organizations/memberships/" + Endpoints::seg(membershipId), {}, std::move(query));
        platform::Response response = co_await std::move(sending);
        removed = response.statusCode == 200 || response.statusCode == 204;
    } catch (...) {
        removed = false;
    }
    co_return removed;
}

const platform::Provider<std::shared_ptr<OrganizationRepository>> organizationRepositoryProvider(
    "organizationRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<OrganizationRepository> {
        return std::make_shared<OrganizationRepositoryImpl>(ref.watch(vexoInstanceProvider(std::nullopt)));
    });

}  // namespace quorvane
