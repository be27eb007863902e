#pragma once
// The container's location repository: the API client, the REST fallback
// and the location service's four calls, looked up at every call.
#include <memory>
#include <string>

#include "app/repositories/location/location_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<LocationRepository>> locationRepositoryProvider;
// Always the empty list: other members' locations are not shared.
extern const platform::FutureProviderFamily<UserLocationList, std::string> publicLocationsByUserIdProvider;

}  // namespace quorvane
