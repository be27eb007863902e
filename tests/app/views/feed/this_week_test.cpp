// The weekly card's and the for-you strip's rules as tables: the order of
// the rows, their texts in both numbers, the renewal's texts, badge and
// panel lines, the for-you choice, the add-CE rule and the switches.
#include "app/views/feed/home/this_week.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/grpc_remote_flags.h"
#include "app/views/feed/home/for_you.h"
#include "app/views/feed/home/this_week_views.h"
#include "app/views/feed/providers/feed_thumb_tiers.h"

namespace quorvane {
namespace {

using json = nlohmann::ordered_json;

std::vector<std::string> idsOf(const std::vector<ThisWeekRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

TEST(OrderThisWeekRowsTest, GoalsFirstThenTheStandingOrderAtMostFour) {
    const std::vector<ThisWeekRow> mixed = {{"credentials", 2}, {"messages", 5}, {"cases", 3}, {"jobs", 1}, {"ce", 1}};
    struct Case {
        std::vector<std::string> goals;
        std::vector<ThisWeekRow> rows;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {{}, mixed, {"credentials", "messages", "cases", "jobs"}},
        {{"mentorship", "ce_license"}, mixed, {"mentorship", "ce", "credentials", "messages"}},
        {{"jobs", "referrals"}, mixed, {"jobs", "cases", "credentials", "messages"}},
        {{"my_certificates"}, mixed, {"ce", "credentials", "messages", "cases"}},
        // Unknown goals and the goals that bring no row change nothing.
        {{"practice_website", "not_a_goal"}, mixed, {"credentials", "messages", "cases", "jobs"}},
        // Counts of 0 are no rows; only zeros give nothing even with mentorship.
        {{"mentorship"}, {{"ce", 0}, {"cases", 0}}, {}},
        // The server's own mentorship row never counts.
        {{}, {{"mentorship", 3}, {"ce", 1}}, {"ce"}},
        // Unknown ids from the server are never shown.
        {{}, {{"posts", 4}, {"likes", 2}, {"cases", 1}}, {"cases"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(orderThisWeekRows(c.goals, c.rows)), c.ids);
}

TEST(ThisWeekRowTextTest, SingularOnlyForOne) {
    struct Case {
        ThisWeekRow row;
        std::string text;
    };
    const Case cases[] = {
        {{"ce", 3}, "Your CE and license renewal"},
        {{"credentials", 1}, "1 credential expires within 60 days"},
        {{"credentials", 2}, "2 credentials expire within 60 days"},
        {{"cases", 1}, "1 new case from people you follow and your spaces"},
        {{"cases", 2}, "2 new cases from people you follow and your spaces"},
        {{"jobs", 1}, "1 new job near you"},
        {{"jobs", 0}, "0 new jobs near you"},
        {{"messages", 1}, "1 unread message"},
        {{"messages", 12}, "12 unread messages"},
        {{"mentorship", 0}, "Find a mentor"},
        {{"posts", 4}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(thisWeekRowText(c.row), c.text) << c.row.id << c.row.count;
    EXPECT_EQ(thisWeekRowKey("ce"), "home.thisWeek.ce");
}

TEST(ThisWeekTileTextTest, TitlesAndSubtitlesOfEachRow) {
    EXPECT_EQ(thisWeekTileText({"cases", 1}, std::nullopt).title, "1 new case");
    EXPECT_EQ(thisWeekTileText({"cases", 3}, std::nullopt).title, "3 new cases");
    EXPECT_EQ(thisWeekTileText({"jobs", 2}, std::nullopt).subtitle, "Near you");
    EXPECT_EQ(thisWeekTileText({"credentials", 2}, std::nullopt).title, "2 expiring");
    EXPECT_EQ(thisWeekTileText({"messages", 5}, std::nullopt).label, "5 unread messages");
    const auto mentor = thisWeekTileText({"mentorship", 0}, std::nullopt);
    EXPECT_EQ(mentor.label, "Find a mentor. From your network");
    const auto ce = thisWeekTileText({"ce", 1}, std::nullopt);
    EXPECT_EQ(ce.title, "NC renewal");
    EXPECT_EQ(ce.subtitle, "CE and license");
    EXPECT_EQ(ce.label, "Your CE and license renewal");
}

CredentialReadiness readinessWith(std::vector<ReadinessDeadline> deadlines, std::optional<double> remaining,
                                  int required = 0, int satisfied = 0) {
    CredentialReadiness r;
    r.deadlines = std::move(deadlines);
    r.ce.remainingHours = remaining;
    r.required = required;
    r.satisfied = satisfied;
    return r;
}

ReadinessDeadline renewal(std::optional<int> days, std::optional<std::string> date = std::nullopt) {
    return {"renewal_due", "License renewal", std::move(date), days};
}

TEST(ThisWeekCeTextTest, DaysAndHoursToGo) {
    struct Case {
        std::optional<CredentialReadiness> readiness;
        std::string text;
        std::optional<std::string> badge;
    };
    const Case cases[] = {
        {std::nullopt, "Your CE and license renewal", std::nullopt},
        {readinessWith({}, std::nullopt), "Your CE and license renewal", std::nullopt},
        {readinessWith({renewal(0)}, 3), "NC renewal in 0 days, 3 h to go", "0 DAYS"},
        {readinessWith({renewal(1)}, 2.5), "NC renewal in 1 day, 2.5 h to go", "1 DAY"},
        {readinessWith({renewal(2)}, 0), "NC renewal in 2 days", "2 DAYS"},
        {readinessWith({renewal(30)}, 3), "NC renewal in 30 days", "30 DAYS"},
        // Past deadlines: only the hours.
        {readinessWith({renewal(-3)}, 4), "4 h to go", std::nullopt},
        {readinessWith({renewal(std::nullopt)}, 1.25), "1.3 h to go", std::nullopt},
        // Other deadlines do not count.
        {readinessWith({{"audit", "Audit", std::nullopt, 1}}, std::nullopt), "Your CE and license renewal", std::nullopt},
        // Two renewals: the tile's badge and the spoken text both take the first.
        {readinessWith({renewal(5), renewal(40)}, std::nullopt), "NC renewal in 5 days", "5 DAYS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thisWeekCeText(c.readiness), c.text);
        EXPECT_EQ(thisWeekRenewalBadge(c.readiness), c.badge) << c.text;
    }
}

TEST(ThisWeekRenewalTest, RingValueLabelAndDate) {
    EXPECT_EQ(thisWeekRenewalProgress(std::nullopt), 0);
    EXPECT_EQ(thisWeekRenewalProgress(readinessWith({}, std::nullopt, 0, 3)), 0);
    EXPECT_DOUBLE_EQ(thisWeekRenewalProgress(readinessWith({}, std::nullopt, 4, 1)), 0.25);
    EXPECT_DOUBLE_EQ(thisWeekRenewalProgress(readinessWith({}, std::nullopt, 2, 5)), 1.0);
    EXPECT_EQ(thisWeekRenewalLabel(readinessWith({renewal(3)}, std::nullopt, 6, 2)),
              "NC renewal in 3 days. 2 of 6 renewal items done");
    EXPECT_EQ(thisWeekRenewalLabel(std::nullopt), "Your CE and license renewal");

    // The first renewal that has a date; an unreadable one gives none.
    auto dated = readinessWith({renewal(3), renewal(9, "2027-03-31"), renewal(1, "2027-01-01")}, std::nullopt);
    EXPECT_EQ(thisWeekRenewalDate(dated), platform::CivilDate(2027, 3, 31));
    EXPECT_FALSE(thisWeekRenewalDate(readinessWith({renewal(3, "next spring")}, std::nullopt)));
    EXPECT_FALSE(thisWeekRenewalDate(std::nullopt));
}

TEST(ThisWeekHoursTest, WholeHoursWithoutDecimalsElseOne) {
    EXPECT_EQ(thisWeekHours(3), "3");
    EXPECT_EQ(thisWeekHours(2.5), "2.5");
    EXPECT_EQ(thisWeekHours(12.25), "12.3");
    EXPECT_EQ(thisWeekHours(0), "0");
}

TEST(ThisWeekPanelTest, GapLinesAndTheButton) {
    CredentialReadiness r = readinessWith({renewal(10, "2027-02-14")}, std::nullopt, 6, 2);
    r.ce.countedHours = 12.5;
    r.ce.requiredHours = 15;
    for (const char* g : {"A", "B", "C", "D", "E"}) r.gaps.push_back(ReadinessItem{.label = g});
    ThisWeekPanelLines five = thisWeekPanelLines(r);
    EXPECT_EQ(five.gaps, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(five.button, "See all 5");
    EXPECT_EQ(five.done, "2 of 6 done");
    EXPECT_EQ(five.hours, "12.5 / 15 CE hours");
    ASSERT_TRUE(five.renews);
    EXPECT_EQ(five.renews->rfind("NC license renews ", 0), 0u);
    r.gaps.resize(3);
    EXPECT_EQ(thisWeekPanelLines(r).button, "Open CE");
    r.gaps.clear();
    r.required = 0;
    ThisWeekPanelLines none = thisWeekPanelLines(r);
    EXPECT_TRUE(none.gaps.empty());
    EXPECT_FALSE(none.progress);
    EXPECT_FALSE(none.done);
    EXPECT_EQ(none.button, "Open CE");
}

TEST(ThisWeekSwitchTest, OnlyOnInAnyCaseBetweenBlanks) {
    const std::pair<json, bool> cases[] = {{"on", true},  {" On ", true},  {"ON", true},  {"yes", false},
                                           {"true", false}, {"", false},   {true, false}, {"o n", false}};
    for (const auto& [value, on] : cases)
        EXPECT_EQ(thisWeekCardAllowed(RemoteFlags::fromJsonObject({{"this_week_card", value}})), on) << value.dump();
    EXPECT_FALSE(thisWeekCardAllowed(RemoteFlags::fromJsonObject(json::object())));
    for (const auto& [value, on] : cases)
        EXPECT_EQ(feedThumbTiersAllowed(RemoteFlags::fromJsonObject({{"feed_thumb_tiers", value}})), on) << value.dump();
}

std::vector<std::string> cardIds(const std::vector<ForYouCard>& cards) {
    std::vector<std::string> ids;
    for (ForYouCard c : cards) ids.push_back(forYouCardId(c));
    return ids;
}

TEST(ForYouCardsForTest, GoalsThenRolesWithoutDismissedOrSuppressedCards) {
    struct Case {
        std::set<std::string> dismissed;
        std::set<ForYouCard> suppressed;
        std::vector<std::string> goals;
        bool student;
        bool jobs;
        bool pms;
        std::vector<std::string> roles;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {{}, {}, {}, false, true, true, {"general_dentist"}, {"second_opinion", "license"}},
        {{}, {ForYouCard::license}, {}, false, true, true, {"general_dentist"}, {"second_opinion"}},
        {{}, {}, {"jobs", "referrals", "study_club"}, false, false, true, {}, {"referrals", "study_club"}},
        {{}, {}, {"practice_website"}, false, true, true, {"faculty"}, {"people"}},
        // The hand-off card added for the role keeps board prep out, even
        // when there is no hand-off link to show it.
        {{}, {}, {}, true, true, false, {"practice_owner"}, {}},
        {{}, {}, {}, true, true, false, {}, {}},
        {{}, {}, {"board_prep"}, true, true, true, {}, {"board_prep"}},
        {{}, {}, {}, false, true, true, {}, {}},
        // More than three: the first three that are left.
        {{}, {}, {"ce_license", "second_opinions", "mentorship", "jobs", "board_prep"}, false, true, true, {},
         {"license", "second_opinion", "people"}},
        {{"license", "people"}, {}, {"ce_license", "second_opinions", "mentorship", "jobs", "board_prep"}, false, true,
         true, {}, {"second_opinion", "jobs", "board_prep"}},
        {{}, {}, {"staff_hr", "insurance"}, false, true, true, {"office_manager"}, {"pms_handoff"}},
        {{}, {}, {}, false, true, true, {"front_desk", "hygienist"}, {"license", "pms_handoff"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardIds(forYouCardsFor(c.dismissed, c.suppressed, c.goals, c.student, c.jobs, c.pms, c.roles)), c.ids)
            << (c.goals.empty() ? std::string("-") : c.goals[0]) << " " << (c.roles.empty() ? "-" : c.roles[0]);
}

TEST(ForYouContentTest, TextsAndNames) {
    EXPECT_EQ(forYouContentFor(ForYouCard::people, true, std::nullopt).title, "People from your program");
    EXPECT_EQ(forYouContentFor(ForYouCard::people, false, std::nullopt).title, "People from your school");
    EXPECT_EQ(forYouContentFor(ForYouCard::pmsHandoff, false, std::string("Dentrix")).title,
              "Set up your practice in Dentrix");
    EXPECT_EQ(forYouContentFor(ForYouCard::pmsHandoff, false, std::nullopt).title, "Set up your practice");
    EXPECT_EQ(forYouCardName(ForYouCard::secondOpinion), "ForYouCard.secondOpinion");
    EXPECT_EQ(peopleSuggestionFollowKey("u1"), "home.peopleSuggestions.follow.u1");
}

TEST(SuggestionReasonTest, OnlyShortWordTokens) {
    const std::pair<std::string, bool> cases[] = {{"same_school", true}, {"Class2019", true}, {"", false},
                                                  {"same school", false}, {"same-school", false},
                                                  {std::string(64, 'a'), true}, {std::string(65, 'a'), false}};
    for (const auto& [reason, ok] : cases) EXPECT_EQ(suggestionReasonIsToken(reason), ok) << reason;
}

TEST(CeHomeActionVisibleTest, GoalsOrTheLicensedFlagElseAStateLicence) {
    struct Case {
        std::vector<std::string> goals;
        bool stateLicense;
        bool licensed;
        bool shown;
    };
    const Case cases[] = {
        {{}, false, false, false},          {{}, true, false, true},
        {{"ce_license"}, false, false, true}, {{"my_certificates"}, false, false, true},
        {{"jobs"}, false, true, true},        {{"jobs", "referrals"}, false, false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ceHomeActionVisible(c.goals, c.stateLicense, c.licensed), c.shown);
}

TEST(CredentialReadinessTest, ReadsTheAnswerWithDefaultsForWhatIsMissing) {
    const json body = {{"required", 6},
                       {"satisfied", 2},
                       {"gaps", json::array({{{"label", "CPR"}}, "plain", {{"label", 4}}})},
                       {"ce", {{"counted_hours", 12.5}, {"required_hours", 15}}},
                       {"deadlines", json::array({{{"id", "renewal_due"}, {"date", "2027-01-31"}, {"days_until", 24}},
                                                  {{"id", "audit"}, {"days_until", "soon"}}})}};
    const CredentialReadiness r = CredentialReadiness::fromJson(body);
    EXPECT_EQ(r.required, 6);
    EXPECT_EQ(r.satisfied, 2);
    ASSERT_EQ(r.gaps.size(), 2u);
    EXPECT_EQ(r.gaps[0].label, "CPR");
    EXPECT_EQ(r.gaps[1].label, "4");
    EXPECT_EQ(r.ce.countedHours, 12.5);
    EXPECT_EQ(r.ce.requiredHours, 15);
    EXPECT_FALSE(r.ce.remainingHours);
    ASSERT_EQ(r.deadlines.size(), 2u);
    EXPECT_EQ(r.deadlines[0].daysUntil, 24);
    EXPECT_FALSE(r.deadlines[1].daysUntil);
    EXPECT_EQ(CredentialReadiness::fromJson(json{{"data", body}}), r);
    EXPECT_EQ(CredentialReadiness::fromJson(json::array()), CredentialReadiness{});
    EXPECT_EQ(parseVaultCredentials(json{{"credentials", json::array({{{"kind", "state_license"}}, 3})}}).size(), 1u);
}

}  // namespace
}  // namespace quorvane
