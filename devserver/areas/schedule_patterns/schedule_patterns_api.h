#pragma once
// The schedule patterns area: the recurring weekly patterns a member keeps
// for one membership (the weekdays, 1 for Monday to 7, hours and weeks of
// the month worked there). Any member reads them, as profiles show them,
// for a membership shown on the profile, current and active; only the
// member writes them, and only for one of their own memberships. Seed:
// Grace Liu's ownership of Liu Dental Group Downtown has a Monday,
// Wednesday and Friday pattern in force and a Saturday one she has paused;
// Dana Reyes works Monday to Thursday at her own practice and on the
// Fridays of weeks 1 and 3 and of the last full week at Lakeside Dental
// Ypsilanti. Ids come from names (demoId("schedule-pattern",
// "grace-liu-downtown-weekdays")).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "devserver/areas/organization_locations/organization_locations_api.h"
#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct SchedulePatternStore {
    // {"userId", "membershipId", "pattern": the snake_case pattern}
    RecordedList<nlohmann::ordered_json> patterns;
    RecordedValue<std::int64_t> nextId{1};
    void recordChangesIn(UndoLog& undo) {
        patterns.recordChangesIn(undo);
        nextId.recordChangesIn(undo);
    }
};

// "2024-05-07", or the date part of a date-time written so.
bool isCivilDateText(std::string_view text);
// 24-hour "09:30".
bool isClockTimeText(std::string_view text);

// Whose schedule a request under /api/users/:id/memberships/by-id/:mid
// reads or writes, as its caller may.
struct ScheduleScope {
    enum class Kind { shown, empty, refused };
    Kind kind = Kind::refused;
    const StoredOrganizationMembership* membership = nullptr;
    ApiReply refusal{};
};
// A reader sees a membership shown on its member's profile, current and
// active (its member sees all of theirs); a membership of another member
// under :id reads as empty. Unknown members and memberships are 404.
ScheduleScope scheduleReadScope(const OrganizationStore& organizations, const MemberStore& members,
                                const ApiRequest& request);
// Only the member :id (the route's policy) and only one of their own
// memberships: another member's is 403, an unknown one 404.
ScheduleScope scheduleWriteScope(const OrganizationStore& organizations, const ApiRequest& request);
// Whether `viewer` sees the schedule of `membership` on its member's profile.
bool showsScheduleTo(const StoredOrganizationMembership& membership, const std::string& viewer);

class SchedulePatternsApi : public Area {
public:
    explicit SchedulePatternsApi(AreaContext& context);
    std::string name() const override { return "schedule_patterns"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply update(const ApiRequest& request);
    // The pattern of the body, or nullopt with the 400 in `error`.
    std::optional<nlohmann::ordered_json> readPattern(const ApiRequest& request, const std::string& id,
                                                      const std::string& membership, ApiReply& error) const;

    SchedulePatternStore& store_;
    const OrganizationStore& organizations_;
    const PracticeStore& practices_;
    const OrganizationLocationStore& locations_;
    const MemberStore& members_;
};

// The pattern as readers get it: with the names of its organization and
// location, which the server keeps and never takes from a write.
nlohmann::ordered_json shownPattern(const nlohmann::ordered_json& pattern, const OrganizationStore& organizations,
                                    const PracticeStore& practices, const OrganizationLocationStore& locations,
                                    const std::string& organizationId);

}  // namespace quorvane::devserver
