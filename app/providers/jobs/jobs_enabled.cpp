#include "app/providers/jobs/jobs_enabled.h"

#include <algorithm>
#include <cctype>

#include "platform/base/ascii.h"
#include "platform/state/providers.h"

#ifndef QUORVANE_JOBS_ENABLED
#define QUORVANE_JOBS_ENABLED ""
#endif

namespace quorvane {

bool jobsEnabledFrom(const std::string& setting) {
    std::string v;
    for (char c : setting)
        if (!std::isspace(static_cast<unsigned char>(c))) v += platform::asciiLower(c);
    return !(v == "false" || v == "0" || v == "off");
}

const platform::Provider<bool> jobsEnabledProvider("jobsEnabledProvider",
                                                   [](platform::Ref) { return jobsEnabledFrom(QUORVANE_JOBS_ENABLED); });

}  // namespace quorvane
