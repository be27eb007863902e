// The session list's tables: day headings around midnight and in the
// future, the relative-time wording, the display title, the launcher's
// summaries and the filter. Times are read in a pinned zone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>

#include "app/views/veska_chat/components/veska_session_summary.h"
#include "app/views/veska_chat/controller/veska_intent.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class SessionSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz) savedTz = tz;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static Json updated(const platform::DateTime& at) { return Json{{"id", "s"}, {"updatedAt", at.toIso8601()}}; }
    std::optional<std::string> savedTz;
    platform::TestEventLoop loop;
};

TEST_F(SessionSummaryTest, DayHeadingsAroundMidnightAndInTheFuture) {
    const auto now = platform::DateTime::local(2026, 3, 10, 0, 1);
    struct Case {
        platform::DateTime at;
        VeskaSessionGroup group;
    };
    const std::vector<Case> cases{
        {platform::DateTime::local(2026, 3, 9, 23, 59), VeskaSessionGroup::yesterday},
        {platform::DateTime::local(2026, 3, 10, 0, 0), VeskaSessionGroup::today},
        {platform::DateTime::local(2026, 3, 11, 9, 0), VeskaSessionGroup::today},
        {platform::DateTime::local(2026, 3, 3, 12, 0), VeskaSessionGroup::previous7Days},
        {platform::DateTime::local(2026, 3, 8, 0, 0), VeskaSessionGroup::previous7Days},
        {platform::DateTime::local(2026, 3, 2, 23, 59), VeskaSessionGroup::older},
        {platform::DateTime::utc(2026, 3, 9, 23, 30), VeskaSessionGroup::today},  // 00:30 in Berlin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.toIso8601());
        EXPECT_EQ(veskaSessionGroupOf(updated(c.at), now), c.group);
    }
    EXPECT_EQ(veskaSessionGroupOf(Json{{"id", "s"}}, now), VeskaSessionGroup::older);
    EXPECT_EQ(veskaSessionGroupOf(Json{{"updatedAt", 5}}, now), VeskaSessionGroup::older);
    EXPECT_EQ(veskaSessionGroupOf(Json{{"updatedAt", "soon"}}, now), VeskaSessionGroup::older);
    EXPECT_EQ(veskaSessionGroupLabel(VeskaSessionGroup::previous7Days), "Previous 7 days");
}

TEST_F(SessionSummaryTest, TheRelativeTimeTable) {
    constexpr std::int64_t s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {-5 * m, "a moment ago"},    {44 * s, "a moment ago"},   {45 * s, "a minute ago"},
        {89 * s, "a minute ago"},    {90 * s, "2 minutes ago"},  {44 * m, "44 minutes ago"},
        {45 * m, "about an hour ago"}, {89 * m, "about an hour ago"}, {90 * m, "2 hours ago"},
        {23 * h, "23 hours ago"},    {24 * h, "a day ago"},      {47 * h, "a day ago"},
        {48 * h, "2 days ago"},      {29 * d, "29 days ago"},    {30 * d, "about a month ago"},
        {59 * d, "about a month ago"}, {60 * d, "2 months ago"}, {364 * d, "12 months ago"},
        {365 * d, "about a year ago"}, {729 * d, "about a year ago"}, {730 * d, "2 years ago"},
        {1100 * d, "3 years ago"},
    };
    for (const auto& [elapsed, phrase] : cases) {
        SCOPED_TRACE(elapsed);
        EXPECT_EQ(veskaAgoPhrase(elapsed), phrase);
    }
    const auto now = platform::DateTime::local(2026, 3, 10, 12, 0);
    EXPECT_EQ(VeskaSessionSummary::updatedAgoOf(updated(now.add(std::chrono::hours(3))), now), "a moment ago");
    EXPECT_EQ(VeskaSessionSummary::updatedAgoOf(updated(now.subtract(std::chrono::minutes(5))), now), "5 minutes ago");
    EXPECT_EQ(VeskaSessionSummary::updatedAgoOf(Json{{"updatedAt", "nope"}}, now), std::nullopt);
    EXPECT_EQ(VeskaSessionSummary::updatedAgoOf(Json::array(), now), std::nullopt);
}

TEST_F(SessionSummaryTest, TitlesSummariesAndTheFilter) {
    EXPECT_EQ(VeskaSessionSummary::titleOf(Json{{"title", " Crowns "}}), " Crowns ");
    EXPECT_EQ(VeskaSessionSummary::titleOf(Json{{"title", "  "}}), "Untitled chat");
    EXPECT_EQ(VeskaSessionSummary::titleOf(Json{{"title", 3}}), "Untitled chat");
    EXPECT_EQ(VeskaSessionSummary::titleOf(Json{}), "Untitled chat");

    const std::vector<Json> sessions{Json{{"title", "no id"}}, Json{{"id", ""}, {"title", "empty"}},
                                     Json{{"id", 7}, {"title", "number"}}, Json{{"id", "b"}, {"title", "Implant plan"}},
                                     Json{{"id", "a"}}};
    const auto summaries = VeskaSessionSummary::fromSessions(sessions);
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0], (VeskaSessionSummary{"b", "Implant plan", std::nullopt}));
    EXPECT_EQ(summaries[1], (VeskaSessionSummary{"a", "Untitled chat", std::nullopt}));

    auto titles = [](const std::vector<Json>& list) {
        std::vector<std::string> out;
        for (const auto& s : list) out.push_back(VeskaSessionSummary::titleOf(s));
        return out;
    };
    const std::vector<Json> listed{Json{{"id", "1"}, {"title", "implant plan"}}, Json{{"id", "2"}, {"title", "Ortho"}},
                                   Json{{"id", "3"}, {"title", " "}}};
    EXPECT_EQ(veskaFilterSessions(listed, "   ").size(), 3u);
    EXPECT_EQ(titles(veskaFilterSessions(listed, " IMPLANT ")), (std::vector<std::string>{"implant plan"}));
    EXPECT_EQ(titles(veskaFilterSessions(listed, "TITLED CH")), (std::vector<std::string>{"Untitled chat"}));
    EXPECT_TRUE(veskaFilterSessions(listed, "zzz").empty());
}

TEST_F(SessionSummaryTest, ThePendingIntentIsTakenOnce) {
    platform::ProviderContainer container;
    auto pending = platform::notifier(container, pendingVeskaIntentProvider);
    pending->request({std::string("First"), std::nullopt, false});
    pending->request({std::string("  "), std::nullopt, false});
    EXPECT_EQ(platform::read(container, pendingVeskaIntentProvider)->prompt, std::optional<std::string>("First"));
    pending->request({std::nullopt, std::string("s1"), false});
    auto taken = pending->take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->sessionId, std::optional<std::string>("s1"));
    EXPECT_EQ(pending->take(), std::nullopt);
    // Kept while nobody watches it.
    pending->request({std::nullopt, std::nullopt, true});
    loop.runUntilIdle();
    EXPECT_TRUE(platform::read(container, pendingVeskaIntentProvider)->openHistory);
}

}  // namespace
}  // namespace quorvane
