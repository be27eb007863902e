#pragma once
// The schedules area: what the client computes a member's day-by-day
// schedule from, over a range of dates: the patterns of every membership
// in force for some day of the range and the exceptions dated within it.
// Another member gets only the memberships shown on the profile, current
// and active, and no exception's reason. Nothing of its own is seeded.
#include <nlohmann/json.hpp>

#include "devserver/areas/schedule_exceptions/schedule_exceptions_api.h"

namespace quorvane::devserver {

class SchedulesApi : public Area {
public:
    explicit SchedulesApi(AreaContext& context);
    std::string name() const override { return "schedules"; }
    void addRoutes(Router& router) override;

private:
    ApiReply schedule(const ApiRequest& request) const;

    const SchedulePatternStore& patterns_;
    const ScheduleExceptionStore& exceptions_;
    const OrganizationStore& organizations_;
    const PracticeStore& practices_;
    const OrganizationLocationStore& locations_;
    const MemberStore& members_;
};

}  // namespace quorvane::devserver
