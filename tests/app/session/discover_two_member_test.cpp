// Discover's per-member state across a change of member: A's dismissed
// suggestions, A's search filters and A's suggestions still on the wire
// never reach B.
#include "tests/app/session/two_member_harness.h"

#include "app/providers/user/search/user_search_controller.h"
#include "app/views/discover/people_you_may_know_row.h"

namespace quorvane::two_member {
namespace {

class DiscoverTwoMemberTest : public TwoMemberTest {
protected:
    void SetUp() override {
        TwoMemberTest::SetUp();
        server.server().Get("/users/me/suggestions", [this](const httplib::Request& req, httplib::Response& res) {
            std::string bearer = req.get_header_value("Authorization");
            if (bearer.rfind("Bearer ", 0) == 0) bearer = bearer.substr(7);
            const std::string member = subjectOf(bearer).value_or("");
            if (member == kMemberA) suggestionsHold.pass();
            nlohmann::json rows = nlohmann::json::array(
                {{{"id", member + "-friend"}, {"first_name", "Friend"}, {"last_name", "Of " + member}}});
            res.set_content(nlohmann::json{{"data", rows}}.dump(), "application/json");
        });
    }
    std::vector<std::string> suggestionIds() {
        std::vector<std::string> out;
        auto v = platform::read(*container, aboutYouSuggestionsProvider);
        if (v.valueOrNull())
            for (const auto& s : *v.valueOrNull()) out.push_back(s.id);
        return out;
    }
    WireHold suggestionsHold;
};

TEST_F(DiscoverTwoMemberTest, DismissedSuggestionsAndFiltersOfAAreNotBs) {
    signIn(kMemberA);
    auto filtersA = platform::listen(*container, discoverSearchFiltersControllerProvider, [](auto*, auto&) {});
    auto filters = platform::notifier(*container, discoverSearchFiltersControllerProvider);
    filters->setQuery("okafor");
    filters->setPositions({"dentalStudent"});
    filters->setSchoolIds({"school-1"});
    platform::notifier(*container, dismissedSuggestionIdsProvider)->dismiss("a-friend");
    suggestionsHold.hold();
    auto suggestionsA = platform::listen(*container, aboutYouSuggestionsProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return suggestionsHold.arrived() > 0; }));

    switchToB();
    suggestionsHold.release();
    auto suggestionsB = platform::listen(*container, aboutYouSuggestionsProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return !suggestionIds().empty(); }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_EQ(suggestionIds(), std::vector<std::string>{std::string(kMemberB) + "-friend"});
    EXPECT_TRUE(platform::read(*container, dismissedSuggestionIdsProvider).empty());
    EXPECT_EQ(platform::read(*container, discoverSearchFiltersControllerProvider), DiscoverSearchFilters{});
}

}  // namespace
}  // namespace quorvane::two_member
