#include "app/repositories/analytics/analytics_repository.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/http/vexo.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::Future;

const Json* field(const Json& answer, const char* key) {
    auto it = answer.find(key);
    return it == answer.end() || it->is_null() ? nullptr : &*it;
}

std::int64_t statCount(const Json& answer, const char* key, std::int64_t fallback = 0) {
    const Json* v = field(answer, key);
    if (!v) return fallback;
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX))
        throw AnalyticsUnavailableException(std::string("statistics: ") + key + " is not a whole number");
    return v->get<std::int64_t>();
}

std::optional<std::int64_t> optionalCount(const Json& answer, const char* key) {
    if (!field(answer, key)) return std::nullopt;
    return statCount(answer, key);
}

std::optional<double> share(const Json& answer, const char* key) {
    const Json* v = field(answer, key);
    if (!v) return std::nullopt;
    if (!v->is_number() || !std::isfinite(v->get<double>()))
        throw AnalyticsUnavailableException(std::string("statistics: ") + key + " is not a number");
    return v->get<double>();
}

const Json& requireObject(const Json& answer) {
    if (!answer.is_object()) throw AnalyticsUnavailableException("statistics answer is not an object");
    return answer;
}

// Status 200 with a JSON object; anything else cannot be read.
Json okJson(const platform::Response& response, const char* what) {
    const Json* body = response.data.json();
    if (response.statusCode != 200 || body == nullptr)
        throw AnalyticsUnavailableException(std::string(what) + " answered " + std::to_string(response.statusCode));
    return *body;
}

Future<Json> fetchPlatformStats(std::shared_ptr<platform::Vexo> api) {
    auto getting = api->get("/analytics/platform_stats");
    platform::Response response = co_await std::move(getting);
    co_return okJson(response, "platform statistics");
}

}  // namespace

AnalyticsUnavailableException::~AnalyticsUnavailableException() = default;

AnalyticsRepositoryImpl::AnalyticsRepositoryImpl(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

Future<Json> AnalyticsRepositoryImpl::sharedStats() {
    // The providers fetch together; one answer serves all three.
    if (statsInFlight_ && !statsInFlight_->isReady()) return *statsInFlight_;
    statsInFlight_ = fetchPlatformStats(api_);
    return *statsInFlight_;
}

PlatformStatsModel AnalyticsRepositoryImpl::readPlatformStats(const Json& raw) {
    const Json& answer = requireObject(raw);
    PlatformStatsModel m;
    m.totalUsers = statCount(answer, "totalUsers");
    m.activeUsers = statCount(answer, "activeUsers", m.totalUsers);
    m.totalSpaces = statCount(answer, "totalSpaces");
    m.totalPosts = statCount(answer, "totalPosts");
    m.totalMessages = statCount(answer, "totalMessages");
    m.userGrowthPercentage = share(answer, "userGrowthPercentage");
    m.spaceGrowthPercentage = share(answer, "spaceGrowthPercentage");
    m.contentGrowthPercentage = share(answer, "contentGrowthPercentage");
    m.activityGrowthPercentage = share(answer, "activityGrowthPercentage");
    return m;
}

ContentStatsModel AnalyticsRepositoryImpl::readContentStats(const Json& raw) {
    const Json& answer = requireObject(raw);
    ContentStatsModel m;
    m.totalArticles = statCount(answer, "totalArticles");
    m.totalCases = statCount(answer, "totalCases");
    m.totalComments = statCount(answer, "totalComments");
    m.totalLikes = statCount(answer, "totalLikes");
    m.firstGrowthPercentage = share(answer, "firstGrowthPercentage");
    m.secondGrowthPercentage = share(answer, "secondGrowthPercentage");
    return m;
}

std::int64_t AnalyticsRepositoryImpl::readMessageCount(const Json& answer) {
    if (answer.is_array()) return static_cast<std::int64_t>(answer.size());
    if (answer.is_object()) {
        if (answer.contains("total")) return answer["total"].is_null() ? 0 : statCount(answer, "total");
        auto data = answer.find("data");
        if (data != answer.end() && data->is_array()) return static_cast<std::int64_t>(data->size());
    }
    throw AnalyticsUnavailableException("message count answer cannot be read");
}

Future<PlatformStatsModel> AnalyticsRepositoryImpl::getPlatformStats() {
    auto fetching = sharedStats();
    Json answer = co_await std::move(fetching);
    co_return readPlatformStats(answer);
}

Future<ContentStatsModel> AnalyticsRepositoryImpl::getContentStats() {
    auto fetching = sharedStats();
    Json answer = co_await std::move(fetching);
    co_return readContentStats(answer);
}

Future<ActivityStatsModel> AnalyticsRepositoryImpl::getActivityStats() {
    auto statsFetch = sharedStats();
    auto messaging = api_->get("/chat/messages");
    platform::Response messages = co_await std::move(messaging);
    Json messageAnswer = okJson(messages, "message count");
    Json stats = co_await std::move(statsFetch);
    requireObject(stats);
    ActivityStatsModel m;
    m.totalMessages = readMessageCount(messageAnswer);
    m.totalNotifications = optionalCount(stats, "totalNotifications");
    m.thirtyPercentOfMembers = optionalCount(stats, "thirtyPercentOfMembers");
    m.seventyPercentOfMembers = optionalCount(stats, "seventyPercentOfMembers");
    m.activityPercentage = share(stats, "activityPercentage");
    co_return m;
}

}  // namespace quorvane
