#pragma once
// One affiliation of a member with an organization: the role there,
// whether it is in force, current and primary, and the settings features
// keep in its free-form custom fields. Only decoded, never built by hand.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/organization/membership_scope.h"
#include "app/models/schedule/work_schedule_model.h"
#include "platform/time/date_time.h"

namespace quorvane {

// A member's role in an organization.
class OrganizationRoleType {
public:
    enum class Value : std::uint8_t {
        owner, partner, admin, programDirector, faculty, associate, locumTenens,
        researcher, resident, student, member, alumni, guest,
    };
    using enum Value;
    static constexpr std::size_t count = 13;

    constexpr OrganizationRoleType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // The wire text ("program_director").
    std::string_view value() const noexcept;
    // The display label ("Program Director").
    std::string_view label() const noexcept;
    // A higher rank is the more senior role.
    int rank() const noexcept;
    // "OrganizationRoleType.programDirector"
    std::string toString() const;
    // The value with exactly that wire text; anything else is `member`.
    static OrganizationRoleType fromValue(std::string_view text);

    // The roles offered per kind of organization, a new list each time.
    static std::vector<OrganizationRoleType> practiceRoles();
    static std::vector<OrganizationRoleType> dsoRoles();
    static std::vector<OrganizationRoleType> residencyProgramRoles();
    static std::vector<OrganizationRoleType> dentalSchoolRoles();
    static std::vector<OrganizationRoleType> professionalOrganizationRoles();

private:
    Value value_;
};

// The state of a membership.
class MembershipStatus {
public:
    enum class Value : std::uint8_t { active, pending, invited, suspended, inactive };
    using enum Value;
    static constexpr std::size_t count = 5;

    constexpr MembershipStatus(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    std::string_view value() const noexcept;
    // The value with exactly that wire text; anything else is `active`.
    static MembershipStatus fromValue(std::string_view text);

private:
    Value value_;
};

struct OrganizationMembershipModel {
    std::string id;
    std::string userId;
    std::string organizationId;
    OrganizationRoleType roleType = OrganizationRoleType::member;
    std::optional<std::string> roleId;
    MembershipStatus status = MembershipStatus::active;
    bool isCurrent = true;
    bool isPrimary = false;
    // The position title held there ("Dean"), free text.
    std::optional<std::string> title;
    std::optional<std::string> department;
    std::optional<platform::DateTime> startDate;
    std::optional<platform::DateTime> endDate;
    std::optional<platform::DateTime> verifiedAt;
    bool isPublicExtended = true;
    // Shown among the member's affiliations on the profile.
    bool displayOnProfileExtended = true;
    // The backend's free-form object; a top-level "timelineShowSeparately"
    // is merged in as "timeline_show_separately" unless already there.
    std::optional<nlohmann::ordered_json> customFields;
    // Which of the organization's locations the membership covers: the
    // custom field "membership_scope", else the top-level scope.
    MembershipScope membershipScope = MembershipScope::singleLocation;
    std::vector<std::string> selectedLocationIds;
    // The organization's type says it is a practice.
    bool organizationIsPractice = false;

    // Needs a non-empty "id", "userId" and "organizationId" (camelCase, else
    // snake_case); flags must be true or false. Throws
    // json_fields::JsonTypeError otherwise.
    static OrganizationMembershipModel fromJson(const nlohmann::ordered_json& json);

    // Active and marked current; anything else counts as past.
    bool isCurrentAndActive() const { return isCurrent && status == MembershipStatus::active; }

    // Read from the custom fields.
    std::optional<std::vector<std::string>> inheritedLocations() const;
    std::vector<std::string> clinicalLocationIds() const;
    bool hasClinicalLocations() const { return !clinicalLocationIds().empty(); }
    // None when absent, not an object or not a readable schedule.
    std::optional<WorkScheduleModel> workSchedule() const;
    bool hasWorkSchedule() const { return workSchedule().has_value(); }
    bool showSeparatelyOnTimeline() const;

    bool operator==(const OrganizationMembershipModel&) const = default;
    std::size_t hashCode() const;
};

}  // namespace quorvane
