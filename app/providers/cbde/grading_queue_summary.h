#pragma once
// What the navigation reads of education: the member's grading queue
// summary and whether the member is a student of the programme. Both say
// "no" until the education wiring overrides them.
#include "app/models/cbde/cbde_records.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::FutureProvider<GradingQueueResult> gradingQueueSummaryProvider;
extern const platform::Provider<bool> isCbdeStudentProvider;

}  // namespace quorvane
