#include "app/models/schedule/schedule_computer.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace quorvane {

namespace {

ComputedScheduleEntry withException(const platform::CivilDate& day, const SchedulePatternModel& pattern,
                                    const SchedulePatternDayModel& row, const ScheduleExceptionModel& e) {
    ComputedScheduleEntry entry;
    entry.date = day;
    entry.membershipId = pattern.membershipId;
    entry.patternId = pattern.id;
    entry.organizationId = pattern.organizationId;
    entry.organizationName = pattern.organizationName;
    entry.isException = true;
    entry.exceptionType = e.exceptionType;
    entry.exceptionReason = e.reason;
    switch (e.exceptionType) {
        case ExceptionType::dayOff: entry.isOff = true; break;
        case ExceptionType::modifiedHours:
            entry.locationId = pattern.locationId;
            entry.locationName = pattern.locationName;
            entry.startTime = e.startTime ? e.startTime : std::optional(row.startTime);
            entry.endTime = e.endTime ? e.endTime : std::optional(row.endTime);
            break;
        case ExceptionType::locationChange:
            entry.locationId = e.alternateLocationId ? e.alternateLocationId : pattern.locationId;
            entry.locationName = e.alternateLocationName ? e.alternateLocationName : pattern.locationName;
            entry.startTime = e.startTime ? e.startTime : std::optional(row.startTime);
            entry.endTime = e.endTime ? e.endTime : std::optional(row.endTime);
            break;
        case ExceptionType::addedDay:
            entry.locationId = e.alternateLocationId ? e.alternateLocationId : pattern.locationId;
            entry.locationName = e.alternateLocationName ? e.alternateLocationName : pattern.locationName;
            entry.startTime = e.startTime;
            entry.endTime = e.endTime;
            break;
    }
    return entry;
}

ComputedScheduleEntry plainEntry(const platform::CivilDate& day, const SchedulePatternModel& pattern,
                                 const SchedulePatternDayModel& row) {
    ComputedScheduleEntry entry;
    entry.date = day;
    entry.membershipId = pattern.membershipId;
    entry.patternId = pattern.id;
    entry.locationId = pattern.locationId;
    entry.locationName = pattern.locationName;
    entry.organizationId = pattern.organizationId;
    entry.organizationName = pattern.organizationName;
    entry.startTime = row.startTime;
    entry.endTime = row.endTime;
    entry.breakStart = row.breakStart;
    entry.breakEnd = row.breakEnd;
    return entry;
}

}  // namespace

std::vector<ComputedScheduleEntry> ScheduleComputer::computeSchedule(
    const platform::CivilDate& startDate, const platform::CivilDate& endDate,
    const std::vector<SchedulePatternModel>& patterns, const std::vector<ScheduleExceptionModel>& exceptions) const {
    std::map<platform::CivilDate, std::vector<const ScheduleExceptionModel*>> byDay;
    for (const auto& e : exceptions) byDay[e.exceptionDate].push_back(&e);

    std::vector<const SchedulePatternModel*> sorted;
    sorted.reserve(patterns.size());
    for (const auto& p : patterns) sorted.push_back(&p);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->priority > b->priority; });

    std::vector<ComputedScheduleEntry> result;
    const std::vector<const ScheduleExceptionModel*> none;
    for (platform::CivilDate day = startDate; day <= endDate; day = day.addDays(1)) {
        auto found = byDay.find(day);
        const auto& dayExceptions = found == byDay.end() ? none : found->second;
        const int weekday = day.weekday();
        const std::size_t dayStart = result.size();
        for (const SchedulePatternModel* p : sorted) {
            if (!p->appliesTo(day)) continue;
            const SchedulePatternDayModel* row = p->getDaySchedule(weekday);
            if (row == nullptr) continue;
            const ScheduleExceptionModel* match = nullptr;
            for (const auto* e : dayExceptions)
                if (e->membershipId == p->membershipId && (!e->patternId || *e->patternId == p->id)) {
                    match = e;
                    break;
                }
            result.push_back(match ? withException(day, *p, *row, *match) : plainEntry(day, *p, *row));
        }
        // The first entry of each membership on this day, found without
        // scanning the whole result.
        std::unordered_map<std::string, std::size_t> firstOfMembership;
        for (std::size_t i = dayStart; i < result.size(); ++i) firstOfMembership.try_emplace(result[i].membershipId, i);
        for (const auto* added : dayExceptions) {
            if (added->exceptionType != ExceptionType::addedDay) continue;
            const bool wholeDayOff = std::any_of(dayExceptions.begin(), dayExceptions.end(), [&](const auto* other) {
                return other->id != added->id && other->membershipId == added->membershipId &&
                       other->exceptionType == ExceptionType::dayOff && !other->patternId;
            });
            if (wholeDayOff) continue;
            ComputedScheduleEntry entry;
            entry.date = day;
            entry.membershipId = added->membershipId;
            entry.locationId = added->alternateLocationId;
            entry.locationName = added->alternateLocationName;
            entry.startTime = added->startTime;
            entry.endTime = added->endTime;
            entry.isException = true;
            entry.exceptionType = ExceptionType::addedDay;
            entry.exceptionReason = added->reason;
            auto existing = firstOfMembership.find(added->membershipId);
            if (existing == firstOfMembership.end()) {
                firstOfMembership.emplace(added->membershipId, result.size());
                result.push_back(std::move(entry));
            } else if (result[existing->second].isOff) {
                result[existing->second] = std::move(entry);
            }
        }
    }

    std::set<std::string> flagged;
    for (const auto* p : sorted)
        if (p->useLastFullWeek) flagged.insert(p->id);
    if (flagged.empty()) return result;
    std::set<platform::CivilDate> flaggedDays;
    for (const auto& e : result)
        if (e.patternId && flagged.contains(*e.patternId)) flaggedDays.insert(e.date);
    if (flaggedDays.empty()) return result;
    std::erase_if(result, [&](const ComputedScheduleEntry& e) {
        return e.patternId && !e.isException && !flagged.contains(*e.patternId) && flaggedDays.contains(e.date);
    });
    return result;
}

}  // namespace quorvane
