#include "app/services/grpc/contract/location_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::ListLocationsResponse> LocationServiceClient::listLocations(
    const ::vorn::v1::ListLocationsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListLocationsResponse>(kListLocations, request, options);
}

platform::Future<::vorn::v1::CreateLocationResponse> LocationServiceClient::createLocation(
    const ::vorn::v1::CreateLocationRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::CreateLocationResponse>(kCreateLocation, request, options);
}

platform::Future<::vorn::v1::UpdateLocationResponse> LocationServiceClient::updateLocation(
    const ::vorn::v1::UpdateLocationRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::UpdateLocationResponse>(kUpdateLocation, request, options);
}

platform::Future<::vorn::v1::SetPrimaryLocationResponse> LocationServiceClient::setPrimaryLocation(
    const ::vorn::v1::SetPrimaryLocationRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::SetPrimaryLocationResponse>(kSetPrimaryLocation, request, options);
}

}  // namespace quorvane
