#include "app/views/location/location_state.h"

namespace quorvane {

LocationState LocationState::copyWith(Changes c) const {
    LocationState out = *this;
    if (c.userLocations) out.userLocations = std::move(*c.userLocations);
    if (c.primaryLocation) out.primaryLocation = std::move(c.primaryLocation);
    if (c.status) out.status = *c.status;
    if (c.updateStatus) out.updateStatus = *c.updateStatus;
    if (c.updatingLocationId) out.updatingLocationId = std::move(c.updatingLocationId);
    if (c.clearUpdatingLocationId) out.updatingLocationId.reset();
    return out;
}

const UserLocationModel* LocationState::getLocationById(const std::string& id) const {
    for (const auto& l : userLocations)
        if (l.id == id) return &l;
    return nullptr;
}

}  // namespace quorvane
