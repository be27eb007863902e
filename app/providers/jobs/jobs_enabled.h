#pragma once
// The job board's switch: a build setting (QUORVANE_JOBS_ENABLED), empty
// meaning on.
#include <string>

#include "platform/state/provider_types.h"

namespace quorvane {

// On only for empty or "true" (trimmed, any case): "1", "yes" and "no" are
// off, so a mistyped setting never opens the board.
bool resolveJobsEnabled(const std::string& setting);
extern const platform::Provider<bool> jobsEnabledProvider;

}  // namespace quorvane
