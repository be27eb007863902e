#include "app/providers/cbde/grading_queue_summary.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::FutureProvider<GradingQueueResult> gradingQueueSummaryProvider(
    "gradingQueueSummaryProvider", [](platform::Ref) { return platform::makeReadyFuture(GradingQueueResult{}); });

const platform::Provider<bool> isCbdeStudentProvider("isCbdeStudentProvider", [](platform::Ref) { return false; });

}  // namespace quorvane
