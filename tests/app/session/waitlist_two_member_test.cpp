// The waiting list's review state across a change of member: an
// administrator's list, counts and approval still on the wire when they
// sign out never reach the member who signs in next.
#include "tests/app/session/two_member_harness.h"

#include "app/repositories/waitlist/waitlist_providers.h"

namespace quorvane::two_member {
namespace {

std::string waitlistPageFor(const std::optional<std::string>& member) {
    nlohmann::ordered_json applications = nlohmann::ordered_json::array();
    if (member == "member-a")
        applications.push_back({{"id", "seen-by-a"},
                                {"email", "applicant@clinic.test"},
                                {"applicationData", nlohmann::ordered_json::object()},
                                {"appliedAt", "2026-03-04T15:20:00Z"},
                                {"status", "pending"}});
    return nlohmann::ordered_json{{"success", true}, {"data", {{"applications", applications}}}}.dump();
}

class WaitlistTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/api/admin/waitlist", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            if (member == kMemberA) listHold.pass();
            res.set_content(waitlistPageFor(member), "application/json");
        });
        server.server().Get("/api/waitlist/count", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            if (member == kMemberA) countHold.pass();
            res.set_content(member == kMemberA ? R"({"count": 12})" : R"({"count": 0})", "application/json");
        });
        server.server().Post(R"(/api/admin/waitlist/approve/(.*))",
                             [this](const httplib::Request&, httplib::Response& res) {
                                 approveHold.pass();
                                 res.set_content(R"({"success": true, "message": "Approved.",)"
                                                 R"( "data": {"email": "applicant@clinic.test"}})",
                                                 "application/json");
                             });
    }
    void TearDown() override {
        listHold.release();
        countHold.release();
        approveHold.release();
        TwoMemberTest::TearDown();
    }

    WireHold listHold;
    WireHold countHold;
    WireHold approveHold;
};

TEST_F(WaitlistTwoMemberTest, AListAndACountOfAsAnsweredAfterTheSwitchAreNotBs) {
    signIn(kMemberA);
    const WaitlistQueryParams key{std::string("pending"), 20, 0, "applied_at", "desc"};
    listHold.hold();
    countHold.hold();
    auto list = platform::listen(*container, waitlistApplicationsProvider(key), [](auto*, auto&) {});
    auto count = platform::listen(*container, pendingApplicationsCountProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() == 1 && countHold.arrived() == 1; }));
    list.close();
    count.close();

    switchToB();
    listHold.release();
    countHold.release();
    settleFor(std::chrono::milliseconds(200));
    auto listB = platform::listen(*container, waitlistApplicationsProvider(key), [](auto*, auto&) {});
    auto countB = platform::listen(*container, pendingApplicationsCountProvider, [](auto*, auto&) {});
    auto pageB = platform::readFuture(*container, waitlistApplicationsProvider(key));
    auto countOfB = platform::readFuture(*container, pendingApplicationsCountProvider);
    ASSERT_TRUE(settleOpen([&] { return pageB.isReady() && countOfB.isReady(); }));
    ASSERT_FALSE(pageB.hasError());
    EXPECT_TRUE(pageB.get().empty());
    EXPECT_EQ(countOfB.get(), 0);
}

TEST_F(WaitlistTwoMemberTest, AnApprovalOfAsAnsweredAfterTheSwitchLeavesBsNotifierEmpty) {
    signIn(kMemberA);
    approveHold.hold();
    auto watching = platform::listen(*container, waitlistActionProvider, [](auto*, auto&) {});
    auto approving = platform::notifier(*container, waitlistActionProvider)->approveApplication("app-1", "");
    ASSERT_TRUE(settleOpen([&] { return approveHold.arrived() == 1; }));
    watching.close();

    switchToB();
    auto watchingB = platform::listen(*container, waitlistActionProvider, [](auto*, auto&) {});
    approveHold.release();
    settleOpen([&] { return approving.isReady(); });
    settleFor(std::chrono::milliseconds(100));
    const auto& stateOfB = platform::read(*container, waitlistActionProvider);
    ASSERT_TRUE(stateOfB.hasValue());
    EXPECT_FALSE(stateOfB.value()->has_value());
}

}  // namespace
}  // namespace quorvane::two_member
