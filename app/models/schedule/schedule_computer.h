#pragma once
// Turns patterns and exceptions of one or more memberships into the
// day-by-day schedule of a range of calendar dates. Pure and stateless.
#include <vector>

#include "app/models/schedule/schedule_pattern.h"
#include "platform/time/civil_date.h"

namespace quorvane {

class ScheduleComputer {
public:
    // Every day from `startDate` to `endDate` inclusive, in date order; within
    // a day the pattern entries by priority, then the added days. Nothing when
    // `startDate` is after `endDate`.
    std::vector<ComputedScheduleEntry> computeSchedule(const platform::CivilDate& startDate,
                                                       const platform::CivilDate& endDate,
                                                       const std::vector<SchedulePatternModel>& patterns,
                                                       const std::vector<ScheduleExceptionModel>& exceptions) const;
};

}  // namespace quorvane
