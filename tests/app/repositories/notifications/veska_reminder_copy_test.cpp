// The assistant's reminder texts, by reminder key, with the zone and the
// locale pinned so dates read the same everywhere.
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "app/models/notification/veska_reminder_copy.h"

namespace quorvane {
namespace {

// Before the first date is formatted: the default locale is read once, from
// LANG when neither LC_ALL nor LC_MESSAGES is set.
const bool kZoneAndLocalePinned = [] {
    setenv("TZ", "America/New_York", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    tzset();
    return true;
}();

TEST(VeskaReminderCopy, EveryKeyGivesItsTitleAndBody) {
    ASSERT_TRUE(kZoneAndLocalePinned);
    const platform::DateTime now = platform::DateTime::local(2026, 2, 1, 9);
    const std::string see = "Tap to see what you need in Credentials & CE.";
    const std::string practice = "Tap to review your practice's compliance dates.";
    struct Case {
        std::string key;
        std::string title;
        std::string body;
    };
    const Case cases[] = {
        {"renewal_due:2026-03-05", "License renewal due Mar 5", see},
        {"renewal_due:2027-03-05", "License renewal due Mar 5, 2027", see},
        {"renewal_due", "Your license renewal is coming up", see},
        {"renewal_due:soon", "Your license renewal is coming up", see},
        {"license_void:2026-04-30", "Your license lapses on Apr 30 without renewal",
         "Renew now to keep practicing. Tap to see what you need in Credentials & CE."},
        {"license_void:", "Your license lapses soon without renewal",
         "Renew now to keep practicing. Tap to see what you need in Credentials & CE."},
        {"ce_year_end:2026-12-31", "CE hours due by Dec 31", "You're still short on CE hours. Tap to see what's left."},
        {"ce_year_end", "CE hours are due soon", "You're still short on CE hours. Tap to see what's left."},
        {"csrs_registered:2025-11-01", "Controlled substance registration due Nov 1, 2025", see},
        {"csrs_registered:x", "Controlled substance registration is due soon", see},
        {"practice_item:x:2026-01-10:overdue", "A practice compliance date is overdue", practice},
        {"practice_item:x:garbage:overdue", "A practice compliance date is overdue", practice},
        {"practice_item:x:2026-01-10", "A practice compliance date is due Jan 10", practice},
        {"practice_item:x:2026-01-10:soon", "A practice compliance date is due Jan 10", practice},
        {"practice_item:2026-01-10", "A practice compliance date is coming up", practice},
        {"cred42:expired", "One of your credentials has expired", "Renew it or upload the new one in Credentials & CE."},
        {"cred42:m30", "A credential expires within 30 days", see},
        {"cred42:m", "Reminder from your assistant", see},
        {"cred42:m3x", "Reminder from your assistant", see},
        {"cred42:m30:x", "Reminder from your assistant", see},
        {"cred42:expired:x", "Reminder from your assistant", see},
        {"cred42:n30", "Reminder from your assistant", see},
        {"cred42", "Reminder from your assistant", see},
        {"", "Reminder from your assistant", see},
    };
    for (const Case& c : cases) {
        const VeskaReminderCopy copy = veskaReminderCopy(c.key, now);
        EXPECT_EQ(copy.title, c.title) << c.key;
        EXPECT_EQ(copy.body, c.body) << c.key;
    }
}

}  // namespace
}  // namespace quorvane
