#include "app/views/schedule/dialogs/schedule_exception_writes.h"

#include <cctype>
#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

Json textOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

std::string exceptionPath(const std::string& userId, const std::string& membershipId, const std::string& exceptionId) {
    if (exceptionId.empty()) throw std::invalid_argument("an exception needs its id");
    return membershipSchedulePath(userId, membershipId, "schedule-exceptions", Endpoints::seg(exceptionId));
}

}  // namespace

Json scheduleExceptionBody(const std::optional<std::string>& patternId, const platform::CivilDate& date,
                           const ScheduleExceptionDraft& draft) {
    std::optional<std::string> reason;
    if (draft.reason) {
        std::string trimmed(platform::asciiTrim(*draft.reason));
        if (!trimmed.empty()) reason = std::move(trimmed);
    }
    return Json{{"pattern_id", textOrNull(patternId)},
                {"exception_date", date.toString()},
                {"exception_type", std::string(draft.type.value())},
                {"alternate_location_id", textOrNull(draft.alternateLocationId)},
                {"start_time", textOrNull(draft.startTime)},
                {"end_time", textOrNull(draft.endTime)},
                {"reason", textOrNull(reason)}};
}

const SchedulePatternModel* patternOfDay(const std::vector<SchedulePatternModel>& patterns,
                                         const platform::CivilDate& date) {
    for (const auto& p : patterns)
        if (p.appliesTo(date)) return &p;
    return nullptr;
}

std::optional<SchedulePatternModel> promotedLegacyPattern(const std::string& membershipId,
                                                          const WorkScheduleModel& schedule) {
    SchedulePatternModel pattern;
    pattern.membershipId = membershipId;
    pattern.patternName = "Imported Legacy Weekly Schedule";
    pattern.patternType = PatternType::weekly;
    pattern.useLastFullWeek = false;
    pattern.isActive = true;
    pattern.priority = 0;
    for (int key = 0; key <= 6; ++key) {
        auto found = schedule.days.find(key);
        if (found == schedule.days.end() || !found->second || !found->second->isOpen) continue;
        SchedulePatternDayModel day;
        day.dayOfWeek = key == 0 ? 7 : key;
        day.startTime = found->second->openTime.value_or("09:00");
        day.endTime = found->second->closeTime.value_or("17:00");
        pattern.days.push_back(std::move(day));
    }
    if (pattern.days.empty()) return std::nullopt;
    return pattern;
}

platform::Future<void> addScheduleException(std::shared_ptr<platform::Vexo> api, const std::string& userId,
                                            const std::string& membershipId, Json body) {
    std::string path = membershipSchedulePath(userId, membershipId, "schedule-exceptions");
    auto sending = api->post(std::move(path), std::move(body));
    (void)co_await std::move(sending);
}

platform::Future<void> updateScheduleException(std::shared_ptr<platform::Vexo> api, const std::string& userId,
                                               const std::string& membershipId, const std::string& exceptionId,
                                               Json body) {
    std::string path = exceptionPath(userId, membershipId, exceptionId);
    auto sending = api->put(std::move(path), std::move(body));
    (void)co_await std::move(sending);
}

platform::Future<void> deleteScheduleException(std::shared_ptr<platform::Vexo> api, const std::string& userId,
                                               const std::string& membershipId, const std::string& exceptionId) {
    std::string path = exceptionPath(userId, membershipId, exceptionId);
    auto sending = api->del(std::move(path));
    (void)co_await std::move(sending);
}

}  // namespace quorvane
