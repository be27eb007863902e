#include "app/services/grpc/contract/calibration_error.h"

#include <array>
#include <utility>

namespace quorvane {

namespace {
constexpr std::array<std::pair<CalibrationReason, std::string_view>, 8> kReasons{{
    {CalibrationReason::calibrationUnavailable, "calibration_unavailable"},
    {CalibrationReason::afterClose, "after_close"},
    {CalibrationReason::submitFirst, "submit_first"},
    {CalibrationReason::roundClosed, "round_closed"},
    {CalibrationReason::alreadySubmitted, "already_submitted"},
    {CalibrationReason::roundOpen, "round_open"},
    {CalibrationReason::incomplete, "incomplete"},
    {CalibrationReason::unknownCase, "unknown_case"},
}};
}  // namespace

std::string_view calibrationReasonName(CalibrationReason reason) {
    for (const auto& [r, name] : kReasons)
        if (r == reason) return name;
    return {};
}

std::optional<CalibrationReason> calibrationReasonFromWord(std::string_view word) {
    for (const auto& [r, name] : kReasons)
        if (name == word) return r;
    return std::nullopt;
}

std::optional<CalibrationError> parseCalibrationError(std::string_view errorText) {
    if (errorText.empty()) return std::nullopt;
    CalibrationError e;
    auto colon = errorText.find(':');
    e.codeText = std::string(errorText.substr(0, colon));
    if (colon != std::string_view::npos) e.reasonText = std::string(errorText.substr(colon + 1));
    if (e.codeText == "not_found")
        e.code = CalibrationErrorCode::notFound;
    else if (e.codeText == "permission_denied")
        e.code = CalibrationErrorCode::permissionDenied;
    else if (e.codeText == "invalid_argument")
        e.code = CalibrationErrorCode::invalidArgument;
    else if (e.codeText == "failed_precondition")
        e.code = CalibrationErrorCode::failedPrecondition;
    if (e.code == CalibrationErrorCode::failedPrecondition) e.reason = calibrationReasonFromWord(e.reasonText);
    return e;
}

}  // namespace quorvane
