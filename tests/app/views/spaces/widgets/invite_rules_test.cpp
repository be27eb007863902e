// The invitations list and the welcome of an empty space as tables: which
// pill an invitation gets, where it sorts, how its times read, which ones a
// closed "Show resolved" hides; the welcome's texts, initials, colours and
// roster order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/views/spaces/widgets/invite_list_rules.h"
#include "app/views/spaces/widgets/space_welcome_rules.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;

const DateTime kNow = DateTime::utc(2026, 3, 10, 12, 0, 0);

DateTime minutesFromNow(double minutes) {
    return kNow.add(std::chrono::microseconds(static_cast<std::int64_t>(minutes * 60e6)));
}

InviteModel invite(Json j) { return _inviteFromJson(j); }

TEST(InviteChipTest, TheFirstRuleThatHoldsDecidesThePill) {
    struct Case {
        Json json;
        InviteChipLook look;
        const char* why;
    };
    const std::string past = minutesFromNow(-60).toIso8601();
    const Case cases[] = {
        {{{"status", "accepted"}}, {"Accepted", "check_circle", "success"}, "accepted"},
        {{{"status", "pending"}, {"accepted", true}}, {"Accepted", "check_circle", "success"}, "the accepted flag"},
        {{{"status", "declined"}, {"isExpired", true}}, {"Declined", "cancel", "danger"}, "declined before expired"},
        {{{"status", "pending"}, {"isExpired", true}}, {"Expired", "schedule", "neutral"}, "the server's flag"},
        {{{"status", "expired"}}, {"Expired", "schedule", "neutral"}, "status expired"},
        {{{"status", "pending"}, {"expiresAt", past}}, {"Expired", "schedule", "neutral"}, "past its expiry"},
        {{{"status", "cancelled"}, {"expiresAt", past}}, {"Expired", "schedule", "neutral"},
         "a cancelled one whose expiry has passed"},
        {{{"status", "cancelled"}}, {"Cancelled", "block", "neutral"}, "cancelled"},
        {{{"status", "pending"}, {"expiringSoon", true}}, {"Expiring soon", "warning", "warning"}, "expiring soon"},
        {{{"status", "pending"}, {"expiresAt", past}, {"isExpired", false}}, {"Pending", "mail_outline", "info"},
         "the server's false flag wins over the expiry"},
        {{{"status", "pending"}}, {"Pending", "mail_outline", "info"}, "otherwise"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(inviteChipLook(invite(c.json), kNow), c.look);
    }
}

TEST(InviteOrderTest, GroupsThenNewestSentThenNeverSent) {
    auto at = [](double m) { return minutesFromNow(m).toIso8601(); };
    std::vector<InviteModel> all = {
        invite({{"id", "accepted"}, {"status", "accepted"}, {"sentAt", at(-1)}}),
        invite({{"id", "expired"}, {"status", "expired"}, {"sentAt", at(-2)}}),
        invite({{"id", "old-open"}, {"status", "pending"}, {"sentAt", at(-600)}}),
        invite({{"id", "unsent-open"}, {"status", "pending"}}),
        invite({{"id", "new-open"}, {"status", "pending"}, {"sentAt", at(-5)}}),
        invite({{"id", "soon"}, {"status", "pending"}, {"expiringSoon", true}, {"sentAt", at(-9000)}}),
        invite({{"id", "cancelled"}, {"status", "cancelled"}, {"sentAt", at(-3)}}),
        invite({{"id", "declined"}, {"status", "declined"}, {"sentAt", at(-30)}}),
    };
    std::vector<std::string> order;
    for (const InviteModel& i : shownInvites(all, true, kNow)) order.push_back(*i.id);
    EXPECT_EQ(order, (std::vector<std::string>{"soon", "new-open", "old-open", "unsent-open", "expired", "accepted",
                                               "cancelled", "declined"}));
    order.clear();
    for (const InviteModel& i : shownInvites(all, false, kNow)) order.push_back(*i.id);
    EXPECT_EQ(order, (std::vector<std::string>{"soon", "new-open", "old-open", "unsent-open", "expired"}))
        << "an expired, never accepted invitation stays while resolved ones go";
    EXPECT_FALSE(compareInvites(invite({{"id", "a"}}), invite({{"id", "b"}}), kNow)) << "two never sent are equal";
    EXPECT_FALSE(compareInvites(invite({{"id", "b"}}), invite({{"id", "a"}}), kNow));
}

TEST(InviteTimeTest, RelativeTimesRoundAsTheyShould) {
    struct Case {
        double minutes;
        const char* text;
    };
    const Case cases[] = {
        {-90, "1 h ago"},      {25 * 60, "in 2 days"}, {-24 * 60, "1 day ago"}, {-47.9 * 60, "1 day ago"},
        {-49 * 60, "2 days ago"}, {24 * 60, "in 1 day"}, {60, "in 1 h"},        {-59.5, "59 min ago"},
        {5, "in 5 min"},       {-0.5, "just now"},     {0.5, "in a moment"},    {0, "just now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(inviteRelativeTime(minutesFromNow(c.minutes), kNow), c.text);
    }
}

TEST(InviteCellsTest, AddressSentAndExpiryTexts) {
    const InviteModel bare = invite(Json::object());
    EXPECT_EQ(inviteAddress(bare), "<no email>");
    EXPECT_EQ(inviteSentText(bare, kNow), "Not sent");
    EXPECT_EQ(inviteExpiresText(bare, kNow), "Not set");
    const InviteModel expired = invite({{"email", "a@b.test"}, {"expiresAt", minutesFromNow(-3 * 24 * 60).toIso8601()}});
    EXPECT_EQ(inviteAddress(expired), "a@b.test");
    EXPECT_EQ(inviteExpiresText(expired, kNow), "expired 3 days ago");
    EXPECT_EQ(inviteExpiresText(invite({{"expiresAt", minutesFromNow(120).toIso8601()}}), kNow), "in 2 h");
    EXPECT_TRUE(invitesAsTable(720));
    EXPECT_FALSE(invitesAsTable(719));
}

TEST(WelcomeTextsTest, HeadlineAndBodyByAloneAndSchool) {
    EXPECT_EQ(welcomeHeadline(true), "You're the first one here.");
    EXPECT_EQ(welcomeHeadline(false), "You're in. No cases yet.");
    EXPECT_EQ(welcomeBody(true, true), "Invite faculty and residents, or post a case so there is something waiting for them.");
    EXPECT_EQ(welcomeBody(true, false), "Invite colleagues, or post a case so there is something waiting for them.");
    EXPECT_EQ(welcomeBody(false, true),
              "Faculty, residents and students share cases here and talk them through. The first one sets the tone.");
    EXPECT_EQ(welcomeBody(false, false), "Members share cases here and talk them through. The first one sets the tone.");
    EXPECT_EQ(welcomeRosterSentence(2, true), "You and 1 other");
    EXPECT_EQ(welcomeRosterSentence(2, false), "You and 1 other are here");
    EXPECT_EQ(welcomeRosterSentence(7, false), "You and 6 others are here");
}

TEST(WelcomeTextsTest, InitialsAndColours) {
    const std::pair<const char*, const char*> cases[] = {
        {"  Ann   Lee  Smith ", "AS"}, {"ann", "A"}, {"", "?"}, {"   ", "?"}, {"\u00e9lise roy", "\u00c9R"},
    };
    for (const auto& [name, initials] : cases) EXPECT_EQ(welcomeInitials(name), initials) << name;
    EXPECT_EQ(welcomeAvatarColor(true, 0), "#3727BF");
    EXPECT_EQ(welcomeAvatarColor(false, 1), "#8A7B69");
    EXPECT_EQ(welcomeAvatarColor(false, 3), "#7A6C5C");
    EXPECT_EQ(welcomeAvatarColor(false, 4), "#6B5F52");
}

TEST(WelcomeTextsTest, TheRosterPutsTheViewerFirstAndShowsFour) {
    std::vector<EnrichedSpaceMember> members;
    for (const char* id : {"a", "b", "me", "c", "d", "e"}) {
        EnrichedSpaceMember m;
        m.userId = id;
        members.push_back(m);
    }
    std::vector<std::string> ids;
    for (const auto& m : welcomeRoster(members, std::string("me"))) ids.push_back(m.userId);
    EXPECT_EQ(ids, (std::vector<std::string>{"me", "a", "b", "c"}));
    ids.clear();
    for (const auto& m : welcomeRoster(members, std::nullopt)) ids.push_back(m.userId);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "me", "c"}));
}

}  // namespace
}  // namespace quorvane
