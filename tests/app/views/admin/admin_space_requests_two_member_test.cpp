// An approval that member A (an administrator) started is still on the
// wire when A signs out and B signs in: whatever becomes of A's call sets
// nothing in B's session, and the lists B reads are B's, read with B's
// bearer.
#include "tests/app/session/two_member_harness.h"

#include "app/views/admin/space_requests/admin_space_requests_providers.h"

namespace quorvane::two_member {
namespace {

class AdminSpaceRequestsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/admin/space_requests", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                listReaders.push_back(member);
            }
            nlohmann::json r{{"id", member + "-request"}, {"requester_user_id", member},
                             {"org_name", member + " Study Club"}, {"contact_email", member + "@example.com"},
                             {"status", "pending"}, {"created_at", "2026-01-01T00:00:00Z"},
                             {"updated_at", "2026-01-01T00:00:00Z"}};
            res.set_content(nlohmann::json{{"data", {{"requests", nlohmann::json::array({r})}}}}.dump(),
                            "application/json");
        });
        server.server().Post(R"(/admin/space_requests/([^/]+)/approve)",
                             [this](const httplib::Request& req, httplib::Response& res) {
                                 const std::string member = bearerMemberOf(req).value_or("");
                                 if (member == kMemberA) approveHold.pass();
                                 res.status = 201;
                                 res.set_content(
                                     nlohmann::json{{"data", {{"space_id", member + "-space"}}}}.dump(),
                                     "application/json");
                             });
    }
    std::vector<std::string> shownIds() {
        const auto p = adminSpaceRequestsListProvider(AdminSpaceRequestsQuery{"pending", 50, 0});
        auto v = platform::read(*container, p);
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading())
            for (const auto& r : *v.valueOrNull()) out.push_back(r.id);
        return out;
    }

    WireHold approveHold;
    std::vector<std::string> listReaders;
};

TEST_F(AdminSpaceRequestsTwoMemberTest, AnApprovalInFlightAtTheSwitchSetsNothingInBsSession) {
    const auto list = adminSpaceRequestsListProvider(AdminSpaceRequestsQuery{"pending", 50, 0});
    auto watchA = platform::listen(*container, list, [](const auto*, const auto&) {});
    auto holdA = platform::listen(*container, adminSpaceRequestsActionProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return shownIds() == std::vector<std::string>{std::string(kMemberA) + "-request"}; }));

    approveHold.hold();
    auto approving = platform::notifier(*container, adminSpaceRequestsActionProvider)->approve(std::string(kMemberA) + "-request");
    ASSERT_TRUE(settleOpen([&] { return approveHold.arrived() == 1; }));

    // A's screens go with A's session.
    watchA.close();
    holdA.close();
    switchToB();
    auto watchB = platform::listen(*container, list, [](const auto*, const auto&) {});
    auto holdB = platform::listen(*container, adminSpaceRequestsActionProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return shownIds() == std::vector<std::string>{std::string(kMemberB) + "-request"}; }));
    approveHold.release();
    ASSERT_TRUE(settleOpen([&] { return approving.isReady(); }));
    settleFor(200ms);

    // The sign-out cancels A's call, or A's call learns its own answer;
    // either way B's session holds none of it.
    if (!approving.hasError())
        EXPECT_EQ(approving.get().spaceId, std::optional<std::string>(std::string(kMemberA) + "-space"));
    const auto state = platform::read(*container, adminSpaceRequestsActionProvider);
    EXPECT_TRUE(state.hasValue() && !state.isLoading() && !state.hasError());
    EXPECT_EQ(*state.valueOrNull(), std::nullopt) << "B's notifier was never set by A's answer";
    ASSERT_TRUE(settleOpen([&] { return !shownIds().empty(); }));
    EXPECT_EQ(shownIds(), std::vector<std::string>{std::string(kMemberB) + "-request"});
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GE(listReaders.size(), 2u);
    EXPECT_EQ(listReaders.front(), kMemberA);
    for (std::size_t i = 1; i < listReaders.size(); ++i) EXPECT_EQ(listReaders[i], kMemberB) << i;
    watchB.close();
    holdB.close();
}

}  // namespace
}  // namespace quorvane::two_member
