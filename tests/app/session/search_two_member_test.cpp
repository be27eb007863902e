// The search across a change of member: A's search answered after A signed
// out and B signed in never reaches B's results.
#include "tests/app/session/two_member_harness.h"

#include "app/providers/user/user_lookups.h"
#include "app/views/search/search.h"

namespace quorvane::two_member {
namespace {

class SearchTwoMemberTest : public TwoMemberTest {};

PostablePtr caseNamed(const std::string& id, const std::string& title) {
    CaseFields f;
    f.id = id;
    f.ownerId = "member-a";
    f.title = title;
    f.published = true;
    return std::make_shared<CaseModel>(std::move(f));
}

TEST_F(SearchTwoMemberTest, ASearchOfAsAnsweredAfterTheSwitchIsNeverShownToB) {
    signIn(kMemberA);
    auto sub = platform::listen(*container, searchProvider, [](auto*, auto&) {});
    posts->filtered[1] = PostablePage{false, 1, {caseNamed("a-case", "A's private crown")}};
    posts->hold = true;
    auto pending = platform::notifier(*container, searchProvider)->search("crown");
    ASSERT_TRUE(settleOpen([&] { return !posts->held.empty(); }));

    switchToB();
    auto subB = platform::listen(*container, searchProvider, [](auto*, auto&) {});
    posts->held.front().setValue(posts->filtered[1]);
    posts->held.pop_front();
    settleFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(platform::read(*container, searchProvider).empty());
}

}  // namespace
}  // namespace quorvane::two_member
