#pragma once
// Client of vorn.v1.LocationService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/location_service.pb.h"

namespace quorvane {

class LocationServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kListLocations{"/vorn.v1.LocationService/ListLocations", RpcKind::unary};
    static constexpr MethodDescriptor kCreateLocation{"/vorn.v1.LocationService/CreateLocation", RpcKind::unary};
    static constexpr MethodDescriptor kUpdateLocation{"/vorn.v1.LocationService/UpdateLocation", RpcKind::unary};
    static constexpr MethodDescriptor kSetPrimaryLocation{"/vorn.v1.LocationService/SetPrimaryLocation",
                                                          RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 4> kMethods{
        {kListLocations, kCreateLocation, kUpdateLocation, kSetPrimaryLocation}};
    static constexpr std::string_view kServiceName = "vorn.v1.LocationService";

    platform::Future<::vorn::v1::ListLocationsResponse> listLocations(const ::vorn::v1::ListLocationsRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::CreateLocationResponse> createLocation(
        const ::vorn::v1::CreateLocationRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::UpdateLocationResponse> updateLocation(
        const ::vorn::v1::UpdateLocationRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::SetPrimaryLocationResponse> setPrimaryLocation(
        const ::vorn::v1::SetPrimaryLocationRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
