// The home cards' dismissals across a change of member: what A dismissed
// is kept under A's key (until A's sign-out clears the member's keys) and
// B, signing in on the same device, starts with every card shown and
// writes under B's own key.
#include "tests/app/session/two_member_harness.h"

#include "app/providers/user/user_lookups.h"
#include "app/views/feed/home/home_cards.h"

namespace quorvane::two_member {
namespace {

class HomeCardsTwoMemberTest : public TwoMemberTest {
protected:
    bool currentIs(const std::string& id) {
        auto sub = platform::listen(*container, currentUserProvider, [](auto*, auto&) {});
        return settleOpen([&] { return platform::read(*container, currentUserIdProvider) == id; });
    }
};

TEST_F(HomeCardsTwoMemberTest, WhatADismissedStaysAsAndBStartsWithEveryCard) {
    signIn(kMemberA);
    ASSERT_TRUE(currentIs(kMemberA));
    auto sub = platform::listen(*container, firstWeekChecklistDismissedProvider, [](auto*, auto&) {});
    platform::notifier(*container, firstWeekChecklistDismissedProvider)->dismiss();
    platform::notifier(*container, forYouDismissedProvider)->add("strip-1");
    EXPECT_TRUE(platform::read(*container, firstWeekChecklistDismissedProvider));
    EXPECT_EQ(store->getBool(std::string("first_week_checklist_dismissed_") + kMemberA), true);
    EXPECT_EQ(store->getStringList(std::string("for_you_dismissed_") + kMemberA),
              std::vector<std::string>{"strip-1"});

    // A leaves before the writes settle; B signs in.
    switchToB();
    ASSERT_TRUE(currentIs(kMemberB));
    EXPECT_FALSE(platform::read(*container, firstWeekChecklistDismissedProvider));
    EXPECT_FALSE(platform::read(*container, peopleSuggestionsDismissedProvider));
    EXPECT_TRUE(platform::read(*container, forYouDismissedProvider).empty());
    platform::notifier(*container, peopleSuggestionsDismissedProvider)->dismiss();
    settleFor(std::chrono::milliseconds(200));

    EXPECT_EQ(store->getBool(std::string("people_suggestions_dismissed_") + kMemberB), true);
    EXPECT_FALSE(store->containsKey(std::string("first_week_checklist_dismissed_") + kMemberB));
    EXPECT_FALSE(store->containsKey(std::string("people_suggestions_dismissed_") + kMemberA));
}

}  // namespace
}  // namespace quorvane::two_member
