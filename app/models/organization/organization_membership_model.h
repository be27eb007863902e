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
    std::string_view label() const noexcept;
    // "MembershipStatus.active"
    std::string toString() const;
    // The value with exactly that wire text; anything else is `active`.
    static MembershipStatus fromValue(std::string_view text);

private:
    Value value_;
};

// The state of an application to an organization.
class ApplicationStatus {
public:
    enum class Value : std::uint8_t { applied, interviewing, offered, rejected, withdrawn, hired };
    using enum Value;
    static constexpr std::size_t count = 6;

    constexpr ApplicationStatus(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    std::string_view value() const noexcept;
    std::string_view label() const noexcept;
    std::string toString() const;
    // The value with exactly that wire text; anything else is `applied`.
    static ApplicationStatus fromString(std::string_view text);

private:
    Value value_;
};

// The employment relation behind a membership.
class EmploymentType {
public:
    enum class Value : std::uint8_t { fullTime, partTime, contract, temporary, owner, partner };
    using enum Value;
    static constexpr std::size_t count = 6;

    constexpr EmploymentType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // "full_time"
    std::string_view value() const noexcept;
    // "Full Time"
    std::string_view label() const noexcept;
    std::string toString() const;
    // The value with exactly that wire text; anything else is `fullTime`.
    static EmploymentType fromValue(std::string_view text);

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
    std::optional<EmploymentType> employmentType;
    std::optional<platform::DateTime> startDate;
    std::optional<platform::DateTime> endDate;
    std::optional<platform::DateTime> verifiedAt;
    std::optional<std::string> verifiedBy;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> updatedAt;
    std::optional<std::string> specialty;
    std::optional<std::string> scheduleType;
    std::optional<double> hoursPerWeek;
    std::optional<double> ftePercentage;
    std::optional<std::string> compensationType;
    std::optional<double> baseCompensation;
    std::string compensationCurrency = "USD";
    std::optional<bool> hasBenefits;
    std::optional<nlohmann::ordered_json> benefitDetails;
    std::optional<double> ownershipPercentage;
    bool isManagingPartner = false;
    bool votingRights = true;
    std::optional<double> investmentAmount;
    bool isSeekingOpportunities = false;
    std::optional<platform::DateTime> availableStartDate;
    std::optional<std::string> preferredSchedule;
    std::optional<std::string> desiredCompensationRange;
    std::optional<double> minimumCompensation;
    std::optional<double> maximumCompensation;
    std::optional<std::string> remoteWorkPreference;
    bool willingToRelocate = false;
    std::optional<nlohmann::ordered_json> relocationPreferences;
    std::optional<ApplicationStatus> applicationStatus;
    std::optional<platform::DateTime> applicationDate;
    std::optional<platform::DateTime> lastContactDate;
    std::optional<std::string> nextStep;
    std::optional<platform::DateTime> nextStepDate;
    std::optional<std::string> preferredContactMethod;
    std::optional<std::string> contactEmail;
    std::optional<std::string> contactPhone;
    std::optional<std::string> bestTimeToContact;
    std::optional<std::string> recruiterNotes;
    std::optional<std::string> privateNotes;
    std::optional<std::string> referenceName;
    std::optional<std::string> referenceTitle;
    std::optional<std::string> referenceEmail;
    std::optional<std::string> referencePhone;
    std::optional<std::string> referenceRelationship;
    std::optional<platform::DateTime> lastReviewDate;
    std::optional<platform::DateTime> nextReviewDate;
    std::optional<double> performanceRating;
    bool isVerifiedExtended = false;
    std::optional<platform::DateTime> verifiedDateExtended;
    std::optional<std::string> verifiedByExtended;
    std::optional<std::string> verificationMethodExtended;
    bool isPublicExtended = true;
    // Shown among the member's affiliations on the profile.
    bool displayOnProfileExtended = true;
    std::optional<std::int64_t> displayOrderExtended;
    bool hideFromOrganization = false;
    bool endorsedByOrganization = false;
    std::optional<platform::DateTime> endorsementDate;
    std::optional<std::string> endorsementNotes;
    std::optional<std::vector<std::string>> tags;
    // The backend's free-form object; a top-level boolean
    // "timelineShowSeparately" is merged in as "timeline_show_separately"
    // unless already there.
    std::optional<nlohmann::ordered_json> customFields;

    // Read at decoding time, not written back. Which of the organization's
    // locations the membership covers: the custom field "membership_scope",
    // else the top-level scope the practice routes send.
    MembershipScope membershipScope = MembershipScope::singleLocation;
    std::vector<std::string> selectedLocationIds;
    // The organization's type says it is a practice.
    bool organizationIsPractice = false;

    // Needs a non-empty "id", "userId" and "organizationId" (camelCase, else
    // snake_case); flags must be true or false and object keys objects.
    // Throws json_fields::JsonTypeError otherwise (for a missing id with the
    // message `Membership JSON is missing "id"`).
    static OrganizationMembershipModel fromJson(const nlohmann::ordered_json& json);
    // Every field under its snake_case key, absent ones as null.
    nlohmann::ordered_json toJson() const;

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

    // "OrganizationMembershipModel(id: …, userId: …, orgId: …, role: <label>)"
    std::string toString() const;

    bool operator==(const OrganizationMembershipModel&) const = default;
    std::size_t hashCode() const;
};

}  // namespace quorvane
