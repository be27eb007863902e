#include "devserver/areas/schedule_patterns/schedule_patterns_api.h"

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

SchedulePatternsApi::SchedulePatternsApi(AreaContext& context)
    : store_(context.store.part<SchedulePatternStore>()),
      organizations_(context.store.part<OrganizationStore>()),
      members_(context.store.part<MemberStore>()) {}

void SchedulePatternsApi::seed(const SeedOptions&) {
    const std::string grace = demoMemberId("grace-liu");
    const std::string downtown = demoId("practice-relationship", "grace-liu-liu-dental-group-downtown");
    auto pattern = [&](const char* slug, const char* name, bool active, std::vector<int> days, const char* start,
                       const char* end) {
        Json rows = Json::array();
        for (int d : days) rows.push_back({{"day_of_week", d}, {"start_time", start}, {"end_time", end}});
        return Json{{"userId", grace},
                    {"membershipId", downtown},
                    {"pattern",
                     {{"id", demoId("schedule-pattern", slug)},
                      {"membership_id", downtown},
                      {"pattern_name", name},
                      {"pattern_type", "weekly"},
                      {"is_active", active},
                      {"priority", 0},
                      {"days", rows}}}};
    };
    store_.patterns.assign({pattern("grace-liu-downtown-weekdays", "Clinic days", true, {1, 3, 5}, "08:00", "17:00"),
                            pattern("grace-liu-downtown-saturdays", "Saturday clinic", false, {6}, "09:00", "13:00")});
}

void SchedulePatternsApi::addRoutes(Router& router) {
    router.addReading("GET", "/api/users/:id/memberships/by-id/:mid/schedule-patterns", Access::member(),
                      [this](ApiRequest& r) { return list(r); });
}

ApiReply SchedulePatternsApi::list(const ApiRequest& request) const {
    const std::string member = request.param("id");
    const std::string membership = request.param("mid");
    if (!members_.contains(member)) return notFound("No such member.");
    if (request.memberId != member)
        for (const auto& m : organizations_.memberships)
            if (m.id == membership && (m.memberId != member || !m.displayOnProfile)) return notFound("No such membership.");
    Json data = Json::array();
    for (const Json& entry : store_.patterns)
        if (entry.value("userId", "") == member && entry.value("membershipId", "") == membership)
            data.push_back(entry["pattern"]);
    return jsonReply(Json{{"success", true}, {"data", data}});
}

}  // namespace quorvane::devserver
