#pragma once
// The calibration feature's one gateway to the backend. Every operation has
// a gRPC form (vorn.v1.CbdeService) and a REST twin; the cbde area's mode and
// the operation's kind decide which runs. Failures reach the caller as
// CbdeApiException. Nothing is kept between calls.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace vorn::v1 {
class CreateCalibrationRoundRequest;
class CreateCalibrationRoundResponse;
class GetCalibrationAccessRequest;
class GetCalibrationAccessResponse;
class ListMyCalibrationRoundsRequest;
class ListMyCalibrationRoundsResponse;
class ListSchoolCalibrationRoundsRequest;
class ListSchoolCalibrationRoundsResponse;
class GetCalibrationCandidatesRequest;
class GetCalibrationCandidatesResponse;
class GetCalibrationRoundRequest;
class GetCalibrationRoundResponse;
class SaveCalibrationGradeRequest;
class SaveCalibrationGradeResponse;
class SubmitCalibrationRoundRequest;
class SubmitCalibrationRoundResponse;
class CloseCalibrationRoundRequest;
class CloseCalibrationRoundResponse;
class GetCalibrationReportRequest;
class GetCalibrationReportResponse;
class SetCalibrationRoundAnchorRequest;
class SetCalibrationRoundAnchorResponse;
class ListCalibrationRoundAnchorsRequest;
class ListCalibrationRoundAnchorsResponse;
class ListCalibrationExemplarsRequest;
class ListCalibrationExemplarsResponse;
class GetCalibrationCasePhotosRequest;
class GetCalibrationCasePhotosResponse;
class ExportCalibrationRoundRequest;
class ExportCalibrationRoundResponse;
}  // namespace vorn::v1

namespace quorvane {

class CbdeServiceClient;
class RestFallback;
class VexoInstance;

// An export's reply over gRPC, the file read straight from the received
// answer into the bytes that are saved: an evidence file runs to tens of
// megabytes and is never held twice over.
struct CalibrationGrpcExport {
    std::string error;
    std::string fileName;
    std::vector<std::uint8_t> file;
};

// One operation per remote method, request in, reply out.
class CalibrationGrpc {
public:
    virtual ~CalibrationGrpc() = default;
#define QUORVANE_CALIBRATION_RPC(name, Request, Response) \
    virtual platform::Future<::vorn::v1::Response> name(const ::vorn::v1::Request& request) const = 0;
#include "app/repositories/calibration/calibration_rpcs.inc"
#undef QUORVANE_CALIBRATION_RPC
    virtual platform::Future<CalibrationGrpcExport> exportCalibrationRound(
        const ::vorn::v1::ExportCalibrationRoundRequest& request) const = 0;
};

// Asks for a client at every call; without one a call fails with status 12
// "no gRPC channel", which the dispatcher answers over REST.
class ChannelCalibrationGrpc : public CalibrationGrpc {
public:
    using ClientGetter = std::function<std::shared_ptr<CbdeServiceClient>()>;
    explicit ChannelCalibrationGrpc(ClientGetter client) : client_(std::move(client)) {}

#define QUORVANE_CALIBRATION_RPC(name, Request, Response) \
    platform::Future<::vorn::v1::Response> name(const ::vorn::v1::Request& request) const override;
#include "app/repositories/calibration/calibration_rpcs.inc"
#undef QUORVANE_CALIBRATION_RPC
    platform::Future<CalibrationGrpcExport> exportCalibrationRound(
        const ::vorn::v1::ExportCalibrationRoundRequest& request) const override;

private:
    ClientGetter client_;
};

struct CalibrationSchoolRounds {
    std::vector<CalibrationRoundSummary> rounds;
    std::vector<CalibrationTrendPoint> trend;
};

struct CalibrationExport {
    std::vector<std::uint8_t> bytes;
    std::string fileName;
};

struct NewCalibrationRound {
    std::string schoolId;
    std::string name;
    std::string templateId;
    std::vector<std::string> submissionIds;
    std::vector<std::string> participantIds;
    std::optional<platform::DateTime> dueAt;
    std::string revealPolicy = "after_submit";
    bool showCaseText = false;
};

// The UTC text of a time: milliseconds always, microseconds when not zero,
// then "Z".
std::string calibrationTimeText(const platform::DateTime& time);

// Whether two answers of the same read count as the same in a background
// comparison.
bool sameCalibrationAccess(const CalibrationAccess& a, const CalibrationAccess& b);
bool sameCalibrationRounds(const std::vector<CalibrationRoundSummary>& a, const std::vector<CalibrationRoundSummary>& b);
bool sameCalibrationSchoolRounds(const CalibrationSchoolRounds& a, const CalibrationSchoolRounds& b);
bool sameCalibrationCandidates(const CalibrationCandidates& a, const CalibrationCandidates& b);
bool sameCalibrationRound(const CalibrationRoundDetail& a, const CalibrationRoundDetail& b);
bool sameCalibrationReport(const CalibrationReport& a, const CalibrationReport& b);
bool sameCalibrationAnchors(const std::vector<CalibrationAnchor>& a, const std::vector<CalibrationAnchor>& b);
bool sameCalibrationExemplars(const std::vector<CalibrationExemplarRound>& a,
                              const std::vector<CalibrationExemplarRound>& b);

class CalibrationApi {
public:
    // `fallback` may be null: every operation goes straight to REST.
    CalibrationApi(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback,
                   std::shared_ptr<const CalibrationGrpc> grpc);

    platform::Future<CalibrationAccess> access(std::string schoolId) const;
    platform::Future<std::vector<CalibrationRoundSummary>> myRounds() const;
    platform::Future<CalibrationSchoolRounds> schoolRounds(std::string schoolId) const;
    platform::Future<CalibrationCandidates> candidates(std::string schoolId) const;
    platform::Future<CalibrationRoundDetail> round(std::string roundId) const;
    platform::Future<CalibrationReport> report(std::string roundId) const;
    platform::Future<std::vector<CalibrationAnchor>> anchors(std::string roundId) const;
    platform::Future<std::vector<CalibrationExemplarRound>> exemplars(std::string schoolId) const;
    platform::Future<CalibrationPhotoSet> casePhotos(std::string roundId, std::string slotId) const;
    platform::Future<std::string> createRound(NewCalibrationRound round) const;
    platform::Future<void> saveGrade(std::string roundId, std::string slotId, nlohmann::ordered_json responses) const;
    platform::Future<void> submit(std::string roundId) const;
    platform::Future<void> close(std::string roundId) const;
    platform::Future<void> setAnchor(std::string roundId, std::string slotId, std::string itemKey,
                                     nlohmann::ordered_json value, std::string rationale) const;
    platform::Future<CalibrationExport> exportRound(std::string roundId, std::string format) const;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> fallback_;
    std::shared_ptr<const CalibrationGrpc> grpc_;
};

}  // namespace quorvane
