#pragma once
// What the schedule editor sends besides patterns: the exceptions of a
// membership (added, changed, deleted) and the weekly pattern that a
// membership's stored weekly schedule becomes when it is promoted.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/models/schedule/schedule_pattern.h"
#include "app/models/schedule/work_schedule_model.h"
#include "platform/async/future.h"
#include "platform/time/civil_date.h"

namespace platform {
class Vexo;
}

namespace quorvane {

// What the exception editor gives back.
struct ScheduleExceptionDraft {
    ExceptionType type = ExceptionType::dayOff;
    std::optional<std::string> alternateLocationId;
    std::optional<std::string> startTime;  // "HH:mm"
    std::optional<std::string> endTime;
    std::optional<std::string> reason;
};

// The seven keys in their order, an absent value as null; a reason of white
// space alone goes as null, any other trimmed.
nlohmann::ordered_json scheduleExceptionBody(const std::optional<std::string>& patternId,
                                             const platform::CivilDate& date, const ScheduleExceptionDraft& draft);

// The first pattern in force on `date`, in the list's order, which an
// exception added that day belongs to.
const SchedulePatternModel* patternOfDay(const std::vector<SchedulePatternModel>& patterns,
                                         const platform::CivilDate& date);

// The weekly pattern "Imported Legacy Weekly Schedule" of the open days
// (Sunday, key 0, becomes day 7; a missing time 09:00 or 17:00); nothing
// when no day is open.
std::optional<SchedulePatternModel> promotedLegacyPattern(const std::string& membershipId,
                                                          const WorkScheduleModel& schedule);

// The exception writes; each fails with the shared client's error only (the
// answer's body is not read), and with std::invalid_argument for an empty id.
platform::Future<void> addScheduleException(std::shared_ptr<platform::Vexo> api, const std::string& userId,
                                            const std::string& membershipId, nlohmann::ordered_json body);
platform::Future<void> updateScheduleException(std::shared_ptr<platform::Vexo> api, const std::string& userId,
                                               const std::string& membershipId, const std::string& exceptionId,
                                               nlohmann::ordered_json body);
platform::Future<void> deleteScheduleException(std::shared_ptr<platform::Vexo> api, const std::string& userId,
                                               const std::string& membershipId, const std::string& exceptionId);

}  // namespace quorvane
