#pragma once
// What the Career section draws from: a member's memberships, group by
// group, and the places of their organizations with up to three ancestors
// above each. One instance per member, dropped when nothing watches it.
#include <memory>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/views/profile/utils/career_timeline.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct CareerTimelineData {
    std::vector<OrganizationMembershipModel> memberships;
    CareerPlaces places;
};

// Fails when the memberships cannot be read; an organization that cannot
// be read is left out of the places.
extern const platform::FutureProviderFamily<CareerTimelineData, std::string> careerTimelineDataProvider;

// The timeline choices kept on a membership.
enum class CareerChoice : std::uint8_t { displayOnProfile, timelineShowSeparately };

}  // namespace quorvane
