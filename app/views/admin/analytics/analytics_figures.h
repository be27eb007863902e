#pragma once
// What the analytics pages compute on the device from the lists they are
// given, free of GTK: the metric figures, percentages, the grid's columns,
// the growth series by month, the chart slices and the geometry the chart
// painters draw.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/config/theme/color.h"
#include "app/models/admin/admin_space_model.h"
#include "app/models/user/user_model.h"
#include "platform/time/date_time.h"

namespace quorvane {

// "67%": `count` of `total` as a whole percentage, halves away from zero;
// "0%" when the total is below 1.
std::string analyticsPercentText(std::int64_t count, std::int64_t total);
std::int64_t analyticsPercent(std::int64_t count, std::int64_t total);

// The metric grid's columns for the toplevel window's width: above 1200
// three, above 800 two, else one.
int analyticsGridColumns(int windowWidth);

struct UserFigures {
    std::int64_t total = 0;
    std::int64_t active = 0;  // every role but disabled
    std::int64_t admins = 0;
    std::int64_t dentists = 0;
    std::int64_t students = 0;
    std::int64_t verified = 0;  // an NPI that is not empty
};
UserFigures userAnalyticsFigures(const std::vector<UserModel>& users);

struct SpaceFigures {
    std::int64_t total = 0;
    std::int64_t publicSpaces = 0;
    std::int64_t privateSpaces = 0;
    std::int64_t members = 0;  // the sum of the member counts
    std::int64_t averageMembers = 0;
    std::int64_t notArchived = 0;
};
SpaceFigures spaceAnalyticsFigures(const std::vector<AdminSpaceModel>& spaces);

// The five spaces with the most members, largest first; equal counts keep
// the list's order.
std::vector<const AdminSpaceModel*> topSpacesByMembers(const std::vector<AdminSpaceModel>& spaces,
                                                       std::size_t most = 5);

// Twelve points, oldest first, one per calendar month (UTC) ending with the
// month of `now`: how many of the list had been created by the end of that
// month. The last point is the whole list as it is now, those of unknown
// creation time included; earlier points count known times only.
std::vector<double> analyticsGrowthSeries(const std::vector<std::optional<platform::DateTime>>& createdAt,
                                          const platform::DateTime& now);

// One slice of a donut chart and its legend entry.
struct ChartSlice {
    std::string label;
    std::int64_t count = 0;
    Color color;
    bool operator==(const ChartSlice&) const = default;
};
using RoleData = ChartSlice;
using ActivityData = ChartSlice;

// Admins, dentists, students and disabled users, the counts above 0 in that
// order; the single grey "No Data" (count 1) when none.
std::vector<RoleData> analyticsRoleSlices(const std::vector<UserModel>& users);
// Spaces by member count: "Small (≤5)", "Medium (6-20)", "Large (21-50)",
// "Extra Large (50+)", the bands above 0 in that order; "No Data" when none.
std::vector<ActivityData> analyticsActivitySlices(const std::vector<AdminSpaceModel>& spaces);

struct ChartPoint {
    double x = 0;
    double y = 0;
};
// Where the line chart's points lie on a canvas of `width` by `height`: the
// largest value touches the top edge, 0 the bottom one.
std::vector<ChartPoint> lineChartPoints(const std::vector<double>& series, double width, double height);

struct DonutWedge {
    double start = 0;  // radians; the first starts at the top (-pi/2)
    double sweep = 0;  // clockwise
    Color color;
};
// The wedges of the slices in order; none when the counts add up to 0.
std::vector<DonutWedge> donutWedges(const std::vector<ChartSlice>& slices);
std::int64_t sliceTotal(const std::vector<ChartSlice>& slices);

}  // namespace quorvane
