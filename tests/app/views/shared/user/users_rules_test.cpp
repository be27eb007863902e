#include <gtest/gtest.h>

#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/user/user_tile.h"

namespace {

quorvane::UserModel rulesMember(const std::string& id, const std::string& first) {
    quorvane::UserModel m;
    m.id = id;
    m.firstName = first;
    return m;
}

}  // namespace

TEST(OwnerCardRules, TheFirstMatchingSourceChoosesTheCard) {
    using quorvane::OwnerCardKind;
    const auto me = rulesMember("me", "Me");
    const auto other = rulesMember("o1", "Other");
    struct Case {
        std::optional<quorvane::UserModel> user;
        std::optional<std::string> uid;
        std::optional<std::string> currentUid;
        std::optional<quorvane::UserModel> currentUser, cached;
        OwnerCardKind kind;
        std::string key;
        bool lookup, fetch;
    } cases[] = {
        {other, quorvane::kAssistantMemberId, "me", me, std::nullopt, OwnerCardKind::member, "owner_card_direct_o1", false, false},
        {std::nullopt, quorvane::kAssistantMemberId, "me", me, other, OwnerCardKind::assistant, "", false, false},
        {std::nullopt, "me", "me", me, std::nullopt, OwnerCardKind::member, "owner_card_current_me", false, false},
        {std::nullopt, "me", "me", std::nullopt, std::nullopt, OwnerCardKind::placeholder, "", false, false},
        {std::nullopt, std::nullopt, "me", me, other, OwnerCardKind::anonymous, "", false, false},
        {std::nullopt, "o1", "me", me, other, OwnerCardKind::member, "owner_card_user_o1", true, false},
        {std::nullopt, "o1", "me", me, std::nullopt, OwnerCardKind::placeholder, "", true, true},
    };
    for (const auto& c : cases) {
        auto choice = quorvane::chooseOwnerCard(c.user, c.uid, c.currentUid, c.currentUser, c.cached);
        EXPECT_EQ(choice.kind, c.kind) << c.uid.value_or("-");
        EXPECT_EQ(choice.key, c.key) << c.uid.value_or("-");
        EXPECT_EQ(choice.lookup, c.lookup) << c.uid.value_or("-");
        EXPECT_EQ(choice.fetch, c.fetch) << c.uid.value_or("-");
    }
}

TEST(OwnerCardRules, TheMetricsLineIsWrittenAtMostEveryFiveSeconds) {
    quorvane::OwnerCardMetrics m;
    EXPECT_EQ(m.line(), "[OwnerCard] 📊 CACHE METRICS: 0% hit rate (0 total lookups: 0 hits, 0 misses)");
    m.hits = 2;
    m.misses = 1;
    EXPECT_EQ(m.line(), "[OwnerCard] 📊 CACHE METRICS: 66.7% hit rate (3 total lookups: 2 hits, 1 misses)");
    const platform::MonoTime t0{};
    EXPECT_TRUE(m.lineIfDue(t0));
    EXPECT_FALSE(m.lineIfDue(t0 + std::chrono::milliseconds(4999)));
    EXPECT_TRUE(m.lineIfDue(t0 + std::chrono::seconds(5)));
}

TEST(OwnerCardRules, TimeSinceTakesTheLargestWholeUnit) {
    const auto now = platform::DateTime::utc(2026, 3, 14, 12, 0, 0);
    struct Case {
        std::chrono::seconds ago;
        const char* text;
    } cases[] = {{std::chrono::seconds(59), "now"},
                 {std::chrono::seconds(60), "1m"},
                 {std::chrono::seconds(3599), "59m"},
                 {std::chrono::seconds(3600), "1h"},
                 {std::chrono::seconds(86399), "23h"},
                 {std::chrono::seconds(3 * 86400 + 5), "3d"}};
    for (const auto& c : cases)
        EXPECT_EQ(quorvane::timeSinceShort(platform::DateTime::fromWallTime(now.toWallTime() - c.ago), now), c.text);
}

TEST(UserTileRules, RoleLabelsAndSchoolNames) {
    EXPECT_EQ(quorvane::organizationRoleLabel(quorvane::OrganizationRoleType::fromValue("program_director")),
              "Program Director");
    std::vector<quorvane::DentalSchoolModel> schools(2);
    schools[0].id = "s1";
    schools[0].name = "University of Texas School of Dentistry";
    schools[0].shortName = "UT Dentistry";
    schools[1].id = "s2";
    schools[1].name = "Harbor School";
    EXPECT_EQ(quorvane::schoolLabel(schools, "s1"), "UT Dentistry");
    EXPECT_EQ(quorvane::schoolLabel(schools, "s2"), "Harbor School");
    EXPECT_EQ(quorvane::schoolLabel(schools, "s3"), std::nullopt);
}
