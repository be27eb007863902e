#pragma once
// The schedule patterns area: the recurring weekly patterns a member keeps
// for one membership (the weekdays and hours worked there). Any member
// reads them, as profiles show them, except for a membership its member
// hides from the profile; nothing is written here. Seed: Grace Liu's
// ownership of Liu Dental Group Downtown has a Monday, Wednesday and
// Friday pattern in force and a Saturday one she has paused. Ids come
// from names (demoId("schedule-pattern", "grace-liu-downtown-weekdays")).
#include <nlohmann/json.hpp>

#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct SchedulePatternStore {
    // {"userId", "membershipId", "pattern": camelCase pattern}
    RecordedList<nlohmann::ordered_json> patterns;
    void recordChangesIn(UndoLog& undo) { patterns.recordChangesIn(undo); }
};

class SchedulePatternsApi : public Area {
public:
    explicit SchedulePatternsApi(AreaContext& context);
    std::string name() const override { return "schedule_patterns"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;

    SchedulePatternStore& store_;
    const OrganizationStore& organizations_;
    const MemberStore& members_;
};

}  // namespace quorvane::devserver
