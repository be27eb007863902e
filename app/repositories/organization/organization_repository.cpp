#include "app/repositories/organization/organization_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/json_fields.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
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

// The 200 or 201 answer of a write, as an object; `failure` and the status
// for any other success status.
const Json& answeredObject(const platform::Response& response, const char* failure) {
    if (response.statusCode != 200 && response.statusCode != 201)
        throw std::runtime_error(std::string(failure) + std::to_string(response.statusCode));
    const Json* body = response.data.json();
    if (body == nullptr || !body->is_object())
        throw std::runtime_error("Unexpected response type: " + jsonTypeName(body));
    return *body;
}

// Strict camelCase readers of the transition answer.
const Json& strictObject(const Json& json, const char* key) {
    const Json* v = json.is_object() ? json_fields::find(json, key) : nullptr;
    if (v == nullptr || !v->is_object()) throw json_fields::JsonTypeError(key, "an object");
    return *v;
}
std::string strictText(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || !v->is_string()) throw json_fields::JsonTypeError(key, "a string");
    return v->get<std::string>();
}
bool strictFlag(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || !v->is_boolean()) throw json_fields::JsonTypeError(key, "a boolean");
    return v->get<bool>();
}
std::optional<std::string> optionalText(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw json_fields::JsonTypeError(key, "a string");
    return v->get<std::string>();
}
std::optional<std::int64_t> optionalWhole(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (!v->is_number_integer()) throw json_fields::JsonTypeError(key, "an integer");
    return v->get<std::int64_t>();
}
Json textOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Once per read, with no organization's values: how many were skipped.
void reportSkippedOrganizations(std::size_t skipped) {
    platform::sentry::Hint hint;
    hint.set("repository", "OrganizationRepository");
    hint.set("function", "getOrganizations");
    hint.set("route", "/organizations");
    SentryService::instance().captureException(
        std::make_exception_ptr(std::runtime_error(std::to_string(skipped) + " undecodable organizations skipped")),
        std::move(hint));
}

}  // namespace

PreviousMembershipInfo PreviousMembershipInfo::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("previousMembership", "an object");
    PreviousMembershipInfo out;
    out.id = strictText(json, "id");
    out.roleType = strictText(json, "roleType");
    out.ended = strictFlag(json, "ended");
    out.endDate = optionalText(json, "endDate");
    return out;
}

Json PreviousMembershipInfo::toJson() const {
    return Json{{"id", id}, {"roleType", roleType}, {"ended", ended}, {"endDate", textOrNull(endDate)}};
}

NewMembershipInfo NewMembershipInfo::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("newMembership", "an object");
    NewMembershipInfo out;
    out.id = strictText(json, "id");
    out.organizationId = strictText(json, "organizationId");
    out.roleType = strictText(json, "roleType");
    out.title = optionalText(json, "title");
    out.startDate = optionalText(json, "startDate");
    out.isPrimary = strictFlag(json, "isPrimary");
    out.roleSequence = optionalWhole(json, "roleSequence");
    return out;
}

Json NewMembershipInfo::toJson() const {
    return Json{{"id", id},
                {"organizationId", organizationId},
                {"roleType", roleType},
                {"title", textOrNull(title)},
                {"startDate", textOrNull(startDate)},
                {"isPrimary", isPrimary},
                {"roleSequence", roleSequence ? Json(*roleSequence) : Json(nullptr)}};
}

RoleTransitionResult RoleTransitionResult::fromJson(const Json& json) {
    RoleTransitionResult out;
    out.previousMembership = PreviousMembershipInfo::fromJson(strictObject(json, "previousMembership"));
    out.newMembership = NewMembershipInfo::fromJson(strictObject(json, "newMembership"));
    return out;
}

Json RoleTransitionResult::toJson() const {
    return Json{{"previousMembership", previousMembership.toJson()}, {"newMembership", newMembership.toJson()}};
}

Json membershipAdditionBody(const MembershipAddition& a) {
    Json body = Json::object();
    body["organizationId"] = a.organizationId;
    body["roleType"] = std::string(a.roleType.value());
    if (a.title) body["title"] = *a.title;
    if (a.department) body["department"] = *a.department;
    body["isPrimary"] = a.isPrimary;
    body["isCurrent"] = a.isCurrent;
    if (a.startDate) body["startDate"] = *a.startDate;
    if (a.endDate) body["endDate"] = *a.endDate;
    if (a.membershipScope) body["membershipScope"] = std::string(a.membershipScope->wireValue());
    if (a.selectedLocationIds && !a.selectedLocationIds->empty()) body["selectedLocationIds"] = idList(*a.selectedLocationIds);
    return body;
}

Json roleTransitionBody(const RoleTransition& t) {
    Json body = Json::object();
    body["currentMembershipId"] = t.currentMembershipId;
    body["newRoleType"] = std::string(t.newRoleType.value());
    if (t.endDate) body["endDate"] = *t.endDate;
    if (t.newStartDate) body["newStartDate"] = *t.newStartDate;
    if (t.newTitle) body["newTitle"] = *t.newTitle;
    body["keepAsPrimary"] = t.keepAsPrimary;
    return body;
}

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
    if (c.selectedLocationIds && !c.selectedLocationIds->empty()) body["selectedLocationIds"] = idList(*c.selectedLocationIds);
    if (c.clinicalLocationIds) body["clinicalLocations"] = idList(*c.clinicalLocationIds);
    if (c.displayOnProfile) body["displayOnProfile"] = *c.displayOnProfile;
    if (c.timelineShowSeparately) body["timelineShowSeparately"] = *c.timelineShowSeparately;
    if (c.organizationId) body["organizationId"] = *c.organizationId;
    return body;
}

OrganizationRepositoryImpl::OrganizationRepositoryImpl(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

platform::Future<std::optional<std::vector<OrganizationModel>>> OrganizationRepositoryImpl::readOrganizations() {
    auto reading = quietRead(api_, "/organizations", {{"limit", {"50"}}, {"offset", {"0"}}});
    const std::optional<Json> body = co_await std::move(reading);
    std::optional<std::vector<OrganizationModel>> out;
    if (!body || !body->is_array()) co_return out;
    out.emplace();
    std::size_t skipped = 0;
    for (const Json& o : *body) {
        try {
            if (!o.is_object()) throw json_fields::JsonTypeError("organization", "an object");
            out->push_back(OrganizationModel::fromJson(o));
        } catch (const std::exception&) {
            ++skipped;
        }
    }
    if (skipped > 0) reportSkippedOrganizations(skipped);
    co_return out;
}

platform::Future<std::vector<OrganizationModel>> OrganizationRepositoryImpl::getOrganizations() {
    auto reading = readOrganizations();
    std::optional<std::vector<OrganizationModel>> read = co_await std::move(reading);
    co_return read ? std::move(*read) : std::vector<OrganizationModel>{};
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

platform::Future<OrganizationMembershipModel> OrganizationRepositoryImpl::addMember(MembershipAddition addition) {
    auto api = api_;
    auto sending = api->post("/api/users/" + Endpoints::seg(addition.userId) + "/memberships",
                             platform::RequestData::json(membershipAdditionBody(addition)));
    platform::Response response = co_await std::move(sending);
    if (response.statusCode != 200 && response.statusCode != 201)
        throw std::runtime_error("Failed to add member: " + std::to_string(response.statusCode));
    co_return answeredMembership(response.data.json());
}

platform::Future<RoleTransitionResult> OrganizationRepositoryImpl::transitionRole(RoleTransition transition) {
    auto api = api_;
    auto sending = api->post("/api/users/" + Endpoints::seg(transition.userId) + "/memberships/transition",
                             platform::RequestData::json(roleTransitionBody(transition)));
    platform::Response response = co_await std::move(sending);
    const Json& body = answeredObject(response, "Failed to transition role: ");
    if (const Json* data = json_fields::find(body, "data"); data && data->is_object())
        co_return RoleTransitionResult::fromJson(*data);
    if (!body.contains("previousMembership"))
        throw std::runtime_error("Unexpected response format: missing transition data");
    co_return RoleTransitionResult::fromJson(body);
}

platform::Future<std::optional<bool>> OrganizationRepositoryImpl::storeAddressPublic(std::string organizationId,
                                                                                  bool value) {
    auto api = api_;
    Json body = Json::object();
    body["addressPublic"] = value;
    std::optional<platform::Response> answered;
    std::exception_ptr failure;
    try {
        auto sending =
            api->patch("/organizations/" + Endpoints::seg(organizationId), platform::RequestData::json(std::move(body)));
        answered = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (platform::responseStatusOf(failure) == 403) throw OrgAddressPublicForbidden();
        std::rethrow_exception(failure);
    }
    if (answered->statusCode == 403) throw OrgAddressPublicForbidden();
    std::optional<bool> stored;
    const Json* answer = answered->data.json();
    if (answer && answer->is_object())
        if (const Json* data = json_fields::find(*answer, "data"); data && data->is_object())
            if (const Json* v = json_fields::find(*data, "address_public"); v && v->is_boolean()) stored = v->get<bool>();
    co_return stored;
}

platform::Future<bool> OrganizationRepositoryImpl::setAddressPublic(std::string organizationId, bool value) {
    auto storing = storeAddressPublic(std::move(organizationId), value);
    const std::optional<bool> stored = co_await std::move(storing);
    co_return stored.value_or(value);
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
        auto present = [&record](const char* camel, const char* snake) {
            return json_fields::nonNull(record, camel) != nullptr || json_fields::nonNull(record, snake) != nullptr;
        };
        const bool whole = present("userId", "user_id") && present("organizationId", "organization_id");
        if (json_fields::nonNull(record, "id") != nullptr && !whole) co_return out;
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
