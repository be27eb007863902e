#pragma once
// Client of vorn.v1.ReferenceService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/reference_service.pb.h"

namespace quorvane {

class ReferenceServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kListCdtCodes{"/vorn.v1.ReferenceService/ListCdtCodes", RpcKind::unary};
    static constexpr MethodDescriptor kListCdtCodeStages{"/vorn.v1.ReferenceService/ListCdtCodeStages", RpcKind::unary};
    static constexpr MethodDescriptor kListDentalSchools{"/vorn.v1.ReferenceService/ListDentalSchools", RpcKind::unary};
    static constexpr MethodDescriptor kGetDentalSchool{"/vorn.v1.ReferenceService/GetDentalSchool", RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 4> kMethods{
        {kListCdtCodes, kListCdtCodeStages, kListDentalSchools, kGetDentalSchool}};
    static constexpr std::string_view kServiceName = "vorn.v1.ReferenceService";

    platform::Future<::vorn::v1::ListCdtCodesResponse> listCdtCodes(const ::vorn::v1::ListCdtCodesRequest& request,
                                                                    const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListCdtCodeStagesResponse> listCdtCodeStages(
        const ::vorn::v1::ListCdtCodeStagesRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListDentalSchoolsResponse> listDentalSchools(
        const ::vorn::v1::ListDentalSchoolsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetDentalSchoolResponse> getDentalSchool(
        const ::vorn::v1::GetDentalSchoolRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
