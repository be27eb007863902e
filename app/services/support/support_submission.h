#pragma once
// What bug reports and feature requests share: the one JSON POST to the
// support host with the member's bearer, the reading of the answer, and the
// facts about the app and the time that both send.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/models/support/support_triage.h"
#include "app/services/error_reporting/diagnostics_snapshot.h"
#include "app/api/api_config.h"
#include "app/services/support/support_config.h"
#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

inline constexpr const char* kSupportUnavailableText =
    "Support submissions are temporarily unavailable. Your report has not been submitted. Please try again later.";

// A general failure of a submission; its text is "Exception: " and the message.
class SupportSubmissionException : public std::runtime_error {
public:
    explicit SupportSubmissionException(std::string message);
    ~SupportSubmissionException() override;
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// The backend answered 503. Its text is the sentence the member reads.
class SupportUnavailableException : public std::runtime_error {
public:
    SupportUnavailableException() : std::runtime_error(kSupportUnavailableText) {}
    ~SupportUnavailableException() override;
};

// An accepted submission. Values of an unexpected type are read as absent:
// the backend has the submission, and telling the member it failed would
// only bring a duplicate.
struct SupportSubmissionResult {
    bool success = true;
    std::optional<std::string> issueUrl;
    std::optional<std::int64_t> issueNumber;
    std::optional<std::string> issueIdentifier;
    std::optional<SupportTriage> triage;

    friend bool operator==(const SupportSubmissionResult&, const SupportSubmissionResult&) = default;
};

// The answer of status `status` with the text `body`: 200 and 201 give the
// result (the body must be a JSON object), 503 raises
// SupportUnavailableException, anything else SupportSubmissionException with
// `failurePrefix` and the status.
SupportSubmissionResult readSupportAnswer(int status, const std::string& body, const std::string& failurePrefix);

struct SupportRequest {
    std::string path;           // "/support/bug"
    std::string failurePrefix;  // "Failed to submit bug report: "
    std::string logPrefix;      // "Error submitting bug report: "
};

// POSTs `body` to the support host. "Authorization" only with a token. A URL
// outside the support host is refused before anything is sent. Failures are
// written to the developer log by type and passed on.
platform::Future<SupportSubmissionResult> sendSupportSubmission(std::shared_ptr<platform::Vexo> client,
                                                                ApiConfig config, SupportRequest request,
                                                                nlohmann::ordered_json body, std::string bearerToken);

// The environment of a snapshot with this build's version and build number.
EnvironmentInfo withBuildVersion(EnvironmentInfo environment);
// The local time now, "yyyy-MM-ddTHH:mm:ss.mmm" (and microseconds when not zero).
std::string supportTimestampNow();
// {"id", "email"} with "unknown" for what is absent.
nlohmann::ordered_json supportUserJson(const std::optional<std::string>& id, const std::optional<std::string>& email);

}  // namespace quorvane
