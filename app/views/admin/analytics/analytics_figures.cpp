#include "app/views/admin/analytics/analytics_figures.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "app/views/admin/dashboard/admin_console_figures.h"

namespace quorvane {

namespace {

constexpr Color kSlicePurple = 0xFF9C27B0;
constexpr Color kSliceBlue = 0xFF2196F3;
constexpr Color kSliceGreen = 0xFF4CAF50;
constexpr Color kSliceOrange = 0xFFFF9800;
constexpr Color kSliceRed = 0xFFF44336;
constexpr Color kSliceGrey = 0xFF9E9E9E;

std::vector<ChartSlice> orNoData(std::vector<ChartSlice> slices) {
    if (slices.empty()) slices.push_back({"No Data", 1, kSliceGrey});
    return slices;
}

int monthIndex(const platform::DateTime& t) {
    const platform::DateTime utc = t.toUtc();
    return utc.year() * 12 + (utc.month() - 1);
}

}  // namespace

std::int64_t analyticsPercent(std::int64_t count, std::int64_t total) {
    if (total < 1) return 0;
    return consoleRoundedQuotient(count, total, 100);
}

std::string analyticsPercentText(std::int64_t count, std::int64_t total) {
    return std::to_string(analyticsPercent(count, total)) + "%";
}

int analyticsGridColumns(int windowWidth) {
    if (windowWidth > 1200) return 3;
    if (windowWidth > 800) return 2;
    return 1;
}

UserFigures userAnalyticsFigures(const std::vector<UserModel>& users) {
    UserFigures f;
    f.total = static_cast<std::int64_t>(users.size());
    for (const UserModel& u : users) {
        const UserRole role = u.role;
        f.active += role != UserRole::disabled;
        f.admins += role == UserRole::admin;
        f.dentists += role == UserRole::dentist;
        f.students += role == UserRole::student;
        f.verified += u.npi && !u.npi->empty();
    }
    return f;
}

SpaceFigures spaceAnalyticsFigures(const std::vector<AdminSpaceModel>& spaces) {
    SpaceFigures f;
    f.total = static_cast<std::int64_t>(spaces.size());
    for (const AdminSpaceModel& s : spaces) {
        f.privateSpaces += s.isPrivate;
        f.members += s.memberCount;
        f.notArchived += !s.archivedAt;
    }
    f.publicSpaces = f.total - f.privateSpaces;
    f.averageMembers = f.total == 0 ? 0 : consoleRoundedQuotient(f.members, f.total);
    return f;
}

std::vector<const AdminSpaceModel*> topSpacesByMembers(const std::vector<AdminSpaceModel>& spaces, std::size_t most) {
    std::vector<const AdminSpaceModel*> ranked;
    ranked.reserve(spaces.size());
    for (const AdminSpaceModel& s : spaces) ranked.push_back(&s);
    const std::size_t kept = std::min(most, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(),
                      [](const AdminSpaceModel* a, const AdminSpaceModel* b) {
                          // Equal counts by their place in the list.
                          return a->memberCount != b->memberCount ? a->memberCount > b->memberCount : a < b;
                      });
    ranked.resize(kept);
    return ranked;
}

std::vector<double> analyticsGrowthSeries(const std::vector<std::optional<platform::DateTime>>& createdAt,
                                          const platform::DateTime& now) {
    constexpr int kMonths = 12;
    const int last = monthIndex(now);
    const int first = last - (kMonths - 1);
    std::int64_t before = 0;
    std::array<std::int64_t, kMonths> inMonth{};
    for (const auto& t : createdAt) {
        if (!t) continue;
        const int m = monthIndex(*t);
        if (m < first) ++before;
        else if (m <= last) ++inMonth[static_cast<std::size_t>(m - first)];
    }
    std::vector<double> series;
    series.reserve(kMonths);
    std::int64_t running = before;
    for (int k = 0; k < kMonths - 1; ++k) {
        running += inMonth[static_cast<std::size_t>(k)];
        series.push_back(static_cast<double>(running));
    }
    series.push_back(static_cast<double>(createdAt.size()));
    return series;
}

std::vector<RoleData> analyticsRoleSlices(const std::vector<UserModel>& users) {
    if (users.empty()) return orNoData({});
    std::int64_t admins = 0, dentists = 0, students = 0, disabled = 0;
    for (const UserModel& u : users) {
        const UserRole role = u.role;
        admins += role == UserRole::admin;
        dentists += role == UserRole::dentist;
        students += role == UserRole::student;
        disabled += role == UserRole::disabled;
    }
    std::vector<RoleData> slices;
    if (admins > 0) slices.push_back({"Admins", admins, kSlicePurple});
    if (dentists > 0) slices.push_back({"Dentists", dentists, kSliceBlue});
    if (students > 0) slices.push_back({"Students", students, kSliceGreen});
    if (disabled > 0) slices.push_back({"Disabled", disabled, kSliceRed});
    return orNoData(std::move(slices));
}

std::vector<ActivityData> analyticsActivitySlices(const std::vector<AdminSpaceModel>& spaces) {
    if (spaces.empty()) return orNoData({});
    std::int64_t small = 0, medium = 0, large = 0, extra = 0;
    for (const AdminSpaceModel& s : spaces) {
        const std::int64_t m = s.memberCount;
        if (m <= 5) ++small;
        else if (m <= 20) ++medium;
        else if (m <= 50) ++large;
        else ++extra;
    }
    std::vector<ActivityData> slices;
    if (small > 0) slices.push_back({"Small (\u22645)", small, kSliceBlue});
    if (medium > 0) slices.push_back({"Medium (6-20)", medium, kSliceGreen});
    if (large > 0) slices.push_back({"Large (21-50)", large, kSliceOrange});
    if (extra > 0) slices.push_back({"Extra Large (50+)", extra, kSliceRed});
    return orNoData(std::move(slices));
}

std::vector<ChartPoint> lineChartPoints(const std::vector<double>& series, double width, double height) {
    std::vector<ChartPoint> points;
    if (series.empty()) return points;
    const double max = *std::max_element(series.begin(), series.end());
    const std::size_t n = series.size();
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = n < 2 ? width / 2 : static_cast<double>(i) / static_cast<double>(n - 1) * width;
        const double y = max > 0 ? height - series[i] / max * height : height / 2;
        points.push_back({x, y});
    }
    return points;
}

std::int64_t sliceTotal(const std::vector<ChartSlice>& slices) {
    std::int64_t total = 0;
    for (const ChartSlice& s : slices) total += s.count;
    return total;
}

std::vector<DonutWedge> donutWedges(const std::vector<ChartSlice>& slices) {
    std::vector<DonutWedge> wedges;
    const std::int64_t total = sliceTotal(slices);
    if (total <= 0) return wedges;
    double start = -std::numbers::pi / 2;
    for (const ChartSlice& s : slices) {
        const double sweep = static_cast<double>(s.count) / static_cast<double>(total) * 2 * std::numbers::pi;
        wedges.push_back({start, sweep, s.color});
        start += sweep;
    }
    return wedges;
}

}  // namespace quorvane
