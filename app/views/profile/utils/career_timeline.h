#pragma once
// A member's working life as the Career section shows it: positions merged
// over the locations of one company, runs of locum tenens work at several
// companies folded into one group, current entries first. Pure values; the
// only outside input is the clock.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "platform/time/date_time.h"

namespace platform {
class Clock;
}

namespace quorvane {

enum class CareerEntryKind : std::uint8_t { organization, collapsedGroup };
enum class CareerViewMode : std::uint8_t { timeline, map };

struct CareerPlace {
    std::string id;
    std::string name;
    std::optional<std::string> parentId;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<double> latitude;
    std::optional<double> longitude;

    static CareerPlace fromOrganization(const OrganizationModel& organization);
    // "Austin, TX"; none when both are missing or blank.
    std::optional<std::string> cityLabel() const;
};

using CareerPlaces = std::map<std::string, CareerPlace>;

struct CareerPosition {
    std::string companyId;
    OrganizationRoleType roleType = OrganizationRoleType::member;
    std::optional<std::string> title;
    // Input order.
    std::vector<OrganizationMembershipModel> memberships;
    std::optional<platform::DateTime> startDate;
    // None while current.
    std::optional<platform::DateTime> endDate;
    bool isCurrent = false;

    // The trimmed title, else the role's label.
    std::string heading() const;
    // The locations, first-seen order.
    std::vector<std::string> organizationIds() const;
    bool showSeparately() const;
};

struct CareerTimelineEntry {
    CareerEntryKind kind = CareerEntryKind::organization;
    std::string label;
    std::vector<CareerPosition> positions;
    std::optional<platform::DateTime> startDate;
    std::optional<platform::DateTime> endDate;
    bool isCurrent = false;
    // The company of an organization entry; none for a group.
    std::optional<std::string> organizationId;
};

struct CareerTimeline {
    std::vector<CareerTimelineEntry> entries;
    // Not displayed on the profile; input order.
    std::vector<OrganizationMembershipModel> hiddenMemberships;

    bool isEmpty() const { return entries.empty(); }
};

// Reads `clock` once.
CareerTimeline buildCareerTimeline(const std::vector<OrganizationMembershipModel>& memberships,
                                   const CareerPlaces& places, const platform::Clock& clock);

// The display label in sentence case ("Locum tenens").
std::string careerRoleLabel(OrganizationRoleType role);
// "Locum tenens, 3 practices in TX"; the state only when every location
// gives the same one.
std::string careerGroupLabel(OrganizationRoleType role, const std::vector<CareerPosition>& positions,
                             const CareerPlaces& places);
// "Mar 2019 to present", "Mar 2019 to Jun 2021", "From Mar 2019", "Until Jun 2021".
std::string careerMonthRange(const std::optional<platform::DateTime>& start, const std::optional<platform::DateTime>& end,
                             bool isCurrent);
// "2019 to present", "2019 to 2021", "2019".
std::string careerYearRange(const std::optional<platform::DateTime>& start, const std::optional<platform::DateTime>& end,
                            bool isCurrent);
// "2 yrs 3 mos", counting both the first and the last month; none without a
// start. A missing end is now.
std::optional<std::string> careerDuration(const std::optional<platform::DateTime>& start,
                                          const std::optional<platform::DateTime>& end, const platform::Clock& clock);

}  // namespace quorvane
