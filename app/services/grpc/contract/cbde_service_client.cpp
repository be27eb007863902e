#include "app/services/grpc/contract/cbde_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::GetGradingQueueResponse> CbdeServiceClient::getGradingQueue(
    const ::vorn::v1::GetGradingQueueRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetGradingQueueResponse>(kGetGradingQueue, request, options);
}

platform::Future<::vorn::v1::ListCaseSubmissionsResponse> CbdeServiceClient::listCaseSubmissions(
    const ::vorn::v1::ListCaseSubmissionsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListCaseSubmissionsResponse>(kListCaseSubmissions, request, options);
}

platform::Future<::vorn::v1::ListSpaceSubmissionsResponse> CbdeServiceClient::listSpaceSubmissions(
    const ::vorn::v1::ListSpaceSubmissionsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListSpaceSubmissionsResponse>(kListSpaceSubmissions, request, options);
}

platform::Future<::vorn::v1::GetCalibrationAccessResponse> CbdeServiceClient::getCalibrationAccess(
    const ::vorn::v1::GetCalibrationAccessRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetCalibrationAccessResponse>(kGetCalibrationAccess, request, options);
}

platform::Future<::vorn::v1::ListMyCalibrationRoundsResponse> CbdeServiceClient::listMyCalibrationRounds(
    const ::vorn::v1::ListMyCalibrationRoundsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListMyCalibrationRoundsResponse>(kListMyCalibrationRounds, request, options);
}

platform::Future<::vorn::v1::ListSchoolCalibrationRoundsResponse> CbdeServiceClient::listSchoolCalibrationRounds(
    const ::vorn::v1::ListSchoolCalibrationRoundsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListSchoolCalibrationRoundsResponse>(kListSchoolCalibrationRounds, request, options);
}

platform::Future<::vorn::v1::GetCalibrationCandidatesResponse> CbdeServiceClient::getCalibrationCandidates(
    const ::vorn::v1::GetCalibrationCandidatesRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetCalibrationCandidatesResponse>(kGetCalibrationCandidates, request, options);
}

platform::Future<::vorn::v1::CreateCalibrationRoundResponse> CbdeServiceClient::createCalibrationRound(
    const ::vorn::v1::CreateCalibrationRoundRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::CreateCalibrationRoundResponse>(kCreateCalibrationRound, request, options);
}

platform::Future<::vorn::v1::GetCalibrationRoundResponse> CbdeServiceClient::getCalibrationRound(
    const ::vorn::v1::GetCalibrationRoundRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetCalibrationRoundResponse>(kGetCalibrationRound, request, options);
}

platform::Future<::vorn::v1::SaveCalibrationGradeResponse> CbdeServiceClient::saveCalibrationGrade(
    const ::vorn::v1::SaveCalibrationGradeRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::SaveCalibrationGradeResponse>(kSaveCalibrationGrade, request, options);
}

platform::Future<::vorn::v1::SubmitCalibrationRoundResponse> CbdeServiceClient::submitCalibrationRound(
    const ::vorn::v1::SubmitCalibrationRoundRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::SubmitCalibrationRoundResponse>(kSubmitCalibrationRound, request, options);
}

platform::Future<::vorn::v1::CloseCalibrationRoundResponse> CbdeServiceClient::closeCalibrationRound(
    const ::vorn::v1::CloseCalibrationRoundRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::CloseCalibrationRoundResponse>(kCloseCalibrationRound, request, options);
}

platform::Future<::vorn::v1::GetCalibrationReportResponse> CbdeServiceClient::getCalibrationReport(
    const ::vorn::v1::GetCalibrationReportRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetCalibrationReportResponse>(kGetCalibrationReport, request, options);
}

platform::Future<::vorn::v1::ListCalibrationRoundAnchorsResponse> CbdeServiceClient::listCalibrationRoundAnchors(
    const ::vorn::v1::ListCalibrationRoundAnchorsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListCalibrationRoundAnchorsResponse>(kListCalibrationRoundAnchors, request, options);
}

platform::Future<::vorn::v1::SetCalibrationRoundAnchorResponse> CbdeServiceClient::setCalibrationRoundAnchor(
    const ::vorn::v1::SetCalibrationRoundAnchorRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::SetCalibrationRoundAnchorResponse>(kSetCalibrationRoundAnchor, request, options);
}

platform::Future<::vorn::v1::ListCalibrationExemplarsResponse> CbdeServiceClient::listCalibrationExemplars(
    const ::vorn::v1::ListCalibrationExemplarsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListCalibrationExemplarsResponse>(kListCalibrationExemplars, request, options);
}

platform::Future<::vorn::v1::GetCalibrationCasePhotosResponse> CbdeServiceClient::getCalibrationCasePhotos(
    const ::vorn::v1::GetCalibrationCasePhotosRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetCalibrationCasePhotosResponse>(kGetCalibrationCasePhotos, request, options);
}

platform::Future<::vorn::v1::ExportCalibrationRoundResponse> CbdeServiceClient::exportCalibrationRound(
    const ::vorn::v1::ExportCalibrationRoundRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ExportCalibrationRoundResponse>(kExportCalibrationRound, request, options);
}

}  // namespace quorvane
