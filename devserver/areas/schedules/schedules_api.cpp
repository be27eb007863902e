#include "devserver/areas/schedules/schedules_api.h"

#include "devserver/server/access.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

// The date part of a pattern's bound, "" when it has none.
std::string boundDate(const Json& pattern, const char* key) {
    return pattern.contains(key) && pattern[key].is_string() ? pattern[key].get<std::string>().substr(0, 10)
                                                             : std::string();
}

}  // namespace

SchedulesApi::SchedulesApi(AreaContext& context)
    : patterns_(context.store.part<SchedulePatternStore>()),
      exceptions_(context.store.part<ScheduleExceptionStore>()),
      organizations_(context.store.part<OrganizationStore>()),
      practices_(context.store.part<PracticeStore>()),
      locations_(context.store.part<OrganizationLocationStore>()),
      members_(context.store.part<MemberStore>()) {}

void SchedulesApi::addRoutes(Router& router) {
    router.addReading("GET", "/api/users/:id/schedule", Access::member(),
                      [this](ApiRequest& r) { return schedule(r); });
}

ApiReply SchedulesApi::schedule(const ApiRequest& request) const {
    const std::string member = request.param("id");
    if (!members_.contains(member)) return notFound("No such member.");
    std::string range[2];
    const char* keys[2] = {"start_date", "end_date"};
    for (int i = 0; i < 2; ++i) {
        const auto value = request.queryValue(keys[i]);
        if (!value || value->size() != 10 || !isCivilDateText(*value))
            return invalidField(keys[i], std::string(keys[i]) + " must be a date (2024-05-01).");
        range[i] = *value;
    }
    // Dates written so compare as text.
    if (range[1] < range[0]) return invalidField("end_date", "end_date must not come before start_date.");
    Json patterns = Json::array();
    Json exceptions = Json::array();
    for (const auto& m : organizations_.memberships) {
        if (m.memberId != member || !showsScheduleTo(m, request.memberId)) continue;
        for (const Json& entry : patterns_.patterns) {
            if (entry.value("membershipId", "") != m.id) continue;
            const std::string from = boundDate(entry["pattern"], "effective_from");
            const std::string until = boundDate(entry["pattern"], "effective_until");
            if ((!from.empty() && from > range[1]) || (!until.empty() && until < range[0])) continue;
            patterns.push_back(shownPattern(entry["pattern"], organizations_, practices_, locations_, m.organizationId));
        }
        for (const Json& entry : exceptions_.exceptions) {
            if (entry.value("membershipId", "") != m.id) continue;
            const std::string date = entry["exception"].value("exception_date", "");
            if (date >= range[0] && date <= range[1]) exceptions.push_back(shownException(entry, request.memberId));
        }
    }
    return jsonReply(Json{{"success", true}, {"data", {{"patterns", patterns}, {"exceptions", exceptions}}}});
}

}  // namespace quorvane::devserver
