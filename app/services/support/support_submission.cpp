#include "app/services/support/support_submission.h"

#include <nlohmann/json.hpp>

#include "app/config/root/app_version.h"
#include "app/core/errors/developer_log.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/support/support_config.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/http/vexo.h"
#include "platform/time/date_time.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> textOrAbsent(const Json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> integerOrAbsent(const Json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return it->get<std::int64_t>();
}

}  // namespace

SupportSubmissionException::SupportSubmissionException(std::string message)
    : std::runtime_error("Exception: " + message), message_(std::move(message)) {}

SupportSubmissionException::~SupportSubmissionException() = default;
SupportUnavailableException::~SupportUnavailableException() = default;

SupportSubmissionResult readSupportAnswer(int status, const std::string& body, const std::string& failurePrefix) {
    if (status == 503) throw SupportUnavailableException();
    if (status != 200 && status != 201) throw SupportSubmissionException(failurePrefix + std::to_string(status));
    Json decoded = Json::parse(body);  // raises on a body that is not JSON
    if (!decoded.is_object()) throw std::runtime_error("support answer is not a JSON object");
    SupportSubmissionResult result;
    result.issueUrl = textOrAbsent(decoded, "issueUrl");
    result.issueNumber = integerOrAbsent(decoded, "issueNumber");
    result.issueIdentifier = textOrAbsent(decoded, "issueIdentifier");
    auto triage = decoded.find("triage");
    result.triage = SupportTriage::maybeFromJson(triage == decoded.end() ? nullptr : &*triage);
    return result;
}

platform::Future<SupportSubmissionResult> sendSupportSubmission(std::shared_ptr<platform::Vexo> client,
                                                                ApiConfig config, SupportRequest request,
                                                                Json body, std::string bearerToken) {
    const std::string url = config.apiBaseUrl + request.path;
    const bool allowed = credentialsAllowed(config, url);
    try {
        if (!allowed) throw SupportSubmissionException("the support address is not allowed");
        platform::Options options;
        options.headers.set("Content-Type", "application/json");
        if (!bearerToken.empty()) options.headers.set("Authorization", "Bearer " + bearerToken);
        options.responseType = platform::ResponseType::text;
        auto sending = client->post(url, platform::RequestData::json(body), {}, std::move(options));
        platform::Response response = co_await std::move(sending);
        const std::string* text = response.data.text();
        co_return readSupportAnswer(response.statusCode, text ? *text : std::string(), request.failurePrefix);
    } catch (...) {
        DeveloperLog::write(LogLevel::error, "[support] " + request.logPrefix + runtimeTypeNameOf(std::current_exception()));
        throw;
    }
}

EnvironmentInfo withBuildVersion(EnvironmentInfo environment) {
    // The snapshot keeps its "unknown".
    platform::bestEffort("build version read", [&] {
        auto reading = AppVersion::readBuildInfo();
        if (reading.isReady()) {
            const AppVersion::PackageInfo& info = reading.get();
            if (!info.version.empty()) environment.appVersion = info.version;
            if (!info.buildNumber.empty()) environment.buildNumber = info.buildNumber;
        }
    });
    return environment;
}

std::string supportTimestampNow() {
    const auto now = platform::EventLoop::current().wallNow();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    return platform::DateTime::fromMicrosecondsSinceEpoch(us, false).toIso8601();
}

Json supportUserJson(const std::optional<std::string>& id, const std::optional<std::string>& email) {
    return Json{{"id", id.value_or("unknown")}, {"email", email.value_or("unknown")}};
}

}  // namespace quorvane
