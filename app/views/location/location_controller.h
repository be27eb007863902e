#pragma once
// The signed-in member's list of locations and the primary one, the
// location writes, and the place lookups with one retry. Built anew for
// every member id; dropped when nothing watches it.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "app/views/location/location_state.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class LocationRepository;

class LocationController : public platform::AsyncNotifier<LocationState>,
                           public std::enable_shared_from_this<LocationController> {
public:
    platform::Future<LocationState> build() override;

    platform::Future<void> refreshLocations();
    // Success or failure shows in updateStatus; never fails.
    platform::Future<void> createLocation(UserLocationModel location);
    platform::Future<void> updateLocation(std::string locationId, UserLocationModel location);
    // Fails with "Failed to set primary location: " and the error.
    platform::Future<void> setPrimaryLocation(std::string locationId);
    // Never fail: {"predictions", "status"} and {"result", "status"}.
    platform::Future<nlohmann::ordered_json> getPlacesAutocomplete(std::string input);
    platform::Future<nlohmann::ordered_json> getPlaceDetails(std::string placeId);

    static bool isRetryable(const std::string& errorText);

private:
    platform::Future<LocationState> fetchUserLocations(bool inBuild);
    platform::Future<nlohmann::ordered_json> lookup(bool details, std::string value);
    const LocationState* current() const;
    void publish(LocationState state);
    // The state a create or update starts from, now marked as saving; none
    // (the state marked failed) before the locations were read.
    std::optional<LocationState> beginSave();

    std::shared_ptr<LocationRepository> repository_;
    std::optional<std::string> memberId_;
};

extern const platform::AsyncNotifierProvider<LocationController> locationControllerProvider;

}  // namespace quorvane
