// The referral network and the referral standing across a change of member:
// the demo member's reads are still on the wire when she signs out and Grace
// Liu signs in, and Grace sees only her own.
#include "tests/app/session/two_member_harness.h"

#include <nlohmann/json.hpp>

#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/referral_invite/referral_invite_providers.h"
#include "tests/app/views/referral_invite/scripted_referrals.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class ReferralNetworkTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/users/me/referrals", [this](const httplib::Request& req, httplib::Response& res) {
            std::string bearer = req.get_header_value("Authorization");
            if (bearer.rfind("Bearer ", 0) == 0) bearer = bearer.substr(7);
            const std::string member = subjectOf(bearer).value_or("");
            if (member == kMemberA) networkHold.pass();
            Json person{{"id", member + "-colleague"}, {"followId", member + "-link"}, {"firstName", "Of"},
                        {"lastName", member}};
            res.set_content(Json{{"referTo", Json::array({person})}, {"referredBy", Json::array({person})}}.dump(),
                            "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {referralInviteRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ReferralInviteRepository>(referrals))};
    }
    void TearDown() override {
        networkHold.release();
        if (referrals->heldSummary) referrals->heldSummary->setValue(summaryOf("a-code"));
        TwoMemberTest::TearDown();
    }
    static ReferralSummary summaryOf(const std::string& code) {
        ReferralSummary s;
        s.code = code;
        return s;
    }
    void watchBoth() {
        network = platform::listen(*container, referralNetworkProvider, [](const auto*, const auto&) {});
        summary = platform::listen(*container, referralSummaryProvider, [](const auto*, const auto&) {});
    }
    bool bothLoaded() {
        return platform::read(*container, referralNetworkProvider).hasValue() &&
               platform::read(*container, referralSummaryProvider).hasValue();
    }

    WireHold networkHold;
    std::shared_ptr<referraltest::ScriptedReferrals> referrals = std::make_shared<referraltest::ScriptedReferrals>();
    platform::ProviderSubscription network;
    platform::ProviderSubscription summary;
};

TEST_F(ReferralNetworkTwoMemberTest, TheNextMemberSeesOnlyHerOwnNetworkAndStanding) {
    signIn(kMemberA);
    networkHold.hold();
    referrals->holdNextSummary = true;
    watchBoth();
    ASSERT_TRUE(settleOpen([&] { return networkHold.arrived() > 0 && referrals->heldSummary.has_value(); }));
    EXPECT_TRUE(platform::read(*container, referralNetworkProvider).isLoading());

    // A's reads are held while A signs out and B signs in; B's own answer
    // comes first, A's late answers after it.
    referrals->summary = summaryOf("b-code");
    switchToB();
    watchBoth();
    ASSERT_TRUE(settleOpen([&] { return bothLoaded(); }));
    referrals->heldSummary->setValue(summaryOf("a-code"));
    networkHold.release();
    settleFor(std::chrono::milliseconds(300));

    const auto shown = platform::read(*container, referralNetworkProvider);
    ASSERT_TRUE(shown.hasValue());
    const ReferralNetwork& mine = *shown.valueOrNull();
    ASSERT_EQ(mine.referTo.size(), 1u);
    EXPECT_EQ(mine.referTo[0].id, std::string(kMemberB) + "-colleague");
    ASSERT_EQ(mine.referredBy.size(), 1u);
    EXPECT_EQ(mine.referredBy[0].followId, std::string(kMemberB) + "-link");
    EXPECT_EQ(platform::read(*container, referralSummaryProvider).valueOrNull()->code, "b-code");
}

}  // namespace
}  // namespace quorvane::two_member
