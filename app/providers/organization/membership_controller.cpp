#include "app/providers/organization/membership_controller.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/utils/json_fields.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// Reported with the controller's hint, then passed on.
[[noreturn]] void reportControllerFailure(std::exception_ptr failure,
                                          std::initializer_list<std::pair<const char*, std::string>> keys) {
    platform::sentry::Hint hint;
    hint.set("controller", "MembershipController");
    for (const auto& [key, value] : keys) hint.set(key, value);
    SentryService::instance().captureException(failure, std::move(hint));
    std::rethrow_exception(failure);
}

// A write that answers 200 or 201 with JSON; anything else fails with
// `failure` and the status.
platform::Future<Json> postForAnswer(std::shared_ptr<platform::Vexo> api, std::string path, Json body,
                                     std::string failure, std::string what) {
    auto sending = api->post(path, platform::RequestData::json(std::move(body)));
    auto response = co_await std::move(sending);
    if (response.statusCode != 200 && response.statusCode != 201)
        throw std::runtime_error(failure + ": " + std::to_string(response.statusCode));
    const Json* answer = response.data.json();
    if (!answer) throw json_fields::JsonTypeError(what, "a JSON answer");
    co_return *answer;
}

platform::Future<std::vector<OrganizationMembershipModel>> membershipsOf(std::shared_ptr<platform::Vexo> api,
                                                                         std::optional<std::string> memberId,
                                                                         bool practicesOnly) {
    std::vector<OrganizationMembershipModel> out;
    if (!memberId) co_return out;
    auto loading = api->get("/api/users/" + Endpoints::seg(*memberId) + "/memberships");
    auto response = co_await std::move(loading);
    const Json* body = response.data.json();
    if (!body) throw json_fields::JsonTypeError("memberships", "a JSON answer");
    const Json& list = json_fields::dataOrBare(*body);
    if (list.is_null()) co_return out;
    if (!list.is_array()) throw json_fields::JsonTypeError("memberships", "a list");
    for (const Json& m : list) {
        OrganizationMembershipModel membership = OrganizationMembershipModel::fromJson(m);
        if (!practicesOnly || membership.organizationIsPractice) out.push_back(std::move(membership));
    }
    co_return out;
}

// Every shape the backend answers with; a failure is reported and passed on.
platform::Future<std::vector<OrganizationMembershipModel>> reportedMembershipsOf(
    std::shared_ptr<OrganizationRepository> repository, std::optional<std::string> memberId) {
    std::vector<OrganizationMembershipModel> out;
    if (!memberId || memberId->empty()) co_return out;
    std::exception_ptr failure;
    try {
        auto loading = repository->getUserMemberships(*memberId);
        out = co_await std::move(loading);
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint;
    hint.set("provider", "userMemberships");
    hint.set("function", "getUserMemberships");
    SentryService::instance().captureException(failure, std::move(hint));
    std::rethrow_exception(failure);
}

}  // namespace

platform::Future<std::vector<OrganizationMembershipModel>> loadUserMemberships(platform::Ref ref) {
    return reportedMembershipsOf(ref.watch(organizationRepositoryProvider), ref.watch(currentUserIdProvider));
}

platform::Future<std::vector<OrganizationMembershipModel>> loadUserPracticeMemberships(platform::Ref ref) {
    return membershipsOf(ref.watch(vexoInstanceProvider(std::nullopt)), ref.watch(currentUserIdProvider), true);
}

Json membershipCreateBody(const MembershipCreate& c) {
    Json body{{"organizationId", c.organizationId},
              {"roleType", std::string(c.role.value())},
              {"isPrimary", false},
              {"isCurrent", c.isCurrent}};
    if (c.startDate) body["startDate"] = *c.startDate;
    if (c.endDate) body["endDate"] = *c.endDate;
    if (c.membershipScope) body["membershipScope"] = std::string(c.membershipScope->wireValue());
    if (!c.selectedLocationIds.empty()) body["selectedLocationIds"] = c.selectedLocationIds;
    return body;
}

Json roleTransitionBody(const RoleTransition& t) {
    Json body{{"currentMembershipId", t.currentMembershipId}, {"newRoleType", std::string(t.newRole.value())}};
    if (!t.endDate.empty()) body["endDate"] = t.endDate;
    if (!t.newStartDate.empty()) body["newStartDate"] = t.newStartDate;
    if (t.newTitle) body["newTitle"] = *t.newTitle;
    body["keepAsPrimary"] = t.keepAsPrimary;
    return body;
}

RoleTransitionResult RoleTransitionResult::fromJson(const Json& json) {
    const Json& data = json_fields::dataOrBare(json);
    RoleTransitionResult out;
    if (!data.is_object()) return out;
    for (auto [key, slot] : {std::pair{"previousMembership", &out.previousMembership},
                             std::pair{"newMembership", &out.newMembership}})
        if (const Json* m = json_fields::nonNull(data, key); m && m->is_object())
            *slot = OrganizationMembershipModel::fromJson(*m);
    return out;
}

void MembershipController::membershipsChanged() {
    if (!mounted()) return;
    ref().invalidate(userMembershipsProvider);
    ref().invalidate(userPracticeMembershipsProvider);
}

platform::Future<std::optional<OrganizationMembershipModel>> MembershipController::updateMembership(
    std::string membershipId, MembershipChange change) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        std::optional<std::string> memberId = ref().read(currentUserIdProvider);
        if (!memberId) throw std::runtime_error("No member is signed in.");
        if (change.selectedLocationIds && change.selectedLocationIds->empty()) change.selectedLocationIds.reset();
        std::shared_ptr<platform::Vexo> api = ref().read(vexoInstanceProvider(std::nullopt));
        auto sending = api->patch("/api/users/" + Endpoints::seg(*memberId) + "/memberships/by-id/" + Endpoints::seg(membershipId),
                                  platform::RequestData::json(membershipChangeBody(change)));
        auto response = co_await std::move(sending);
        if (response.statusCode != 200)
            throw std::runtime_error("Failed to update member: " + std::to_string(response.statusCode));
        std::optional<OrganizationMembershipModel> updated;
        if (const Json* answer = response.data.json(); answer && answer->is_object()) {
            const Json& data = json_fields::dataOrBare(*answer);
            // An acknowledgement carries no whole membership.
            if (data.is_object() && data.contains("organizationId") && data.contains("userId"))
                updated = OrganizationMembershipModel::fromJson(data);
        }
        self->membershipsChanged();
        co_return updated;
    } catch (...) {
        failure = std::current_exception();
    }
    reportControllerFailure(failure, {{"function", std::string("updateMembership")}, {"membershipId", membershipId}});
}

platform::Future<OrganizationMembershipModel> MembershipController::addMembership(MembershipCreate create) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto sending = postForAnswer(ref().read(vexoInstanceProvider(std::nullopt)),
                                     "/api/users/" + Endpoints::seg(create.userId) + "/memberships",
                                     membershipCreateBody(create), "Failed to add member", "membership");
        const Json answer = co_await std::move(sending);
        OrganizationMembershipModel added = OrganizationMembershipModel::fromJson(json_fields::dataOrBare(answer));
        self->membershipsChanged();
        co_return added;
    } catch (...) {
        failure = std::current_exception();
    }
    reportControllerFailure(failure,
                            {{"function", std::string("addMembership")}, {"organizationId", create.organizationId}});
}

platform::Future<RoleTransitionResult> MembershipController::transitionRole(RoleTransition transition) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto sending = postForAnswer(ref().read(vexoInstanceProvider(std::nullopt)),
                                     "/api/users/" + Endpoints::seg(transition.userId) + "/memberships/transition",
                                     roleTransitionBody(transition), "Failed to transition role", "transition");
        const Json answer = co_await std::move(sending);
        RoleTransitionResult result = RoleTransitionResult::fromJson(answer);
        self->membershipsChanged();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    reportControllerFailure(failure, {{"function", std::string("transitionRole")},
                                      {"currentMembershipId", transition.currentMembershipId},
                                      {"newRole", std::string(transition.newRole.value())}});
}

platform::Future<std::monostate> MembershipController::build() {
    return platform::Future<std::monostate>::ready(std::monostate{});
}

platform::Future<OrganizationMembershipModel> MembershipController::applyPositionToLocations(
    std::vector<std::string> locationIds, std::string membershipId, std::string organizationId) {
    return updateMembership(std::move(membershipId), MembershipScope::selectedLocations, std::move(locationIds),
                            std::move(organizationId));
}

platform::Future<OrganizationMembershipModel> MembershipController::updateMembership(
    std::string membershipId, MembershipScope scope, std::vector<std::string> selectedLocationIds,
    std::string organizationId) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        std::optional<std::string> memberId = ref().read(currentUserIdProvider);
        if (!memberId) throw std::runtime_error("No member is signed in.");
        std::shared_ptr<platform::Vexo> api = ref().read(vexoInstanceProvider(std::nullopt));
        Json body{{"membershipScope", std::string(scope.wireValue())}};
        if (!selectedLocationIds.empty()) body["selectedLocationIds"] = selectedLocationIds;
        body["organizationId"] = organizationId;
        auto sending = api->patch("/api/users/" + Endpoints::seg(*memberId) + "/memberships/by-id/" + Endpoints::seg(membershipId),
                                  platform::RequestData::json(std::move(body)));
        auto response = co_await std::move(sending);
        const Json* answer = response.data.json();
        if (!answer) throw json_fields::JsonTypeError("membership", "a JSON answer");
        OrganizationMembershipModel updated = OrganizationMembershipModel::fromJson(json_fields::dataOrBare(*answer));
        self->membershipsChanged();
        co_return updated;
    } catch (...) {
        failure = std::current_exception();
    }
    reportControllerFailure(failure, {{"function", std::string("updateMembership")}, {"membershipId", membershipId}});
}

const platform::AsyncNotifierProvider<MembershipController> membershipControllerProvider(
    "membershipControllerProvider");

}  // namespace quorvane
