#include "devserver/areas/schedule_exceptions/schedule_exceptions_api.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<const char*, 4> kExceptionTypes{"day_off", "modified_hours", "location_change", "added_day"};

// "2024-05-07" of the day in this month whose weekday (0 Sunday) comes
// `nth` times first on or after the first.
std::string dayOfThisMonth(std::int64_t now, int weekday, int nth) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    std::time_t first = timegm(&tm);
    gmtime_r(&first, &tm);
    const int day = 1 + (weekday - tm.tm_wday + 7) % 7 + 7 * (nth - 1);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, day);
    return buffer;
}

}  // namespace

Json shownException(const Json& entry, const std::string& viewer) {
    Json shown = entry["exception"];
    if (entry.value("userId", "") != viewer) shown.erase("reason");
    return shown;
}

ScheduleExceptionsApi::ScheduleExceptionsApi(AreaContext& context)
    : clock_(context.clock),
      store_(context.store.part<ScheduleExceptionStore>()),
      patterns_(context.store.part<SchedulePatternStore>()),
      organizations_(context.store.part<OrganizationStore>()),
      members_(context.store.part<MemberStore>()) {}

void ScheduleExceptionsApi::seed(const SeedOptions&) {
    const std::string dana = demoMemberId("dana-reyes");
    const std::string reyes = demoId("practice-relationship", "dana-reyes-reyes-family-dentistry");
    const std::int64_t now = clock_ ? clock_() : systemNow();
    auto exception = [&](const char* slug, Json fields) {
        Json e = {{"id", demoId("schedule-exception", slug)}, {"membership_id", reyes}};
        for (auto& [key, value] : fields.items()) e[key] = value;
        return Json{{"userId", dana}, {"membershipId", reyes}, {"exception", e}};
    };
    const std::string weekdays = demoId("schedule-pattern", "dana-reyes-reyes-family-weekdays");
    store_.exceptions.assign(
        {exception("dana-reyes-day-off", {{"pattern_id", weekdays},
                                          {"exception_date", dayOfThisMonth(now, 2, 2)},
                                          {"exception_type", "day_off"},
                                          {"reason", "Continuing education course"}}),
         exception("dana-reyes-added-saturday", {{"pattern_id", nullptr},
                                                 {"exception_date", dayOfThisMonth(now, 6, 3)},
                                                 {"exception_type", "added_day"},
                                                 {"start_time", "09:00"},
                                                 {"end_time", "13:00"},
                                                 {"reason", "Saturday emergency clinic"}}),
         exception("dana-reyes-short-wednesday", {{"pattern_id", weekdays},
                                                  {"exception_date", dayOfThisMonth(now, 3, 4)},
                                                  {"exception_type", "modified_hours"},
                                                  {"start_time", "08:00"},
                                                  {"end_time", "12:00"},
                                                  {"reason", "School event in the afternoon"}})});
}

void ScheduleExceptionsApi::addRoutes(Router& router) {
    const std::string base = "/api/users/:id/memberships/by-id/:mid/schedule-exceptions";
    router.addReading("GET", base, Access::member(), [this](ApiRequest& r) { return list(r); });
    router.add("POST", base, Access::memberInPath("id"), [this](ApiRequest& r) { return create(r); });
    router.add("PUT", base + "/:eid", Access::memberInPath("id"), [this](ApiRequest& r) { return update(r); });
    router.add("DELETE", base + "/:eid", Access::memberInPath("id"), [this](ApiRequest& r) { return remove(r); });
}

ApiReply ScheduleExceptionsApi::list(const ApiRequest& request) const {
    const ScheduleScope scope = scheduleReadScope(organizations_, members_, request);
    if (scope.kind == ScheduleScope::Kind::refused) return scope.refusal;
    Json data = Json::array();
    if (scope.kind == ScheduleScope::Kind::shown)
        for (const Json& entry : store_.exceptions)
            if (entry.value("membershipId", "") == scope.membership->id)
                data.push_back(shownException(entry, request.memberId));
    return jsonReply(Json{{"success", true}, {"data", data}});
}

std::optional<std::size_t> ScheduleExceptionsApi::find(const std::string& membership, const std::string& id) const {
    for (std::size_t i = 0; i < store_.exceptions.size(); ++i)
        if (store_.exceptions[i].value("membershipId", "") == membership &&
            store_.exceptions[i]["exception"].value("id", "") == id)
            return i;
    return std::nullopt;
}

std::optional<Json> ScheduleExceptionsApi::readException(const ApiRequest& request, const std::string& id,
                                                         const std::string& membership, ApiReply& error) const {
    auto body = readJsonObject(request, error);
    if (!body) return std::nullopt;
    BodyFields fields(*body);
    const auto pattern = fields.text("pattern_id", FieldKind::id);
    const std::string date = fields.requiredText("exception_date", FieldKind::id);
    const auto type = fields.text("exception_type", FieldKind::id);
    const auto location = fields.text("alternate_location_id", FieldKind::id);
    const auto start = fields.text("start_time", FieldKind::id);
    const auto end = fields.text("end_time", FieldKind::id);
    const auto reason = fields.text("reason", 2000);
    if (!fields.ok()) {
        error = fields.refusal();
        return std::nullopt;
    }
    // The date as written: a date, not an instant to convert.
    if (date.size() != 10 || !isCivilDateText(date)) {
        error = invalidField("exception_date", "exception_date must be a date (2024-05-07).");
        return std::nullopt;
    }
    if (type && std::find(kExceptionTypes.begin(), kExceptionTypes.end(), *type) == kExceptionTypes.end()) {
        error = invalidField("exception_type",
                             "exception_type must be day_off, modified_hours, location_change or added_day.");
        return std::nullopt;
    }
    for (const auto& [key, value] : {std::pair{"start_time", start}, std::pair{"end_time", end}})
        if (value && !isClockTimeText(*value)) {
            error = invalidField(key, std::string(key) + " must be a 24-hour time (09:30).");
            return std::nullopt;
        }
    if (pattern) {
        bool known = false;
        for (const Json& p : patterns_.patterns)
            known = known || (p.value("membershipId", "") == membership && p["pattern"].value("id", "") == *pattern);
        if (!known) {
            error = notFound("No such schedule pattern.");
            return std::nullopt;
        }
    }
    Json exception = {{"id", id}, {"membership_id", membership}};
    exception["pattern_id"] = pattern ? Json(*pattern) : Json(nullptr);
    exception["exception_date"] = date;
    exception["exception_type"] = type.value_or("day_off");
    exception["alternate_location_id"] = location ? Json(*location) : Json(nullptr);
    exception["start_time"] = start ? Json(*start) : Json(nullptr);
    exception["end_time"] = end ? Json(*end) : Json(nullptr);
    exception["reason"] = reason ? Json(*reason) : Json(nullptr);
    return exception;
}

ApiReply ScheduleExceptionsApi::create(const ApiRequest& request) {
    const ScheduleScope scope = scheduleWriteScope(organizations_, request);
    if (scope.kind == ScheduleScope::Kind::refused) return scope.refusal;
    const std::string id = "schedule-exception-" + std::to_string(store_.nextId.get());
    ApiReply error;
    auto exception = readException(request, id, scope.membership->id, error);
    if (!exception) return error;
    store_.nextId.edit()++;
    store_.exceptions.push_back(
        Json{{"userId", request.memberId}, {"membershipId", scope.membership->id}, {"exception", *exception}});
    return jsonReply(Json{{"success", true}, {"data", *exception}}, 201);
}

ApiReply ScheduleExceptionsApi::update(const ApiRequest& request) {
    const ScheduleScope scope = scheduleWriteScope(organizations_, request);
    if (scope.kind == ScheduleScope::Kind::refused) return scope.refusal;
    const auto place = find(scope.membership->id, request.param("eid"));
    if (!place) return notFound("No such schedule exception.");
    ApiReply error;
    auto exception = readException(request, request.param("eid"), scope.membership->id, error);
    if (!exception) return error;
    store_.exceptions.edit(*place)["exception"] = *exception;
    return jsonReply(Json{{"success", true}, {"data", *exception}});
}

ApiReply ScheduleExceptionsApi::remove(const ApiRequest& request) {
    const ScheduleScope scope = scheduleWriteScope(organizations_, request);
    if (scope.kind == ScheduleScope::Kind::refused) return scope.refusal;
    const auto place = find(scope.membership->id, request.param("eid"));
    if (!place) return notFound("No such schedule exception.");
    store_.exceptions.erase(*place);
    return jsonReply(Json{{"success", true}});
}

}  // namespace quorvane::devserver
