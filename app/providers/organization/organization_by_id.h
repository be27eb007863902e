#pragma once
// One organization by its id, fetched alone and kept five minutes after
// its last listener; none when it cannot be found or fetched.
#include <chrono>
#include <optional>
#include <string>

#include "app/models/organization/organization_summary.h"
#include "platform/state/provider_types.h"

namespace quorvane {

inline constexpr std::chrono::seconds kOrganizationKeptFor{300};

extern const platform::FutureProviderFamily<std::optional<OrganizationSummary>, std::string> organizationFetchProvider;

}  // namespace quorvane
