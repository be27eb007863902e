#include "app/repositories/calibration/calibration_grpc.h"

#include <optional>
#include <utility>

#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/canonical_error.h"
#include "platform/async/errors.h"

namespace quorvane {

namespace {

struct ReasonRow {
    std::string_view reason;
    int status;
    const char* text;
};

constexpr ReasonRow kReasons[] = {
    {"calibration_unavailable", 503, "Calibration is not available yet."},
    {"after_close", 403, "This opens when the round closes."},
    {"submit_first", 403, "Submit your own grades to see the group results."},
    {"round_closed", 409, "This round is closed."},
    {"already_submitted", 409, "You already submitted this round."},
    {"round_open", 409, "Close the round before recording anchors."},
    {"incomplete", 400, "Grade every case before submitting."},
    {"unknown_case", 400, "Some cases are not submitted cases of this school's courses."},
};

constexpr std::size_t kMaxFileNameBytes = 120;

}  // namespace

CbdeApiException calibrationErrorFromCode(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::string_view code = text.substr(0, colon);
    std::optional<std::string> reason;
    if (colon != std::string_view::npos) reason = std::string(text.substr(colon + 1));
    if (code == "not_found") return CbdeApiException(404, "Not found");
    if (code == "permission_denied") return CbdeApiException(403, kCbdeAccessRefused);
    if (code == "invalid_argument") return CbdeApiException(400, "Invalid request");
    if (code != "failed_precondition") return CbdeApiException(500, "Request failed");
    for (const ReasonRow& row : kReasons)
        if (reason && *reason == row.reason) return CbdeApiException(row.status, row.text, reason);
    return CbdeApiException(409, "Request not allowed right now.", reason);
}

CbdeApiException calibrationGrpcException(int code, const std::string& reason, bool hasReason) {
    if (hasReason) return calibrationErrorFromCode(reason);
    if (code == static_cast<int>(GrpcStatusCode::unavailable))
        return CbdeApiException(0, "Couldn't reach Quorvane. Check your connection.");
    return CbdeApiException(500, "Request failed");
}

void rethrowCalibrationGrpc(std::exception_ptr failure) {
    if (const auto* e = platform::errorAs<GrpcStatusError>(failure)) {
        const std::optional<std::string> reason = canonicalErrorReason(*e);
        throw calibrationGrpcException(e->codeNumber(), reason.value_or(""), reason.has_value());
    }
    std::rethrow_exception(failure);
}

void throwForCalibrationError(const std::string& errorText) {
    if (!errorText.empty()) throw calibrationErrorFromCode(errorText);
}

std::exception_ptr calibrationReplayable(std::exception_ptr failure) {
    const auto* e = platform::errorAs<GrpcStatusError>(failure);
    if (e != nullptr && (e->code() == GrpcStatusCode::internal || e->code() == GrpcStatusCode::deadlineExceeded))
        return std::make_exception_ptr(
            GrpcStatusError(GrpcStatusCode::unavailable, "gRPC " + std::to_string(e->codeNumber()) + ": replay on REST"));
    return failure;
}

std::string safeExportFileName(std::string_view proposed, const std::string& format) {
    std::string extension;
    for (char c : format)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) extension += c;
    const std::string suffix = "." + extension;
    const std::string fallback = "calibration-evidence" + suffix;
    const std::size_t slash = proposed.find_last_of("/\\");
    if (slash != std::string_view::npos) proposed = proposed.substr(slash + 1);
    std::string stem;
    for (char c : proposed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) continue;
        stem += c;
    }
    const std::size_t firstKept = stem.find_first_not_of(". ");
    stem = firstKept == std::string::npos ? std::string() : stem.substr(firstKept);
    if (stem.size() >= suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.resize(stem.size() - suffix.size());
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
    if (stem.empty() || extension.empty()) return fallback;
    const std::size_t room = kMaxFileNameBytes - suffix.size();
    if (stem.size() > room) {
        stem.resize(room);
        // Never end inside a UTF-8 sequence.
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
        if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80)) stem.pop_back();
    }
    return stem + suffix;
}

}  // namespace quorvane
