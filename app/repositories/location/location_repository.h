#pragma once
// The only road to the signed-in member's locations: list, create, update
// and choose the primary one over REST or gRPC by the locations area's
// mode, and the place autocomplete and details over REST.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/location/user_location_model.h"
#include "platform/async/future.h"

namespace vorn::v1 {
class ListLocationsRequest;
class ListLocationsResponse;
class CreateLocationRequest;
class CreateLocationResponse;
class UpdateLocationRequest;
class UpdateLocationResponse;
class SetPrimaryLocationRequest;
class SetPrimaryLocationResponse;
}  // namespace vorn::v1

namespace quorvane {

class RestFallback;
class VexoInstance;

// A failure with a fixed message; its text is "Exception: " and the message.
class LocationError : public std::runtime_error {
public:
    explicit LocationError(const std::string& message);
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

using UserLocationList = std::vector<UserLocationModel>;

class LocationRepository {
public:
    virtual ~LocationRepository() = default;
    virtual platform::Future<UserLocationList> getUserLocations() = 0;
    virtual platform::Future<UserLocationModel> createLocation(UserLocationModel location) = 0;
    virtual platform::Future<UserLocationModel> updateLocation(std::string locationId, UserLocationModel location) = 0;
    // True on success; every other outcome raises.
    virtual platform::Future<bool> setPrimaryLocation(std::string locationId) = 0;
    virtual platform::Future<nlohmann::ordered_json> getPlacesAutocomplete(std::string input) = 0;
    virtual platform::Future<nlohmann::ordered_json> getPlaceDetails(std::string placeId) = 0;
    // Other members' locations are never shared: always empty, no request.
    virtual platform::Future<UserLocationList> getPublicLocationsByUserId(std::string userId) = 0;
};

// The four calls of vorn.v1.LocationService.
struct LocationGrpc {
    std::function<platform::Future<vorn::v1::ListLocationsResponse>(vorn::v1::ListLocationsRequest)> list;
    std::function<platform::Future<vorn::v1::CreateLocationResponse>(vorn::v1::CreateLocationRequest)> create;
    std::function<platform::Future<vorn::v1::UpdateLocationResponse>(vorn::v1::UpdateLocationRequest)> update;
    std::function<platform::Future<vorn::v1::SetPrimaryLocationResponse>(vorn::v1::SetPrimaryLocationRequest)>
        setPrimary;
};

class LocationRepositoryImpl final : public LocationRepository {
public:
    // `fallback` may be null: REST only, nothing recorded.
    LocationRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback,
                           LocationGrpc grpc);

    platform::Future<UserLocationList> getUserLocations() override;
    platform::Future<UserLocationModel> createLocation(UserLocationModel location) override;
    platform::Future<UserLocationModel> updateLocation(std::string locationId, UserLocationModel location) override;
    platform::Future<bool> setPrimaryLocation(std::string locationId) override;
    platform::Future<nlohmann::ordered_json> getPlacesAutocomplete(std::string input) override;
    platform::Future<nlohmann::ordered_json> getPlaceDetails(std::string placeId) override;
    platform::Future<UserLocationList> getPublicLocationsByUserId(std::string userId) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> fallback_;
    LocationGrpc grpc_;
};

}  // namespace quorvane
