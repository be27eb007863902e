#include "app/services/grpc/contract/reference_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::ListCdtCodesResponse> ReferenceServiceClient::listCdtCodes(
    const ::vorn::v1::ListCdtCodesRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListCdtCodesResponse>(kListCdtCodes, request, options);
}

platform::Future<::vorn::v1::ListCdtCodeStagesResponse> ReferenceServiceClient::listCdtCodeStages(
    const ::vorn::v1::ListCdtCodeStagesRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListCdtCodeStagesResponse>(kListCdtCodeStages, request, options);
}

platform::Future<::vorn::v1::ListDentalSchoolsResponse> ReferenceServiceClient::listDentalSchools(
    const ::vorn::v1::ListDentalSchoolsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListDentalSchoolsResponse>(kListDentalSchools, request, options);
}

platform::Future<::vorn::v1::GetDentalSchoolResponse> ReferenceServiceClient::getDentalSchool(
    const ::vorn::v1::GetDentalSchoolRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetDentalSchoolResponse>(kGetDentalSchool, request, options);
}

}  // namespace quorvane
