#pragma once
// The one writer of schedule patterns: creates and updates a membership's
// patterns and then reloads that membership's list. Its state never changes,
// so nobody watching it sees loading or errors; each write answers for itself.
#include <string>
#include <variant>

#include "app/models/schedule/schedule_pattern.h"
#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class SchedulePatternNotifier : public platform::AsyncNotifier<std::monostate> {
public:
    platform::Future<std::monostate> build() override;

    // The new pattern's id. Fails with "Failed to create schedule pattern"
    // for a delivered answer that is no 2xx with "success" true and a text
    // "data"."id"; the client's own failures pass through.
    platform::Future<std::string> createPattern(std::string userId, std::string membershipId,
                                                SchedulePatternModel pattern);
    // Fails with "Failed to update schedule pattern" unless the answer is a
    // 200 with "success" true.
    platform::Future<void> updatePattern(std::string userId, std::string membershipId, SchedulePatternModel pattern);
};

extern const platform::AsyncNotifierProvider<SchedulePatternNotifier> schedulePatternProvider;

}  // namespace quorvane
