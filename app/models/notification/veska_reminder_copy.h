#pragma once
// The title and body of an assistant reminder, made from the reminder key a
// `veskaDigest` notification carries as its reference id.
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct VeskaReminderCopy {
    std::string title;
    std::string body;
    bool operator==(const VeskaReminderCopy&) const = default;
};

// The key's parts are colon-separated; dates show as the locale's month and
// day, with the year when it is not the year of `now`.
VeskaReminderCopy veskaReminderCopy(const std::string& referenceId);
VeskaReminderCopy veskaReminderCopy(const std::string& referenceId, const platform::DateTime& now);

}  // namespace quorvane
