#pragma once
// Client of vorn.v1.JobBoardService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/job_board_service.pb.h"

namespace quorvane {

class JobBoardServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kListJobListings{"/vorn.v1.JobBoardService/ListJobListings", RpcKind::unary};
    static constexpr MethodDescriptor kGetJobListing{"/vorn.v1.JobBoardService/GetJobListing", RpcKind::unary};
    static constexpr MethodDescriptor kCloseJobListing{"/vorn.v1.JobBoardService/CloseJobListing", RpcKind::unary};
    static constexpr MethodDescriptor kWithdrawJobInterest{"/vorn.v1.JobBoardService/WithdrawJobInterest",
                                                           RpcKind::unary};
    static constexpr MethodDescriptor kRemoveJobListing{"/vorn.v1.JobBoardService/RemoveJobListing", RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 5> kMethods{
        {kListJobListings, kGetJobListing, kCloseJobListing, kWithdrawJobInterest, kRemoveJobListing}};
    static constexpr std::string_view kServiceName = "vorn.v1.JobBoardService";

    platform::Future<::vorn::v1::ListJobListingsResponse> listJobListings(
        const ::vorn::v1::ListJobListingsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetJobListingResponse> getJobListing(const ::vorn::v1::GetJobListingRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::CloseJobListingResponse> closeJobListing(
        const ::vorn::v1::CloseJobListingRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::WithdrawJobInterestResponse> withdrawJobInterest(
        const ::vorn::v1::WithdrawJobInterestRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::RemoveJobListingResponse> removeJobListing(
        const ::vorn::v1::RemoveJobListingRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
