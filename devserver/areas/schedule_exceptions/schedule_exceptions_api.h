#pragma once
// The schedule exceptions area: the dated changes a member makes to the
// schedule of one of their memberships (a day off, other hours, another
// location, an added working day). Readers see them as they see the
// membership's patterns, without the reason, which is the member's own.
// Seed: in the current month Dana Reyes takes a Tuesday off at her own
// practice (with its reason), works a Saturday there besides and keeps
// shorter hours on a Wednesday; ids come from names
// (demoId("schedule-exception", "dana-reyes-day-off")).
#include <nlohmann/json.hpp>

#include "devserver/areas/schedule_patterns/schedule_patterns_api.h"

namespace quorvane::devserver {

struct ScheduleExceptionStore {
    // {"userId", "membershipId", "exception": the snake_case exception}
    RecordedList<nlohmann::ordered_json> exceptions;
    RecordedValue<std::int64_t> nextId{1};
    void recordChangesIn(UndoLog& undo) {
        exceptions.recordChangesIn(undo);
        nextId.recordChangesIn(undo);
    }
};

// The exception as `viewer` gets it: the reason only for its member.
nlohmann::ordered_json shownException(const nlohmann::ordered_json& entry, const std::string& viewer);

class ScheduleExceptionsApi : public Area {
public:
    explicit ScheduleExceptionsApi(AreaContext& context);
    std::string name() const override { return "schedule_exceptions"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply update(const ApiRequest& request);
    ApiReply remove(const ApiRequest& request);
    std::optional<std::size_t> find(const std::string& membership, const std::string& id) const;
    std::optional<nlohmann::ordered_json> readException(const ApiRequest& request, const std::string& id,
                                                        const std::string& membership, ApiReply& error) const;

    Clock clock_;
    ScheduleExceptionStore& store_;
    const SchedulePatternStore& patterns_;
    const OrganizationStore& organizations_;
    const MemberStore& members_;
};

}  // namespace quorvane::devserver
