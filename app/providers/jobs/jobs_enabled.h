#pragma once
// The job board's switch: a build setting (QUORVANE_JOBS_ENABLED), empty
// meaning on.
#include <string>

#include "platform/state/provider_types.h"

namespace quorvane {

// Off only for "false", "0" or "off" (trimmed, any case).
bool jobsEnabledFrom(const std::string& setting);
extern const platform::Provider<bool> jobsEnabledProvider;

}  // namespace quorvane
