#pragma once
// Headline figures of the whole platform for administrators. A figure the
// statistics answer does not carry is absent, never made up; statistics that
// could not be loaded are not a model at all (the repository fails).
#include <cstdint>
#include <optional>

namespace quorvane {

struct PlatformStatsModel {
    std::int64_t totalUsers = 0;
    std::int64_t activeUsers = 0;  // totalUsers when the answer has none
    std::int64_t totalSpaces = 0;
    std::int64_t totalPosts = 0;
    std::int64_t totalMessages = 0;
    std::optional<double> userGrowthPercentage;
    std::optional<double> spaceGrowthPercentage;
    std::optional<double> contentGrowthPercentage;
    std::optional<double> activityGrowthPercentage;
    friend bool operator==(const PlatformStatsModel&, const PlatformStatsModel&) = default;
};

struct ContentStatsModel {
    std::int64_t totalArticles = 0;
    std::int64_t totalCases = 0;
    std::int64_t totalComments = 0;
    std::int64_t totalLikes = 0;
    std::optional<double> firstGrowthPercentage;
    std::optional<double> secondGrowthPercentage;
    friend bool operator==(const ContentStatsModel&, const ContentStatsModel&) = default;
};

struct ActivityStatsModel {
    std::int64_t totalMessages = 0;
    std::optional<std::int64_t> totalNotifications;
    std::optional<std::int64_t> thirtyPercentOfMembers;
    std::optional<std::int64_t> seventyPercentOfMembers;
    std::optional<double> activityPercentage;
    friend bool operator==(const ActivityStatsModel&, const ActivityStatsModel&) = default;
};

}  // namespace quorvane
