#pragma once
// How the practice search turns one answer and the member's practice
// memberships into rows and groups: known practices first, place
// suggestions that duplicate none of them after, grouped by name and state;
// and what a group of several rows offers.
#include <optional>
#include <string>
#include <vector>

#include "app/models/practice/unified_practice_item.h"

namespace quorvane {

std::vector<UnifiedPracticeItem> mergePracticeRows(const PracticeSearchResults& answer,
                                                   const std::vector<OrganizationMembershipModel>& memberships);

struct PracticeRowGroup {
    std::string name;
    std::optional<std::string> state;
    std::vector<UnifiedPracticeItem> rows;
};
// In the order the groups first occur; rows keep theirs.
std::vector<PracticeRowGroup> groupPracticeRows(std::vector<UnifiedPracticeItem> rows);

// "3 results", "1 result".
std::string practiceResultsHeader(std::size_t rows);
// "Current: Owner" or "Past: Associate".
std::string membershipRelationLine(const OrganizationMembershipModel& m);

enum class PracticeGroupControl { addAll, applyToAll, expand };

struct PracticeGroupSummary {
    bool someRelated = false;
    bool allRelated = false;
    // The first row's practice without a parent and with several locations.
    std::optional<PracticeModel> chainPractice;
    // The first related row's membership.
    std::optional<OrganizationMembershipModel> firstMembership;
    PracticeGroupControl control = PracticeGroupControl::expand;
    std::string subtitle;
};
PracticeGroupSummary summarizePracticeGroup(const PracticeRowGroup& group);

// What Apply to All sends as location ids: the practice ids of the rows
// without a relationship (place rows are not practices yet), then the
// membership's organization when it is not the chain practice.
std::vector<std::string> applyToAllLocationIds(const PracticeRowGroup& group, const PracticeModel& chain,
                                               const OrganizationMembershipModel& membership);

// "3/2021".
std::string practiceMonthYear(const platform::DateTime& date);
// "Since 3/2021", "3/2021 - Present", "3/2021 - 6/2023"; none without a start.
std::optional<std::string> membershipDateLine(const OrganizationMembershipModel& m);

}  // namespace quorvane
