#pragma once
// Place data (place id, coordinates, phone, website, a better practice
// name) added to practice locations, all at once. Never fails: a location
// that cannot be enhanced comes back as it was.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/location/user_location_model.h"
#include "app/services/npi/npi_provider_info.h"
#include "app/services/places/google_places_enhancement_service.h"
#include "app/services/practice/practice_name_service.h"
#include "platform/async/future.h"

namespace quorvane {

class NPILocationEnhancementService {
public:
    explicit NPILocationEnhancementService(std::shared_ptr<platform::Vexo> api);

    // Same order; only practice locations are sent.
    platform::Future<std::vector<UserLocationModel>> enhanceUserLocations(
        std::vector<UserLocationModel> locations, std::optional<std::vector<NPIPracticeLocation>> registry = {});
    // Keyed by each location's one-line address.
    platform::Future<std::map<std::string, nlohmann::ordered_json>> enhanceNPIPracticeLocations(
        std::vector<NPIPracticeLocation> locations);

    // Throws for a coordinate that is not a number.
    UserLocationModel applyEnhancement(const UserLocationModel& location, const nlohmann::ordered_json& data) const;

private:
    platform::Future<UserLocationModel> enhanceOne(UserLocationModel location, NPIPracticeLocation registry);

    std::shared_ptr<GooglePlacesEnhancementService> places_;
    PracticeNameService names_;
};

}  // namespace quorvane
