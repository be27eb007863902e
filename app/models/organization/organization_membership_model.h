#pragma once
// One affiliation of a member with an organization, as the member record
// carries it: the role there and whether it is in force, current and
// primary. Only decoded, never built by hand.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/organization/membership_scope.h"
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
    // The value with exactly that wire text; anything else is `member`.
    static OrganizationRoleType fromValue(std::string_view text);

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
    std::optional<platform::DateTime> startDate;
    std::optional<platform::DateTime> endDate;
    // Which of the organization's locations the membership covers.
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

    bool operator==(const OrganizationMembershipModel&) const = default;
    std::size_t hashCode() const;
};

}  // namespace quorvane
