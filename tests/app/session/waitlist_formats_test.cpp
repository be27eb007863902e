// The waiting-list pages' own words: initials, the relative dates of the
// cards and the activity log, the details' date and time, the empty line,
// the role labels, the badge styles, the address rule and the information
// grids' items.
#include <gtest/gtest.h>

#include "app/views/admin/waitlist/waitlist_application_details_page.h"
#include "app/views/admin/waitlist/waitlist_audit_log.h"
#include "app/views/admin/waitlist/waitlist_management_page.h"
#include "app/views/admin/waitlist/waitlist_widgets.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

using platform::DateTime;

TEST(WaitlistFormats, Initials) {
    const std::pair<const char*, const char*> rows[] = {
        {"Ada Lee", "AL"}, {"ada lee smith", "AL"}, {"ada", "A"}, {"ada@clinic.test", "A"}, {"", "?"},
        {"   ", "?"},      {"  Ada Lee  ", "AL"},   {"Ada  Lee", "A"}, {"\u00e9mile zola", "\u00c9Z"}};
    for (const auto& [name, initials] : rows) EXPECT_EQ(waitlistInitials(name), initials) << name;
}

TEST(WaitlistFormats, TheCardsRelativeDate) {
    const DateTime now = DateTime::utc(2026, 3, 31, 12);
    const std::pair<int, const char*> rows[] = {{0, "Today"},         {1, "Yesterday"},     {2, "2 days ago"},
                                                {6, "6 days ago"},    {7, "1 week ago"},    {13, "1 week ago"},
                                                {14, "2 weeks ago"},  {29, "4 weeks ago"},  {30, "1 month ago"},
                                                {59, "1 month ago"},  {60, "2 months ago"}, {400, "13 months ago"}};
    for (const auto& [days, text] : rows) EXPECT_EQ(waitlistRelativeDate(now.addDays(-days), now), text) << days;
    EXPECT_EQ(waitlistRelativeDate(now.add(std::chrono::hours(-23)), now), "Today");
    EXPECT_EQ(waitlistRelativeDate(now.addDays(3), now), "Today");
}

TEST(WaitlistFormats, TheActivityLogsRelativeTime) {
    const DateTime now = DateTime::utc(2026, 3, 31, 12);
    using std::chrono::minutes;
    const std::pair<minutes, const char*> rows[] = {{minutes(0), "Just now"},      {minutes(1), "1m ago"},
                                                    {minutes(59), "59m ago"},      {minutes(60), "1h ago"},
                                                    {minutes(23 * 60), "23h ago"}, {minutes(24 * 60), "1d ago"},
                                                    {minutes(6 * 1440), "6d ago"}, {minutes(7 * 1440), "24/3/2026"}};
    for (const auto& [ago, text] : rows) EXPECT_EQ(waitlistAuditTime(now.add(-ago), now), text) << ago.count();
    EXPECT_EQ(waitlistAuditTime(now.add(-std::chrono::seconds(30)), now), "Just now");
    EXPECT_EQ(waitlistAuditTime(now.addDays(361), now), "Just now");
}

TEST(WaitlistFormats, TheDetailsDateAndTimeComeFromTheValuesOwnFields) {
    EXPECT_EQ(waitlistDateTime(DateTime::utc(2024, 3, 5, 9, 7)), "5/3/2024 at 9:07");
    EXPECT_EQ(waitlistDateTime(DateTime::utc(2024, 2, 1, 14, 5)), "1/2/2024 at 14:05");
    EXPECT_EQ(waitlistDateTime(DateTime::utc(2024, 12, 31, 0, 0)), "31/12/2024 at 0:00");
    EXPECT_EQ(waitlistDateTime(DateTime::local(2024, 7, 9, 23, 59)), "9/7/2024 at 23:59");
}

TEST(WaitlistFormats, TheEmptyLineNamesTheStatus) {
    EXPECT_EQ(waitlistEmptyLine(std::nullopt), "No waitlist applications.");
    EXPECT_EQ(waitlistEmptyLine(std::string("rejected")), "No waitlist applications with status \"REJECTED\".");
}

TEST(WaitlistFormats, RoleLabelsAndTheAddressRule) {
    EXPECT_EQ(waitlistRoleLabel("practiceOwner"), "Practice Owner");
    EXPECT_EQ(waitlistRoleLabel("programDirector"), "Program Director");
    EXPECT_EQ(waitlistRoleLabel("facultyMember"), "Faculty Member");
    EXPECT_EQ(waitlistRoleLabel("hygienist"), "hygienist");
    for (const char* a : {"approve", "reject", "delete", "APPROVE", "Reject"}) EXPECT_TRUE(waitlistSecuritySensitiveAction(a)) << a;
    for (const char* a : {"view", "update", "create", "resend", ""}) EXPECT_FALSE(waitlistSecuritySensitiveAction(a)) << a;
    EXPECT_STREQ(waitlistActionLook("APPROVE").tone, "approve");
    EXPECT_STREQ(waitlistActionLook("delete").icon, "delete");
    EXPECT_STREQ(waitlistActionLook("resend").tone, "neutral");
}

TEST(WaitlistFormats, TheBadgeStyleIsChosenWithoutCaseAndShowsTheStatusInCapitals) {
    viewtest::startGtk();
    struct Row {
        const char* status;
        const char* tone;
        const char* icon;
        const char* text;
    };
    const Row rows[] = {{"pending", "pending", "pending_actions", "PENDING"},
                        {"Approved", "approved", "check_circle", "APPROVED"},
                        {"rejected", "rejected", "cancel", "REJECTED"},
                        {"expired", "neutral", "timer_off", "EXPIRED"},
                        {"withdrawn", "neutral", "person_off", "WITHDRAWN"},
                        {"on_hold", "neutral", "help", "ON_HOLD"}};
    for (const Row& r : rows) {
        WaitlistStatusBadge badge(r.status);
        EXPECT_EQ(badge.tone(), r.tone) << r.status;
        EXPECT_EQ(badge.icon(), r.icon) << r.status;
        EXPECT_EQ(badge.text(), r.text) << r.status;
    }
}

WaitlistApplication withAnswers(nlohmann::ordered_json data) {
    WaitlistApplication a;
    a.id = "x";
    a.email = "x@clinic.test";
    a.status = "Approved";
    a.applicationData = std::move(data);
    return a;
}

std::vector<std::string> labelsOf(const std::vector<WaitlistInfoItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.label);
    return out;
}

TEST(WaitlistFormats, TheGridsHoldWhatTheAnswersHold) {
    auto a = withAnswers({{"firstName", "Ada"}, {"lastName", "Lee"}, {"profileType", "dentist"}, {"phone", nullptr}});
    EXPECT_EQ(labelsOf(waitlistPersonalItems(a)),
              (std::vector<std::string>{"First Name", "Last Name", "Email", "Profile Type"}));
    EXPECT_EQ(labelsOf(waitlistPersonalItems(withAnswers(nlohmann::ordered_json::object()))),
              (std::vector<std::string>{"Email"}));
    auto p = withAnswers({{"yearsInPractice", 12}, {"graduationYear", 2015}, {"npiNumber", "1234567893"},
                          {"position", "Dentist"}});
    const auto items = waitlistProfessionalItems(p);
    ASSERT_EQ(labelsOf(items), (std::vector<std::string>{"Position", "NPI Number", "Years in Practice", "Graduation Year"}));
    EXPECT_EQ(items[1].copyable, true);
    EXPECT_EQ(items[2].value, "12");
    EXPECT_EQ(items[3].value, "2015");
    // The roles: only the true flags, in the fixed order; none without any.
    auto roles = withAnswers({{"professionalRoles", {{"facultyMember", true}, {"associate", true}, {"researcher", false}}}});
    EXPECT_EQ(waitlistRoleLabels(roles), (std::vector<std::string>{"Associate", "Faculty Member"}));
    EXPECT_TRUE(waitlistRoleLabels(withAnswers({{"professionalRoles", {{"associate", false}}}})).empty());
    EXPECT_TRUE(waitlistRoleLabels(withAnswers(nlohmann::ordered_json::object())).empty());
}

}  // namespace
}  // namespace quorvane
