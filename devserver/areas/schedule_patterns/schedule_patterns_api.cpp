#include "devserver/areas/schedule_patterns/schedule_patterns_api.h"

#include <cctype>

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

bool scheduleDigitsAt(std::string_view text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

int scheduleNumberAt(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

const StoredOrganizationMembership* findScheduleMembership(const OrganizationStore& organizations, const std::string& id) {
    for (const auto& m : organizations.memberships)
        if (m.id == id) return &m;
    return nullptr;
}

}  // namespace

bool isCivilDateText(std::string_view text) {
    if (text.size() < 10 || !scheduleDigitsAt(text, 0, 4) || text[4] != '-' || !scheduleDigitsAt(text, 5, 2) || text[7] != '-' ||
        !scheduleDigitsAt(text, 8, 2))
        return false;
    if (text.size() > 10 && text[10] != 'T') return false;
    const int year = scheduleNumberAt(text, 0, 4);
    const int month = scheduleNumberAt(text, 5, 2);
    const int day = scheduleNumberAt(text, 8, 2);
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool isClockTimeText(std::string_view text) {
    return text.size() == 5 && scheduleDigitsAt(text, 0, 2) && text[2] == ':' && scheduleDigitsAt(text, 3, 2) &&
           scheduleNumberAt(text, 0, 2) < 24 && scheduleNumberAt(text, 3, 2) < 60;
}

bool showsScheduleTo(const StoredOrganizationMembership& membership, const std::string& viewer) {
    return membership.memberId == viewer ||
           (membership.displayOnProfile && membership.isCurrent && membership.status == "active");
}

ScheduleScope scheduleReadScope(const OrganizationStore& organizations, const MemberStore& members,
                                const ApiRequest& request) {
    const std::string member = request.param("id");
    ScheduleScope scope;
    if (!members.contains(member)) {
        scope.refusal = notFound("No such member.");
        return scope;
    }
    const StoredOrganizationMembership* m = findScheduleMembership(organizations, request.param("mid"));
    if (!m || !showsScheduleTo(*m, request.memberId)) {
        scope.refusal = notFound("No such membership.");
        return scope;
    }
    scope.membership = m;
    scope.kind = m->memberId == member ? ScheduleScope::Kind::shown : ScheduleScope::Kind::empty;
    return scope;
}

ScheduleScope scheduleWriteScope(const OrganizationStore& organizations, const ApiRequest& request) {
    ScheduleScope scope;
    const StoredOrganizationMembership* m = findScheduleMembership(organizations, request.param("mid"));
    if (!m) {
        scope.refusal = notFound("No such membership.");
    } else if (m->memberId != request.memberId) {
        scope.refusal = forbidden("Only the member of a membership changes its schedule.");
    } else {
        scope.kind = ScheduleScope::Kind::shown;
        scope.membership = m;
    }
    return scope;
}

Json shownPattern(const Json& pattern, const OrganizationStore& organizations, const PracticeStore& practices,
                  const OrganizationLocationStore& locations, const std::string& organizationId) {
    Json shown = pattern;
    shown["organization_id"] = organizationId;
    for (const auto& o : organizations.organizations)
        if (o.id == organizationId) shown["organization_name"] = o.name;
    // A practice is an organization of its own store.
    if (const StoredPractice* practice = practices.practice(organizationId)) shown["organization_name"] = practice->name;
    const std::string location = pattern.contains("location_id") && pattern["location_id"].is_string()
                                     ? pattern["location_id"].get<std::string>()
                                     : std::string();
    for (const Json& entry : locations.locations) {
        const Json& l = entry["location"];
        if (!location.empty() && l.value("id", "") == location) {
            shown["location_name"] = l.value("name", "");
            shown["location_type"] = l.value("location_type", "");
        }
    }
    return shown;
}

SchedulePatternsApi::SchedulePatternsApi(AreaContext& context)
    : store_(context.store.part<SchedulePatternStore>()),
      organizations_(context.store.part<OrganizationStore>()),
      practices_(context.store.part<PracticeStore>()),
      locations_(context.store.part<OrganizationLocationStore>()),
      members_(context.store.part<MemberStore>()) {}

void SchedulePatternsApi::seed(const SeedOptions&) {
    auto pattern = [&](const char* member, const std::string& membership, const char* slug, const char* name,
                       bool active, std::vector<int> days, const char* start, const char* end) {
        Json rows = Json::array();
        for (int d : days) rows.push_back({{"day_of_week", d}, {"start_time", start}, {"end_time", end}});
        return Json{{"userId", demoMemberId(member)},
                    {"membershipId", membership},
                    {"pattern",
                     {{"id", demoId("schedule-pattern", slug)},
                      {"membership_id", membership},
                      {"pattern_name", name},
                      {"pattern_type", "weekly"},
                      {"use_last_full_week", false},
                      {"is_active", active},
                      {"priority", 0},
                      {"days", rows}}}};
    };
    const std::string downtown = demoId("practice-relationship", "grace-liu-liu-dental-group-downtown");
    const std::string reyes = demoId("practice-relationship", "dana-reyes-reyes-family-dentistry");
    const std::string ypsilanti = demoId("practice-relationship", "dana-reyes-lakeside-dental-ypsilanti");
    Json own = pattern("dana-reyes", reyes, "dana-reyes-reyes-family-weekdays", "Practice days", true, {1, 2, 3, 4},
                       "08:00", "17:00");
    own["pattern"]["days"][0]["break_start"] = "12:00";
    own["pattern"]["days"][0]["break_end"] = "13:00";
    own["pattern"]["effective_from"] = "2021-03-01";
    own["pattern"]["notes"] = "Closed for lunch on Mondays";
    Json fridays = pattern("dana-reyes", ypsilanti, "dana-reyes-ypsilanti-fridays", "Ypsilanti Fridays", true, {5},
                           "09:00", "16:00");
    fridays["pattern"]["pattern_type"] = "monthly_weeks";
    fridays["pattern"]["week_of_month"] = Json::array({1, 3});
    fridays["pattern"]["use_last_full_week"] = true;
    fridays["pattern"]["location_id"] = organizationLocationId("lakeside-dental-ypsilanti-office");
    fridays["pattern"]["effective_from"] = "2022-06-01";
    fridays["pattern"]["priority"] = 1;
    // Paused until the summer rota starts again.
    Json summer = pattern("dana-reyes", ypsilanti, "dana-reyes-ypsilanti-summer-saturdays", "Summer Saturdays", false,
                          {6}, "09:00", "13:00");
    summer["pattern"]["location_id"] = organizationLocationId("lakeside-dental-ypsilanti-office");
    store_.patterns.assign(
        {pattern("grace-liu", downtown, "grace-liu-downtown-weekdays", "Clinic days", true, {1, 3, 5}, "08:00", "17:00"),
         pattern("grace-liu", downtown, "grace-liu-downtown-saturdays", "Saturday clinic", false, {6}, "09:00", "13:00"),
         own, fridays, summer});
}

void SchedulePatternsApi::addRoutes(Router& router) {
    router.addReading("GET", "/api/users/:id/memberships/by-id/:mid/schedule-patterns", Access::member(),
                      [this](ApiRequest& r) { return list(r); });
    router.add("POST", "/api/users/:id/memberships/by-id/:mid/schedule-patterns", Access::memberInPath("id"),
               [this](ApiRequest& r) { return create(r); });
    router.add("PUT", "/api/users/:id/memberships/by-id/:mid/schedule-patterns/:pid", Access::memberInPath("id"),
               [this](ApiRequest& r) { return update(r); });
}

ApiReply SchedulePatternsApi::list(const ApiRequest& request) const {
    const ScheduleScope scope = scheduleReadScope(organizations_, members_, request);
    if (scope.kind == ScheduleScope::Kind::refused) return scope.refusal;
    Json data = Json::array();
    if (scope.kind == ScheduleScope::Kind::shown)
        for (const Json& entry : store_.patterns)
            if (entry.value("membershipId", "") == scope.membership->id)
                data.push_back(shownPattern(entry["pattern"], organizations_, practices_, locations_,
                                            scope.membership->organizationId));
    return jsonReply(Json{{"success", true}, {"data", data}});
}

std::optional<Json> SchedulePatternsApi::readPattern(const ApiRequest& request, const std::string& id,
                                                     const std::string& membership, ApiReply& error) const {
    auto body = readJsonObject(request, error);
    if (!body) return std::nullopt;
    BodyFields fields(*body);
    const auto location = fields.text("location_id", FieldKind::id);
    const auto name = fields.text("pattern_name", FieldKind::title, 200);
    const auto type = fields.text("pattern_type", FieldKind::id);
    const auto lastFullWeek = fields.flag("use_last_full_week");
    const auto from = fields.text("effective_from", FieldKind::id);
    const auto until = fields.text("effective_until", FieldKind::id);
    const auto active = fields.flag("is_active");
    const auto priority = fields.whole("priority", -1000, 1000);
    const auto notes = fields.text("notes", 2000);
    auto days = fields.objects("days", 7 * 4);
    Json rows = Json::array();
    std::vector<std::pair<std::string, std::string>> badTimes;
    if (days)
        for (std::size_t i = 0; i < days->size(); ++i) {
            BodyFields& day = (*days)[i];
            const auto weekday = day.whole("day_of_week", 1, 7);
            Json row = Json::object();
            if (auto dayId = day.text("id", FieldKind::id)) row["id"] = *dayId;
            if (weekday) row["day_of_week"] = *weekday;
            for (const char* key : {"start_time", "end_time", "break_start", "break_end"}) {
                const auto time = day.text(key, FieldKind::id);
                const std::string path = "days[" + std::to_string(i) + "]." + key;
                if (time && !isClockTimeText(*time)) badTimes.emplace_back(path, path + " must be a 24-hour time (09:30).");
                if (time) row[key] = *time;
            }
            if (auto dayNotes = day.text("notes", 2000)) row["notes"] = *dayNotes;
            if (day.ok() && (!weekday || !row.contains("start_time") || !row.contains("end_time"))) {
                const std::string path = "days[" + std::to_string(i) + "]";
                badTimes.emplace_back(path, path + " needs day_of_week, start_time and end_time.");
            }
            rows.push_back(std::move(row));
        }
    if (!fields.ok()) {
        error = fields.refusal();
        return std::nullopt;
    }
    if (!badTimes.empty()) {
        error = invalidField(badTimes.front().first, badTimes.front().second);
        return std::nullopt;
    }
    for (const auto& [key, value] : {std::pair{"effective_from", from}, std::pair{"effective_until", until}})
        if (value && !isCivilDateText(*value)) {
            error = invalidField(key, std::string(key) + " must be a date (2024-05-07).");
            return std::nullopt;
        }
    if (type && *type != "weekly" && *type != "monthly_weeks" && *type != "custom") {
        error = invalidField("pattern_type", "pattern_type must be weekly, monthly_weeks or custom.");
        return std::nullopt;
    }
    Json weeks = nullptr;
    if (body->contains("week_of_month") && !(*body)["week_of_month"].is_null()) {
        const Json& given = (*body)["week_of_month"];
        bool valid = given.is_array() && given.size() <= 6;
        if (valid)
            for (const Json& w : given)
                valid = valid && w.is_number_integer() && w.get<int>() >= -1 && w.get<int>() <= 5 && w.get<int>() != 0;
        if (!valid) {
            error = invalidField("week_of_month", "week_of_month must be a list of week numbers (1 to 5, or -1).");
            return std::nullopt;
        }
        weeks = given;
    }
    Json pattern = {{"id", id}, {"membership_id", membership}};
    if (location) pattern["location_id"] = *location;
    if (name) pattern["pattern_name"] = *name;
    pattern["pattern_type"] = type.value_or("weekly");
    if (!weeks.is_null()) pattern["week_of_month"] = weeks;
    pattern["use_last_full_week"] = lastFullWeek.value_or(false);
    if (from) pattern["effective_from"] = *from;
    if (until) pattern["effective_until"] = *until;
    pattern["is_active"] = active.value_or(true);
    pattern["priority"] = priority.value_or(0);
    if (notes) pattern["notes"] = *notes;
    pattern["days"] = rows;
    return pattern;
}

ApiReply SchedulePatternsApi::create(const ApiRequest& request) {
    const ScheduleScope scope = scheduleWriteScope(organizations_, request);
    if (scope.kind == ScheduleScope::Kind::refused) return scope.refusal;
    const std::string id = "schedule-pattern-" + std::to_string(store_.nextId.get());
    ApiReply error;
    auto pattern = readPattern(request, id, scope.membership->id, error);
    if (!pattern) return error;
    store_.nextId.edit()++;
    store_.patterns.push_back(
        Json{{"userId", request.memberId}, {"membershipId", scope.membership->id}, {"pattern", *pattern}});
    return jsonReply(Json{{"success", true}, {"data", {{"id", id}}}}, 201);
}

ApiReply SchedulePatternsApi::update(const ApiRequest& request) {
    const ScheduleScope scope = scheduleWriteScope(organizations_, request);
    if (scope.kind == ScheduleScope::Kind::refused) return scope.refusal;
    const std::string id = request.param("pid");
    for (std::size_t i = 0; i < store_.patterns.size(); ++i) {
        if (store_.patterns[i].value("membershipId", "") != scope.membership->id ||
            store_.patterns[i]["pattern"].value("id", "") != id)
            continue;
        ApiReply error;
        auto pattern = readPattern(request, id, scope.membership->id, error);
        if (!pattern) return error;
        store_.patterns.edit(i)["pattern"] = *pattern;
        return jsonReply(Json{{"success", true}, {"data", {{"id", id}}}});
    }
    return notFound("No such schedule pattern.");
}

}  // namespace quorvane::devserver
