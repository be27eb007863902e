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
        if (self->mounted()) {
            self->ref().invalidate(userMembershipsProvider);
            self->ref().invalidate(userPracticeMembershipsProvider);
        }
        co_return updated;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint;
    hint.set("controller", "MembershipController");
    hint.set("function", "updateMembership");
    hint.set("membershipId", membershipId);
    SentryService::instance().captureException(failure, std::move(hint));
    std::rethrow_exception(failure);
}

const platform::AsyncNotifierProvider<MembershipController> membershipControllerProvider(
    "membershipControllerProvider");

}  // namespace quorvane
