#include "app/services/grpc/contract/job_board_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::ListJobListingsResponse> JobBoardServiceClient::listJobListings(
    const ::vorn::v1::ListJobListingsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListJobListingsResponse>(kListJobListings, request, options);
}

platform::Future<::vorn::v1::GetJobListingResponse> JobBoardServiceClient::getJobListing(
    const ::vorn::v1::GetJobListingRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetJobListingResponse>(kGetJobListing, request, options);
}

platform::Future<::vorn::v1::CloseJobListingResponse> JobBoardServiceClient::closeJobListing(
    const ::vorn::v1::CloseJobListingRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::CloseJobListingResponse>(kCloseJobListing, request, options);
}

platform::Future<::vorn::v1::WithdrawJobInterestResponse> JobBoardServiceClient::withdrawJobInterest(
    const ::vorn::v1::WithdrawJobInterestRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::WithdrawJobInterestResponse>(kWithdrawJobInterest, request, options);
}

platform::Future<::vorn::v1::RemoveJobListingResponse> JobBoardServiceClient::removeJobListing(
    const ::vorn::v1::RemoveJobListingRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::RemoveJobListingResponse>(kRemoveJobListing, request, options);
}

}  // namespace quorvane
