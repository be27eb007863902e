// The whole member list of the user analytics, per member: it is read with
// internal accounts, page by page, kept until refreshed, and a list still
// on the wire when A signs out and B signs in never reaches B's session,
// whose list is read with B's bearer.
#include <atomic>

#include "tests/app/session/two_member_harness.h"

#include "app/views/admin/users/user_list_provider.h"

namespace quorvane::two_member {
namespace {

class UserListTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/users", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            const std::string offset = req.get_param_value("offset");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.push_back(member);
                queries.push_back("limit=" + req.get_param_value("limit") + " offset=" + offset +
                                  " include=" + req.get_param_value("include") +
                                  " internal=" + req.get_param_value("includeInternalAccounts"));
            }
            if (member == kMemberA && offset == "0") listHold.pass();
            if (refuse) {
                res.status = 403;
                res.set_content(R"({"error": "forbidden"})", "application/json");
                return;
            }
            nlohmann::json page = nlohmann::json::array();
            if (offset == "0")
                page.push_back({{"id", member + "-user"}, {"role", "dentist"}, {"email", member + "@example.com"}});
            res.set_content(page.dump(), "application/json");
        });
    }
    std::vector<std::string> shownIds() {
        auto v = platform::read(*container, userListProvider);
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading() && *v.valueOrNull())
            for (const UserModel& u : **v.valueOrNull()) out.push_back(u.id.value_or(""));
        return out;
    }
    std::vector<std::string> readersNow() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return readers;
    }

    WireHold listHold;
    std::atomic<bool> refuse{false};
    std::vector<std::string> readers;
    std::vector<std::string> queries;
};

TEST_F(UserListTwoMemberTest, EveryMemberWithInternalAccountsIsReadOnceAndKeptUntilRefreshed) {
    auto watch = platform::listen(*container, userListProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return !shownIds().empty(); }));
    EXPECT_EQ(shownIds(), std::vector<std::string>{std::string(kMemberA) + "-user"});
    {
        std::lock_guard<std::mutex> lock(backendMutex);
        ASSERT_EQ(queries.size(), 2u) << "the first page, then the empty one that ends the list";
        EXPECT_EQ(queries[0], "limit=500 offset=0 include=profile internal=true");
        EXPECT_EQ(queries[1], "limit=500 offset=1 include=profile internal=true");
    }
    // Kept while no screen watches it.
    watch.close();
    settleFor(200ms);
    auto again = platform::listen(*container, userListProvider, [](const auto*, const auto&) {});
    settleFor(200ms);
    EXPECT_EQ(readersNow().size(), 2u);
    EXPECT_EQ(shownIds(), std::vector<std::string>{std::string(kMemberA) + "-user"});
    platform::invalidate(*container, userListProvider);
    ASSERT_TRUE(settleOpen([&] { return readersNow().size() == 4u && !shownIds().empty(); }));
    again.close();
}

TEST_F(UserListTwoMemberTest, AsListOnTheWireAtTheSwitchNeverReachesBsSession) {
    listHold.hold();
    auto watchA = platform::listen(*container, userListProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() == 1; }));
    watchA.close();
    switchToB();
    auto watchB = platform::listen(*container, userListProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return !shownIds().empty(); }));
    EXPECT_EQ(shownIds(), std::vector<std::string>{std::string(kMemberB) + "-user"});
    listHold.release();
    settleFor(300ms);
    EXPECT_EQ(shownIds(), std::vector<std::string>{std::string(kMemberB) + "-user"}) << "A's answer set nothing";
    const auto sentBy = readersNow();
    ASSERT_GE(sentBy.size(), 3u);
    EXPECT_EQ(sentBy.front(), kMemberA);
    for (std::size_t i = 1; i < sentBy.size(); ++i)
        if (sentBy[i] != kMemberA) EXPECT_EQ(sentBy[i], kMemberB) << i;
    std::size_t byB = 0;
    for (const auto& who : sentBy) byB += who == kMemberB;
    EXPECT_GE(byB, 2u) << "B's own pages, with B's bearer";
    watchB.close();
}

TEST_F(UserListTwoMemberTest, ARefusedReadFailsTheListInsteadOfShowingNoAccounts) {
    refuse = true;
    auto watch = platform::listen(*container, userListProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        auto v = platform::read(*container, userListProvider);
        return !v.isLoading() && (v.hasError() || v.hasValue());
    }));
    const auto v = platform::read(*container, userListProvider);
    EXPECT_TRUE(v.hasError());
    EXPECT_TRUE(shownIds().empty());
    refuse = false;
    platform::invalidate(*container, userListProvider);
    ASSERT_TRUE(settleOpen([&] { return !shownIds().empty(); })) << "a refresh reads the list again";
    watch.close();
}

}  // namespace
}  // namespace quorvane::two_member
