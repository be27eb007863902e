#pragma once
// The global organization list, and one organization by its id: from the
// list when it holds it, else fetched alone and then kept five minutes
// after its last listener. Neither ever fails: none when not found.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_model.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_types.h"

namespace quorvane {

inline constexpr std::chrono::seconds kOrganizationKeptFor{300};

// The first 50 organizations the server lists, kept once read; a failed
// read is not kept, so the next watch asks again.
extern const platform::FutureProvider<std::vector<OrganizationModel>> organizationsDataProvider;
extern const platform::FutureProviderFamily<std::optional<OrganizationModel>, std::string> organizationByIdProvider;

// The organization a lookup found; none while it loads.
inline std::optional<OrganizationModel> organizationOrNone(const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
    const std::optional<OrganizationModel>* found = v.hasError() ? nullptr : v.valueOrNull();
    return found ? *found : std::nullopt;
}

}  // namespace quorvane
