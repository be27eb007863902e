#pragma once
// A member's schedule patterns and exceptions of one membership, the
// member's schedule of a date range and an organization's locations, read
// from the server; dropped with their last listener, read again when
// invalidated.
#include <string>
#include <vector>

#include "app/models/schedule/organization_location.h"
#include "app/models/schedule/schedule_pattern.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The path of a membership's schedule resource ("schedule-patterns",
// "schedule-exceptions"), each id one encoded segment, with `tail` (already
// encoded) after it. Throws std::invalid_argument for an empty id.
std::string membershipSchedulePath(const std::string& userId, const std::string& membershipId,
                                   const std::string& resource, const std::string& tail = {});

// Fails with "Failed to fetch organization locations" for anything but a
// 200 answer with "success" true; a record that does not read fails the list.
extern const platform::FutureProviderFamily<std::vector<OrganizationLocationModel>, std::string>
    organizationLocationsProvider;

struct SchedulePatternsKey {
    std::string userId;
    std::string membershipId;
    auto operator<=>(const SchedulePatternsKey&) const = default;
};
std::string toProviderArgText(const SchedulePatternsKey& key);

// Keyed by user id and membership id; fail with "Failed to fetch schedule
// patterns" and "Failed to fetch schedule exceptions" likewise.
extern const platform::FutureProviderFamily<std::vector<SchedulePatternModel>, SchedulePatternsKey>
    schedulePatternsProvider;
extern const platform::FutureProviderFamily<std::vector<ScheduleExceptionModel>, SchedulePatternsKey>
    scheduleExceptionsProvider;

struct ComputedScheduleKey {
    std::string userId;
    std::string startDate;  // "yyyy-MM-dd"
    std::string endDate;
    auto operator<=>(const ComputedScheduleKey&) const = default;
};
std::string toProviderArgText(const ComputedScheduleKey& key);

// Every membership's raw patterns and exceptions of the range; the caller
// computes the days.
struct MemberScheduleData {
    std::vector<ScheduleExceptionModel> exceptions;
    std::vector<SchedulePatternModel> patterns;
    bool operator==(const MemberScheduleData&) const = default;
};
extern const platform::FutureProviderFamily<MemberScheduleData, ComputedScheduleKey> computedScheduleProvider;

}  // namespace quorvane
