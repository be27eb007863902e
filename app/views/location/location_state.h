#pragma once
// The signed-in member's locations as the controller holds them.
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/state_status.h"
#include "app/models/location/user_location_model.h"

namespace quorvane {

struct LocationState {
    std::vector<UserLocationModel> userLocations;
    std::optional<UserLocationModel> primaryLocation;
    StateStatus status = StateStatus::idle;
    // Of the last create or update.
    StateStatus updateStatus = StateStatus::idle;
    // The location whose primary flag is being set.
    std::optional<std::string> updatingLocationId;

    struct Changes {
        std::optional<std::vector<UserLocationModel>> userLocations;
        std::optional<UserLocationModel> primaryLocation;
        std::optional<StateStatus> status;
        std::optional<StateStatus> updateStatus;
        std::optional<std::string> updatingLocationId;
        bool clearUpdatingLocationId = false;
    };
    // The primary location cannot be emptied this way.
    LocationState copyWith(Changes changes) const;
    const UserLocationModel* getLocationById(const std::string& id) const;

    friend bool operator==(const LocationState&, const LocationState&) = default;
};

}  // namespace quorvane
