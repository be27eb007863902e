#include "app/providers/jobs/jobs_enabled.h"

#include "platform/base/ascii.h"
#include "platform/state/providers.h"

#ifndef QUORVANE_JOBS_ENABLED
#define QUORVANE_JOBS_ENABLED ""
#endif

namespace quorvane {

bool resolveJobsEnabled(const std::string& setting) {
    const std::string v = platform::asciiLower(platform::asciiTrim(setting));
    return v.empty() || v == "true";
}

const platform::Provider<bool> jobsEnabledProvider("jobsEnabledProvider",
                                                   [](platform::Ref) { return resolveJobsEnabled(QUORVANE_JOBS_ENABLED); });

}  // namespace quorvane
