#pragma once
// Failures of the education service's calibration calls. Unlike the general
// in-band reading, the code word is compared exactly as sent (no trimming, no
// case folding); the reason word is everything after the first ":".
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

enum class CalibrationErrorCode {
    notFound,
    permissionDenied,
    invalidArgument,
    failedPrecondition,
    other,  // a general failure
};

enum class CalibrationReason {
    calibrationUnavailable,  // "calibration_unavailable"
    afterClose,              // "after_close"
    submitFirst,             // "submit_first"
    roundClosed,             // "round_closed"
    alreadySubmitted,        // "already_submitted"
    roundOpen,               // "round_open"
    incomplete,              // "incomplete"
    unknownCase,             // "unknown_case"
};

std::string_view calibrationReasonName(CalibrationReason reason);
// A listed reason word, exactly as spelled; none for any other word.
std::optional<CalibrationReason> calibrationReasonFromWord(std::string_view word);

struct CalibrationError {
    CalibrationErrorCode code = CalibrationErrorCode::other;
    std::string codeText;    // before the first ":"
    std::string reasonText;  // after the first ":", empty without one
    // A listed reason word; none for a refusal without a listed reason.
    std::optional<CalibrationReason> reason;
};

// None for the empty text (success). The same reading serves the `reason` of
// an error-info detail.
std::optional<CalibrationError> parseCalibrationError(std::string_view errorText);

}  // namespace quorvane
