#pragma once
// The calibration area over REST: a school's calibration access, rounds and
// candidates, and one round's detail, grades, submission, closing, case
// photos, evidence exports, agreement report and anchors, and a school's
// exemplar library (calibration_book.h holds the rules). Its gRPC methods are declared
// here and served by vorn.v1.CbdeService (areas/cbde/cbde_service.cpp).
#include "devserver/areas/calibration/calibration_book.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

namespace calibration_methods {
inline constexpr const char* kGetAccess = "/vorn.v1.CbdeService/GetCalibrationAccess";
inline constexpr const char* kListMine = "/vorn.v1.CbdeService/ListMyCalibrationRounds";
inline constexpr const char* kListSchool = "/vorn.v1.CbdeService/ListSchoolCalibrationRounds";
inline constexpr const char* kCandidates = "/vorn.v1.CbdeService/GetCalibrationCandidates";
inline constexpr const char* kCreate = "/vorn.v1.CbdeService/CreateCalibrationRound";
inline constexpr const char* kGetRound = "/vorn.v1.CbdeService/GetCalibrationRound";
inline constexpr const char* kSaveGrade = "/vorn.v1.CbdeService/SaveCalibrationGrade";
inline constexpr const char* kSubmit = "/vorn.v1.CbdeService/SubmitCalibrationRound";
inline constexpr const char* kClose = "/vorn.v1.CbdeService/CloseCalibrationRound";
inline constexpr const char* kPhotos = "/vorn.v1.CbdeService/GetCalibrationCasePhotos";
inline constexpr const char* kExport = "/vorn.v1.CbdeService/ExportCalibrationRound";
inline constexpr const char* kReport = "/vorn.v1.CbdeService/GetCalibrationReport";
inline constexpr const char* kAnchors = "/vorn.v1.CbdeService/ListCalibrationRoundAnchors";
inline constexpr const char* kSetAnchor = "/vorn.v1.CbdeService/SetCalibrationRoundAnchor";
inline constexpr const char* kExemplars = "/vorn.v1.CbdeService/ListCalibrationExemplars";
}  // namespace calibration_methods

class CalibrationApi : public Area {
public:
    explicit CalibrationApi(AreaContext& context);
    std::string name() const override { return "calibration"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;

private:
    ApiReply create(const ApiRequest& request);
    ApiReply saveGrade(const ApiRequest& request);
    ApiReply exportEvidence(const ApiRequest& request);
    ApiReply setAnchor(const ApiRequest& request);

    CalibrationBook book_;
};

// Only with --test-faults: POST /test/calibration makes the next calibration
// call of vorn.v1.CbdeService fail with a chosen gRPC status.
class CalibrationFaultsArea : public Area {
public:
    explicit CalibrationFaultsArea(AreaContext& context);
    std::string name() const override { return "test_calibration"; }
    void addRoutes(Router& router) override;

private:
    CalibrationStore& store_;
};

// The REST form of a book's answer: {"data": ...}, or the refusal.
ApiReply calibrationReply(CalibrationAnswer answer);

}  // namespace quorvane::devserver
