#pragma once
// Performance telemetry of case creation: counts and durations only, never
// text the member typed nor any id.
#include <cstdint>

namespace quorvane {

// The "case_create.upload" transaction of a case whose photos settled for
// the first time. Never fails.
void reportCaseUploadSettled(std::int64_t durationMs, int failed, int photos);

}  // namespace quorvane
