#pragma once
// The platform statistics the administration console reads. Each operation
// fails with AnalyticsUnavailableException when its figures cannot be loaded
// or read, so the console shows them as unavailable rather than as zeros.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/repositories/analytics/analytics_models.h"
#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class AnalyticsUnavailableException : public std::runtime_error {
public:
    explicit AnalyticsUnavailableException(const std::string& what) : std::runtime_error(what) {}
    ~AnalyticsUnavailableException() override;
};

class AnalyticsRepository {
public:
    virtual ~AnalyticsRepository() = default;
    virtual platform::Future<PlatformStatsModel> getPlatformStats() = 0;
    virtual platform::Future<ContentStatsModel> getContentStats() = 0;
    virtual platform::Future<ActivityStatsModel> getActivityStats() = 0;
};

class AnalyticsRepositoryImpl : public AnalyticsRepository {
public:
    explicit AnalyticsRepositoryImpl(std::shared_ptr<platform::Vexo> api);

    platform::Future<PlatformStatsModel> getPlatformStats() override;
    platform::Future<ContentStatsModel> getContentStats() override;
    platform::Future<ActivityStatsModel> getActivityStats() override;

    // The readers of the answers; raise AnalyticsUnavailableException.
    static PlatformStatsModel readPlatformStats(const nlohmann::ordered_json& answer);
    static ContentStatsModel readContentStats(const nlohmann::ordered_json& answer);
    static std::int64_t readMessageCount(const nlohmann::ordered_json& answer);

private:
    // The statistics answer, shared by the reads made while it is on its way.
    platform::Future<nlohmann::ordered_json> sharedStats();
    std::shared_ptr<platform::Vexo> api_;
    std::optional<platform::Future<nlohmann::ordered_json>> statsInFlight_;
};

}  // namespace quorvane
