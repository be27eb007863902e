#pragma once
// How a calibration failure reads, whatever the road: the backend's error
// text ("code" or "code:reason") and a gRPC status both become
// CbdeApiException; reads and idempotent writes replay an internal error or
// a time-out over REST. Also the one place an export's file name is made
// safe to save under.
#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/api/cbde_api.h"
#include "platform/async/future.h"

namespace quorvane {

// The failure an error text stands for.
CbdeApiException calibrationErrorFromCode(std::string_view text);

// A gRPC status that came out of the dispatcher: its backend reason when it
// carries one, else "can't reach" for 14, else "Request failed".
CbdeApiException calibrationGrpcException(int code, const std::string& reason, bool hasReason);
// `failure` rethrown as CbdeApiException when it is a gRPC status; anything
// else rethrown unchanged.
[[noreturn]] void rethrowCalibrationGrpc(std::exception_ptr failure);

// Throws the mapped failure when a reply's error text is set.
void throwForCalibrationError(const std::string& errorText);

// 13 and 4 become 14 so that the dispatcher answers them over REST.
std::exception_ptr calibrationReplayable(std::exception_ptr failure);

template <class T>
platform::Future<T> calibrationReplayable(platform::Future<T> pending) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(pending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(calibrationReplayable(failure));
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(pending));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(calibrationReplayable(failure));
        co_return std::move(*value);
    }
}

// A name a saved export may use: a bare base name of at most 120 bytes
// without control characters or leading dots, ending in ".format"; else
// "calibration-evidence.format".
std::string safeExportFileName(std::string_view proposed, const std::string& format);

}  // namespace quorvane

namespace vorn::v1 {
class CalibrationRound;
class CalibrationRoundSummary;
class CalibrationAnchor;
class CalibrationExemplarRound;
class ListSchoolCalibrationRoundsResponse;
class GetCalibrationCandidatesResponse;
class GetCalibrationRoundResponse;
class GetCalibrationReportResponse;
class GetCalibrationCasePhotosResponse;
}  // namespace vorn::v1

namespace google::protobuf {
class Timestamp;
}  // namespace google::protobuf

namespace quorvane {

// A reply turned into the JSON its REST twin carries in "data", so one set
// of readers serves both roads. An embedded JSON text that does not parse
// fails with the parser's error.
std::string calibrationWireTimeText(const google::protobuf::Timestamp& time);
nlohmann::ordered_json calibrationRoundJson(const vorn::v1::CalibrationRound& round);
nlohmann::ordered_json calibrationRoundSummaryJson(const vorn::v1::CalibrationRoundSummary& summary);
nlohmann::ordered_json calibrationSchoolRoundsJson(const vorn::v1::ListSchoolCalibrationRoundsResponse& reply);
nlohmann::ordered_json calibrationCandidatesJson(const vorn::v1::GetCalibrationCandidatesResponse& reply);
nlohmann::ordered_json calibrationRoundDetailJson(const vorn::v1::GetCalibrationRoundResponse& reply);
nlohmann::ordered_json calibrationReportJson(const vorn::v1::GetCalibrationReportResponse& reply);
nlohmann::ordered_json calibrationAnchorJson(const vorn::v1::CalibrationAnchor& anchor);
nlohmann::ordered_json calibrationExemplarJson(const vorn::v1::CalibrationExemplarRound& round);
nlohmann::ordered_json calibrationPhotosJson(const vorn::v1::GetCalibrationCasePhotosResponse& reply);

}  // namespace quorvane
