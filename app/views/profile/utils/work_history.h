#pragma once
// A member's memberships of one organization family folded into the
// positions they tell: one stint per role, dates and title, carrying every
// location it covers.
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/membership_scope.h"
#include "app/models/organization/organization_membership_model.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct WorkHistoryStint {
    OrganizationRoleType roleType = OrganizationRoleType::member;
    // Broadest scope first; the first one is the stint's primary membership.
    std::vector<OrganizationMembershipModel> memberships;
    std::optional<platform::DateTime> startDate;
    // None while current.
    std::optional<platform::DateTime> endDate;
    bool isCurrent = false;
    MembershipScope scope = MembershipScope::singleLocation;
    // First-seen order, no repeats; empty for all locations.
    std::vector<std::string> locationIds;

    const OrganizationMembershipModel& primaryMembership() const { return memberships.front(); }
    // "All locations", "3 locations", or none for one location.
    std::optional<std::string> locationLabel() const;
};

// Role wire value, full ISO start and end, and the title as stored, joined
// by "|": memberships of one stint agree on all four exactly.
std::string workHistoryStintKey(const OrganizationMembershipModel& membership);

// Current stints first, then latest start first, undated last.
std::vector<WorkHistoryStint> groupWorkHistory(const std::vector<OrganizationMembershipModel>& memberships);

// "Mar 2019 - Present", "Mar 2019 - Jun 2021", "Start date unknown".
std::string formatWorkHistoryDateRange(const std::optional<platform::DateTime>& start,
                                       const std::optional<platform::DateTime>& end);

// "Jan" to "Dec"; month 1 to 12.
const char* careerMonthName(int month);

}  // namespace quorvane
