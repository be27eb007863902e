// Member A's CE offerings of a space, and one offering, still on the wire
// when A signs out and member B signs in: B's lists are B's alone, A's late
// answers land nowhere, and B's reads go out with B's bearer.
#include "tests/app/session/two_member_harness.h"

#include "app/views/spaces/ce_offerings/ce_offering_providers.h"

namespace quorvane::two_member {
namespace {

class CeOfferingsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        // Each member's answer names the member, so a late one is told apart.
        auto answer = [this](const httplib::Request& req, httplib::Response& res, bool one) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.push_back(member);
            }
            if (member == kMemberA) hold.pass();
            nlohmann::json offering{{"id", member + "-offering"},
                                    {"title", member + "'s meeting"},
                                    {"held_on", "2026-02-12"},
                                    {"hours", 2},
                                    {"attendees", nlohmann::json::array({member})}};
            const nlohmann::json body = one ? nlohmann::json{{"offering", offering}}
                                            : nlohmann::json{{"offerings", nlohmann::json::array({offering})}};
            res.set_content(body.dump(), "application/json");
        };
        server.server().Get("/spaces/club/ce_offerings", [answer](const httplib::Request& req, httplib::Response& res) {
            answer(req, res, false);
        });
        server.server().Get("/spaces/club/ce_offerings/o1", [answer](const httplib::Request& req, httplib::Response& res) {
            answer(req, res, true);
        });
    }
    std::vector<std::string> listed() {
        auto v = platform::read(*container, ceOfferingsProvider("club"));
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading() && !v.hasError())
            for (const CeOffering& o : *v.value()) out.push_back(o.id);
        return out;
    }
    std::vector<std::string> attendeesOfOne() {
        auto v = platform::read(*container, ceOfferingProvider(CeOfferingKey{"club", "o1"}));
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading() && !v.hasError())
            for (const CeOfferingAttendee& a : v.value()->attendees) out.push_back(a.userId);
        return out;
    }

    WireHold hold;
    std::vector<std::string> readers;
};

TEST_F(CeOfferingsTwoMemberTest, AsOfferingsInFlightAtTheSwitchNeverReachB) {
    hold.hold();
    auto list = platform::listen(*container, ceOfferingsProvider("club"), [](const auto*, const auto&) {});
    auto one = platform::listen(*container, ceOfferingProvider(CeOfferingKey{"club", "o1"}), [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return hold.arrived() == 2; }));
    list.close();
    one.close();

    switchToB();
    auto listB = platform::listen(*container, ceOfferingsProvider("club"), [](const auto*, const auto&) {});
    auto oneB = platform::listen(*container, ceOfferingProvider(CeOfferingKey{"club", "o1"}), [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return !listed().empty() && !attendeesOfOne().empty(); }));
    hold.release();
    settleFor(300ms);

    EXPECT_EQ(listed(), std::vector<std::string>{std::string(kMemberB) + "-offering"});
    EXPECT_EQ(attendeesOfOne(), std::vector<std::string>{kMemberB});
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GE(readers.size(), 4u);
    for (std::size_t i = 2; i < readers.size(); ++i) EXPECT_EQ(readers[i], kMemberB) << i;
    listB.close();
    oneB.close();
}

}  // namespace
}  // namespace quorvane::two_member
