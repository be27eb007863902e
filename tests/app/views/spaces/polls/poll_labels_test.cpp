// The poll card's texts at their boundaries, on a fixed clock, with the zone
// and the locale pinned by the test's environment (New York, en_US).
#include <gtest/gtest.h>

#include "app/views/spaces/polls/poll_labels.h"
#include "platform/time/clock.h"

namespace {

using namespace quorvane;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

SpacePoll pollOf(int voters, bool multiple = false) {
    SpacePoll p;
    p.id = "p";
    p.totalVoters = voters;
    p.allowsMultiple = multiple;
    return p;
}

TEST(PollLabels, TurnoutCountsVotesOrVoters) {
    struct Case {
        int voters;
        bool multiple;
        const char* text;
    };
    for (const Case& c : {Case{0, false, "0 votes"}, Case{1, false, "1 vote"}, Case{3, false, "3 votes"},
                          Case{1, true, "1 voter"}, Case{4, true, "4 voters"}, Case{0, true, "0 voters"}}) {
        EXPECT_EQ(pollTurnoutLabel(pollOf(c.voters, c.multiple)), c.text);
    }
}

TEST(PollLabels, ClosingTimeTruncatesToWholeUnits) {
    platform::FixedClock clock(platform::DateTime::local(2026, 3, 1, 12));
    const auto now = clock.now();
    struct Case {
        platform::DateTime::Microseconds ahead;
        const char* text;
    };
    for (const Case& c : {Case{seconds(30), "Closing now"}, Case{seconds(59), "Closing now"},
                          Case{-hours(2), "Closing now"}, Case{seconds(60), "Closes in 1 minute"},
                          Case{minutes(59), "Closes in 59 minutes"}, Case{minutes(60), "Closes in 1 hour"},
                          Case{hours(23) + minutes(59), "Closes in 23 hours"}, Case{hours(24), "Closes in 1 day"},
                          Case{hours(25), "Closes in 1 day"}, Case{hours(47), "Closes in 1 day"},
                          Case{hours(48), "Closes in 2 days"}}) {
        EXPECT_EQ(pollClosesInLabel(now.add(c.ahead), now), c.text) << c.ahead.count();
    }
}

TEST(PollLabels, FooterJoinsItsPartsWithMiddleDots) {
    platform::FixedClock clock(platform::DateTime::local(2026, 3, 1, 12));
    SpacePoll open = pollOf(3);
    open.closesAt = clock.now().add(hours(49));
    EXPECT_EQ(pollFooterLabel(open, clock.now()), "3 votes \u00B7 Closes in 2 days");
    EXPECT_EQ(pollFooterLabel(pollOf(0), clock.now()), "0 votes");
    SpacePoll closed = pollOf(1, true);
    closed.isClosed = true;
    // 01:30 UTC on the 6th is still the 5th in New York.
    closed.closedAt = platform::DateTime::utc(2026, 3, 6, 1, 30);
    closed.closesAt = platform::DateTime::utc(2026, 4, 1);
    EXPECT_EQ(pollFooterLabel(closed, clock.now()), "1 voter \u00B7 Final results \u00B7 Ended Mar 5");
    closed.closedAt.reset();
    EXPECT_EQ(pollFooterLabel(closed, clock.now()), "1 voter \u00B7 Final results \u00B7 Ended Mar 31");
    closed.closesAt.reset();
    EXPECT_EQ(pollFooterLabel(closed, clock.now()), "1 voter \u00B7 Final results");
}

TEST(PollLabels, PercentRoundsHalvesAwayFromZero) {
    struct Case {
        int count;
        int voters;
        const char* text;
    };
    for (const Case& c : {Case{1, 8, "13%"}, Case{2, 3, "67%"}, Case{1, 3, "33%"}, Case{0, 0, "0%"},
                          Case{29, 200, "15%"}, Case{3, 2, "100%"}, Case{1, 200, "1%"}, Case{1, 201, "0%"}}) {
        SpacePoll p = pollOf(c.voters);
        SpacePollOption o;
        o.id = "o";
        o.voteCount = c.count;
        EXPECT_EQ(pollPercentLabel(p, o), c.text) << c.count << "/" << c.voters;
    }
    SpacePollOption none;
    EXPECT_EQ(pollPercentLabel(pollOf(4), none), "0%") << "an absent count is 0";
}

TEST(PollLabels, HiddenResultsHintFollowsTheRuleAndTheVote) {
    SpacePoll p = pollOf(2);
    p.resultsVisible = true;
    EXPECT_FALSE(pollHiddenResultsHint(p));
    p.resultsVisible = false;
    for (PollResultsVisibility v : {PollResultsVisibility::afterVote, PollResultsVisibility::always}) {
        p.resultsVisibility = v;
        EXPECT_EQ(pollHiddenResultsHint(p), std::optional<std::string>("Vote to see results."));
    }
    p.resultsVisibility = PollResultsVisibility::afterClose;
    EXPECT_EQ(pollHiddenResultsHint(p), std::optional<std::string>("Results show when the poll closes."));
    p.myOptionIds = {"o"};
    EXPECT_EQ(pollHiddenResultsHint(p), std::optional<std::string>("Your vote is in. Results show when the poll closes."));
}

}  // namespace
