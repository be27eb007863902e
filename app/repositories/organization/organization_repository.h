#pragma once
// The gateway to the backend's organizations and memberships. Reads of
// organizations never fail: a failure is an empty list or no organization.
// A member's memberships fail on transport and decoding errors.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/organization/membership_scope.h"
#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

struct FacultyMemberCreate {
    std::string dentalSchoolId;
    std::string title;
    std::optional<std::string> department;
    std::optional<std::string> startDate;  // ISO-8601 text, sent as given
    std::optional<std::string> endDate;
    bool isCurrent = true;
    bool isPrimary = false;
    std::string userId;
};

// A new membership; dates are ISO-8601 texts, sent as given.
struct MembershipAddition {
    std::string userId;
    std::string organizationId;
    OrganizationRoleType roleType = OrganizationRoleType::associate;
    std::optional<std::string> title;
    std::optional<std::string> department;
    bool isPrimary = false;
    bool isCurrent = true;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
    std::optional<MembershipScope> membershipScope;
    std::optional<std::vector<std::string>> selectedLocationIds;
};

// The POST body of a new membership, keys in a fixed order.
nlohmann::ordered_json membershipAdditionBody(const MembershipAddition& addition);

// One role ends and the next starts; the dates go as the caller gives them.
struct RoleTransition {
    std::string userId;
    std::string currentMembershipId;
    OrganizationRoleType newRoleType = OrganizationRoleType::associate;
    std::optional<std::string> endDate;
    std::optional<std::string> newStartDate;
    std::optional<std::string> newTitle;
    bool keepAsPrimary = false;
};

nlohmann::ordered_json roleTransitionBody(const RoleTransition& transition);

// The membership a role transition ended. Read strictly from camelCase
// keys; written with every key, absent values as null.
struct PreviousMembershipInfo {
    std::string id;
    std::string roleType;  // a role's wire text
    bool ended = false;
    std::optional<std::string> endDate;

    static PreviousMembershipInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const PreviousMembershipInfo&) const = default;
};

// The membership a role transition started.
struct NewMembershipInfo {
    std::string id;
    std::string organizationId;
    std::string roleType;
    std::optional<std::string> title;
    std::optional<std::string> startDate;
    bool isPrimary = false;
    std::optional<std::int64_t> roleSequence;

    static NewMembershipInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const NewMembershipInfo&) const = default;
};

struct RoleTransitionResult {
    PreviousMembershipInfo previousMembership;
    NewMembershipInfo newMembership;

    static RoleTransitionResult fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const RoleTransitionResult&) const = default;
};

// The server refused an address-visibility change: the member may not make it.
class OrgAddressPublicForbidden : public std::runtime_error {
public:
    OrgAddressPublicForbidden() : std::runtime_error("OrgAddressPublicForbidden") {}
};

// A membership change: only the values given are sent; a clear flag sends
// null for its field when no value is given.
struct MembershipChange {
    std::optional<OrganizationRoleType> role;
    std::optional<std::string> title;
    bool clearTitle = false;
    std::optional<std::string> department;
    bool clearDepartment = false;
    std::optional<bool> isPrimary;
    std::optional<bool> isCurrent;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
    bool clearEndDate = false;
    std::optional<MembershipScope> membershipScope;
    std::optional<std::vector<std::string>> selectedLocationIds;
    std::optional<std::vector<std::string>> clinicalLocationIds;
    std::optional<bool> displayOnProfile;
    std::optional<bool> timelineShowSeparately;
    std::optional<std::string> organizationId;
};

// The PATCH body of a membership change, keys in a fixed order.
nlohmann::ordered_json membershipChangeBody(const MembershipChange& change);

class OrganizationRepository {
public:
    virtual ~OrganizationRepository() = default;
    // GET "/organizations", the first 50; an undecodable record is skipped
    // and reported once. Empty when the read fails.
    virtual platform::Future<std::vector<OrganizationModel>> getOrganizations() = 0;
    // The same read; none when it failed, so a caller need not keep it.
    virtual platform::Future<std::optional<std::vector<OrganizationModel>>> readOrganizations() = 0;
    // GET "/organizations/{id}", bare or under "data".
    virtual platform::Future<std::optional<OrganizationModel>> getOrganizationById(std::string id) = 0;
    // GET "/organizations/members/by_org/{id}".
    virtual platform::Future<std::vector<OrganizationMembershipModel>> getOrganizationMembers(std::string id) = 0;
    // GET "/api/users/{id}/memberships": a bare list, or under "data",
    // "data"."memberships" or "memberships".
    virtual platform::Future<std::vector<OrganizationMembershipModel>> getUserMemberships(std::string userId) = 0;
    // POST "/api/users/{userId}/memberships". Fails on errors.
    virtual platform::Future<OrganizationMembershipModel> addMember(MembershipAddition addition) = 0;
    // POST "/api/users/{userId}/memberships/faculty". Error statuses fail
    // with the client's error; an answer without a membership fails too.
    virtual platform::Future<OrganizationMembershipModel> addFacultyMember(FacultyMemberCreate member) = 0;
    // PATCH "/api/users/{userId}/memberships/by-id/{membershipId}". None
    // when the answer only acknowledges the change.
    virtual platform::Future<std::optional<OrganizationMembershipModel>> updateMemberV2(std::string membershipId,
                                                                                      std::string userId,
                                                                                      MembershipChange change) = 0;
    // DELETE "/organizations/memberships/{id}"; false on any failure, never throws.
    virtual platform::Future<bool> removeMember(std::string membershipId, bool hardDelete = false) = 0;
    // POST "/api/users/{userId}/memberships/transition".
    virtual platform::Future<RoleTransitionResult> transitionRole(RoleTransition transition) = 0;
    // PATCH "/organizations/{id}" {"addressPublic"}: the value the server
    // stored, else the one sent. A 403 fails with OrgAddressPublicForbidden.
    virtual platform::Future<bool> setAddressPublic(std::string organizationId, bool value) = 0;
    // The same change; none when the answer carries no stored value.
    virtual platform::Future<std::optional<bool>> storeAddressPublic(std::string organizationId, bool value) = 0;
};

class OrganizationRepositoryImpl final : public OrganizationRepository {
public:
    explicit OrganizationRepositoryImpl(std::shared_ptr<platform::Vexo> api);
    platform::Future<std::vector<OrganizationModel>> getOrganizations() override;
    platform::Future<std::optional<std::vector<OrganizationModel>>> readOrganizations() override;
    platform::Future<std::optional<OrganizationModel>> getOrganizationById(std::string id) override;
    platform::Future<std::vector<OrganizationMembershipModel>> getOrganizationMembers(std::string id) override;
    platform::Future<std::vector<OrganizationMembershipModel>> getUserMemberships(std::string userId) override;
    platform::Future<OrganizationMembershipModel> addMember(MembershipAddition addition) override;
    platform::Future<OrganizationMembershipModel> addFacultyMember(FacultyMemberCreate member) override;
    platform::Future<std::optional<OrganizationMembershipModel>> updateMemberV2(std::string membershipId,
                                                                              std::string userId,
                                                                              MembershipChange change) override;
    platform::Future<bool> removeMember(std::string membershipId, bool hardDelete = false) override;
    platform::Future<RoleTransitionResult> transitionRole(RoleTransition transition) override;
    platform::Future<bool> setAddressPublic(std::string organizationId, bool value) override;
    platform::Future<std::optional<bool>> storeAddressPublic(std::string organizationId, bool value) override;

private:
    std::shared_ptr<platform::Vexo> api_;
};

// Over the API base URL's client.
extern const platform::Provider<std::shared_ptr<OrganizationRepository>> organizationRepositoryProvider;

}  // namespace quorvane
