#pragma once
// An organization's locations and a member's schedule patterns of one
// membership, read from the server; dropped with their last listener, and
// read again when invalidated.
#include <string>
#include <vector>

#include "app/models/schedule/organization_location.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// Fails with "Failed to fetch organization locations" for anything but a
// 200 answer with "success" true and a list under "data".
extern const platform::FutureProviderFamily<std::vector<OrganizationLocationModel>, std::string>
    organizationLocationsProvider;

struct SchedulePatternsKey {
    std::string userId;
    std::string membershipId;
    auto operator<=>(const SchedulePatternsKey&) const = default;
};
std::string toProviderArgText(const SchedulePatternsKey& key);

// Keyed by user id and membership id; fails with "Failed to fetch schedule
// patterns" likewise.
extern const platform::FutureProviderFamily<std::vector<SchedulePatternModel>, SchedulePatternsKey>
    schedulePatternsProvider;

}  // namespace quorvane
