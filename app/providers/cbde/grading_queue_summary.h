#pragma once
// What the navigation reads of education: the member's grading queue
// summary and whether the member is a student of the programme. Both say
// "no" until the education area overrides them.
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

struct GradingQueueResult {
    bool available = false;
    int pendingCount = 0;
    bool operator==(const GradingQueueResult&) const = default;
};

extern const platform::FutureProvider<GradingQueueResult> gradingQueueSummaryProvider;
extern const platform::Provider<bool> isCbdeStudentProvider;

}  // namespace quorvane
