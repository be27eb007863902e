#pragma once
// Reports of a case or a job listing to the service's moderators (never to
// the author): one POST "/reports" with the target, the reason and the
// optional details.
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/async/future.h"
#include "platform/http/response.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

enum class ReportTargetType { case_, jobListing };
// "case", "job_listing"
std::string_view wireText(ReportTargetType type);
// "case", "job listing"
std::string_view label(ReportTargetType type);
// "ReportTargetType.case_"
std::string toString(ReportTargetType type);

// In the order the sheet lists them.
enum class ReportReason { phiExposure, inappropriate, spam, copyright, other };
inline constexpr ReportReason kReportReasons[] = {ReportReason::phiExposure, ReportReason::inappropriate,
                                                  ReportReason::spam, ReportReason::copyright, ReportReason::other};
std::string_view wireText(ReportReason reason);
std::string_view label(ReportReason reason);
std::string toString(ReportReason reason);

struct ReportResult {
    std::optional<std::string> id;
    bool alreadyReported = false;
    bool operator==(const ReportResult&) const = default;
};

// A report the server refused: its status and its "error" text, if any.
class ReportRequestException : public std::runtime_error {
public:
    ReportRequestException(int statusCode, std::optional<std::string> message);
    int statusCode;
    std::optional<std::string> message;
};

class ReportRepository {
public:
    virtual ~ReportRepository() = default;
    // The accepted report; none when the server cannot be reached; a
    // refusal fails with ReportRequestException.
    virtual platform::Future<std::optional<ReportResult>> reportContent(std::string details, ReportReason reason,
                                                                        std::string targetId,
                                                                        ReportTargetType targetType) = 0;
};

class ReportRepositoryImpl final : public ReportRepository {
public:
    explicit ReportRepositoryImpl(std::shared_ptr<VexoInstance> api);
    platform::Future<std::optional<ReportResult>> reportContent(std::string details, ReportReason reason,
                                                                std::string targetId,
                                                                ReportTargetType targetType) override;

    // "error" of an object as text, or the body itself when it is non-empty text.
    static std::optional<std::string> errorMessageFrom(const platform::ResponseData& body);
    // "id", else "id" of "data", as text.
    static std::optional<std::string> reportIdFrom(const platform::ResponseData& body);

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<ReportRepository>> reportRepositoryProvider;

}  // namespace quorvane
