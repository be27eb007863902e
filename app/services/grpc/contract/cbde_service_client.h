#pragma once
// Client of vorn.v1.CbdeService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/cbde_service.pb.h"

namespace quorvane {

class CbdeServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kGetGradingQueue{"/vorn.v1.CbdeService/GetGradingQueue", RpcKind::unary};
    static constexpr MethodDescriptor kListCaseSubmissions{"/vorn.v1.CbdeService/ListCaseSubmissions", RpcKind::unary};
    static constexpr MethodDescriptor kListSpaceSubmissions{"/vorn.v1.CbdeService/ListSpaceSubmissions",
                                                            RpcKind::unary};
    static constexpr MethodDescriptor kGetCalibrationAccess{"/vorn.v1.CbdeService/GetCalibrationAccess",
                                                            RpcKind::unary};
    static constexpr MethodDescriptor kListMyCalibrationRounds{"/vorn.v1.CbdeService/ListMyCalibrationRounds",
                                                               RpcKind::unary};
    static constexpr MethodDescriptor kListSchoolCalibrationRounds{"/vorn.v1.CbdeService/ListSchoolCalibrationRounds",
                                                                   RpcKind::unary};
    static constexpr MethodDescriptor kGetCalibrationCandidates{"/vorn.v1.CbdeService/GetCalibrationCandidates",
                                                                RpcKind::unary};
    static constexpr MethodDescriptor kCreateCalibrationRound{"/vorn.v1.CbdeService/CreateCalibrationRound",
                                                              RpcKind::unary};
    static constexpr MethodDescriptor kGetCalibrationRound{"/vorn.v1.CbdeService/GetCalibrationRound", RpcKind::unary};
    static constexpr MethodDescriptor kSaveCalibrationGrade{"/vorn.v1.CbdeService/SaveCalibrationGrade",
                                                            RpcKind::unary};
    static constexpr MethodDescriptor kSubmitCalibrationRound{"/vorn.v1.CbdeService/SubmitCalibrationRound",
                                                              RpcKind::unary};
    static constexpr MethodDescriptor kCloseCalibrationRound{"/vorn.v1.CbdeService/CloseCalibrationRound",
                                                             RpcKind::unary};
    static constexpr MethodDescriptor kGetCalibrationReport{"/vorn.v1.CbdeService/GetCalibrationReport",
                                                            RpcKind::unary};
    static constexpr MethodDescriptor kListCalibrationRoundAnchors{"/vorn.v1.CbdeService/ListCalibrationRoundAnchors",
                                                                   RpcKind::unary};
    static constexpr MethodDescriptor kSetCalibrationRoundAnchor{"/vorn.v1.CbdeService/SetCalibrationRoundAnchor",
                                                                 RpcKind::unary};
    static constexpr MethodDescriptor kListCalibrationExemplars{"/vorn.v1.CbdeService/ListCalibrationExemplars",
                                                                RpcKind::unary};
    static constexpr MethodDescriptor kGetCalibrationCasePhotos{"/vorn.v1.CbdeService/GetCalibrationCasePhotos",
                                                                RpcKind::unary};
    static constexpr MethodDescriptor kExportCalibrationRound{"/vorn.v1.CbdeService/ExportCalibrationRound",
                                                              RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 18> kMethods{
        {kGetGradingQueue, kListCaseSubmissions, kListSpaceSubmissions, kGetCalibrationAccess, kListMyCalibrationRounds,
         kListSchoolCalibrationRounds, kGetCalibrationCandidates, kCreateCalibrationRound, kGetCalibrationRound,
         kSaveCalibrationGrade, kSubmitCalibrationRound, kCloseCalibrationRound, kGetCalibrationReport,
         kListCalibrationRoundAnchors, kSetCalibrationRoundAnchor, kListCalibrationExemplars, kGetCalibrationCasePhotos,
         kExportCalibrationRound}};
    static constexpr std::string_view kServiceName = "vorn.v1.CbdeService";

    platform::Future<::vorn::v1::GetGradingQueueResponse> getGradingQueue(
        const ::vorn::v1::GetGradingQueueRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListCaseSubmissionsResponse> listCaseSubmissions(
        const ::vorn::v1::ListCaseSubmissionsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListSpaceSubmissionsResponse> listSpaceSubmissions(
        const ::vorn::v1::ListSpaceSubmissionsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetCalibrationAccessResponse> getCalibrationAccess(
        const ::vorn::v1::GetCalibrationAccessRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListMyCalibrationRoundsResponse> listMyCalibrationRounds(
        const ::vorn::v1::ListMyCalibrationRoundsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListSchoolCalibrationRoundsResponse> listSchoolCalibrationRounds(
        const ::vorn::v1::ListSchoolCalibrationRoundsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetCalibrationCandidatesResponse> getCalibrationCandidates(
        const ::vorn::v1::GetCalibrationCandidatesRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::CreateCalibrationRoundResponse> createCalibrationRound(
        const ::vorn::v1::CreateCalibrationRoundRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetCalibrationRoundResponse> getCalibrationRound(
        const ::vorn::v1::GetCalibrationRoundRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::SaveCalibrationGradeResponse> saveCalibrationGrade(
        const ::vorn::v1::SaveCalibrationGradeRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::SubmitCalibrationRoundResponse> submitCalibrationRound(
        const ::vorn::v1::SubmitCalibrationRoundRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::CloseCalibrationRoundResponse> closeCalibrationRound(
        const ::vorn::v1::CloseCalibrationRoundRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetCalibrationReportResponse> getCalibrationReport(
        const ::vorn::v1::GetCalibrationReportRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListCalibrationRoundAnchorsResponse> listCalibrationRoundAnchors(
        const ::vorn::v1::ListCalibrationRoundAnchorsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::SetCalibrationRoundAnchorResponse> setCalibrationRoundAnchor(
        const ::vorn::v1::SetCalibrationRoundAnchorRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListCalibrationExemplarsResponse> listCalibrationExemplars(
        const ::vorn::v1::ListCalibrationExemplarsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetCalibrationCasePhotosResponse> getCalibrationCasePhotos(
        const ::vorn::v1::GetCalibrationCasePhotosRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ExportCalibrationRoundResponse> exportCalibrationRound(
        const ::vorn::v1::ExportCalibrationRoundRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
