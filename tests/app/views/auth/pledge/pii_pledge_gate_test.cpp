// The pledge gate in front of a signed-in member who owes the pledge: it
// covers the app and swallows Back; a one-second hold sends the pledge
// once, an early release sends nothing; under reduced motion the box and
// "Agree and continue" do it; a refused pledge offers "Try again".
#include "../auth_view_test_support.h"

#include <gtkmm/label.h>

#include "app/models/user/user_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/views/auth/pledge/pii_pledge_views.h"
#include "app/views/shared/widgets/c_button.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace std::chrono_literals;

namespace {

constexpr const char* kNoPledgeEmail = "noor.khalil@quorvane.test";

// Refuses the first `failures` pledges, then records them.
class FlakyPledges final : public PiiPledgeRepository {
public:
    explicit FlakyPledges(int failures) : failures_(failures) {}
    platform::Future<void> acceptPledge(std::string version) override {
        versions.push_back(version);
        if (failures_-- > 0) return platform::makeFailedFuture<void>(std::runtime_error("no"));
        return platform::makeReadyFuture();
    }
    std::vector<std::string> versions;

private:
    int failures_;
};

class PiiPledgeGateTest : public AuthViewTest {
protected:
    void signInAs(const std::string& email, std::vector<platform::ProviderOverride> extra = {}) {
        makeContainer(std::move(extra));
        auto hold = platform::listen(*container, authControllerProvider, [](const auto*, const auto&) {});
        auto login = platform::notifier(*container, authControllerProvider)->login(email, kDemoPassword);
        ASSERT_TRUE(runAdvancing([&] { return login.isReady(); }));
        member = platform::listen(*container, currentUserProvider, [](const auto*, const auto&) {}, true);
        ASSERT_TRUE(runAdvancing([&] { return platform::read(*container, currentUserProvider).has_value(); }));
    }
    void mountGate(std::optional<bool> fallback) {
        router = AppRouter::authenticatedRouterConfig(*container);
        child = Gtk::make_managed<Gtk::Label>("the app");
        gate = Gtk::make_managed<PiiPledgeGate>(*container, *child, *router, fallback);
        show(*gate);
    }
    std::size_t pledgesSent(std::size_t atLeast = 0) { return requestsTo("POST /users/me/pii-pledge", atLeast); }

    platform::ProviderSubscription member;
    std::shared_ptr<platform::Router> router;
    Gtk::Label* child = nullptr;
    PiiPledgeGate* gate = nullptr;
};

TEST_F(PiiPledgeGateTest, AOneSecondHoldSendsThePledgeOnceAndAnEarlyReleaseNothing) {
    signInAs(kNoPledgeEmail);
    mountGate(false);
    ASSERT_TRUE(gate->required());
    ASSERT_NE(gate->screen(), nullptr);
    EXPECT_FALSE(child->is_sensitive());
    EXPECT_TRUE(gate->backClaimed());
    EXPECT_TRUE(router->backDispatcher().handleBack());
    EXPECT_EQ(find<Gtk::Widget>("piiPledgeGate.signOut") != nullptr, true);

    HoldToAgreeButton* hold = gate->screen()->content()->holdButton();
    ASSERT_NE(hold, nullptr);
    hold->pressDown();
    loop.advance(600ms);
    loop.runUntilIdle();
    EXPECT_GT(hold->progress(), 0.4);
    hold->release();
    // The bar runs back in 300 ms; nothing is agreed.
    loop.advance(350ms);
    loop.runUntilIdle();
    EXPECT_EQ(hold->progress(), 0.0);
    loop.advance(2s);
    loop.runUntilIdle();
    EXPECT_FALSE(hold->completed());
    EXPECT_EQ(pledgesSent(), 0u);

    hold->pressDown();
    ASSERT_TRUE(runAdvancing([&] { return !gate->required(); }));
    EXPECT_EQ(pledgesSent(1), 1u);
    EXPECT_EQ(gate->screen(), nullptr);
    EXPECT_TRUE(child->is_sensitive());
    EXPECT_FALSE(gate->backClaimed());
    // The member's record now carries the version.
    ASSERT_TRUE(runAdvancing([&] {
        auto member = platform::read(*container, currentUserProvider);
        return member && member->piiPledgeVersion == std::string(kCurrentPiiPledgeVersion);
    }));
    EXPECT_EQ(pledgesSent(), 1u);
}

TEST_F(PiiPledgeGateTest, TheCheckboxPathUnderReducedMotion) {
    signInAs(kNoPledgeEmail);
    mountGate(true);
    PiiPledgeContent* content = gate->screen()->content();
    ASSERT_EQ(content->holdButton(), nullptr);
    ASSERT_NE(content->checkbox(), nullptr);
    EXPECT_FALSE(content->agreeButton()->enabled());
    content->agreeButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(pledgesSent(), 0u);
    content->checkbox()->set_active(true);
    EXPECT_TRUE(content->agreeButton()->enabled());
    content->agreeButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return !gate->required(); }));
    EXPECT_EQ(pledgesSent(1), 1u);
}

TEST_F(PiiPledgeGateTest, ARefusedPledgeOffersTryAgain) {
    auto pledges = std::make_shared<FlakyPledges>(1);
    signInAs(kNoPledgeEmail, {piiPledgeRepositoryProvider.overrideWithValue(pledges)});
    mountGate(true);
    PiiPledgeContent* content = gate->screen()->content();
    content->checkbox()->set_active(true);
    content->agreeButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return gate->screen()->failureMessage().has_value(); }));
    EXPECT_EQ(*gate->screen()->failureMessage(),
              "We couldn't save your agreement. Check your connection and try again.");
    EXPECT_TRUE(gate->required());
    ASSERT_NE(gate->screen()->retryButton(), nullptr);
    gate->screen()->retryButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return !gate->required(); }));
    EXPECT_EQ(pledges->versions, (std::vector<std::string>{kCurrentPiiPledgeVersion, kCurrentPiiPledgeVersion}));
}

TEST_F(PiiPledgeGateTest, AMemberWhoMadeThePledgeNeverSeesTheGate) {
    signInAs(kDemoEmail);
    mountGate(false);
    EXPECT_FALSE(gate->required());
    EXPECT_EQ(gate->screen(), nullptr);
    EXPECT_FALSE(router->backDispatcher().handleBack() && gate->backClaimed());
}

// Fails closed: a record without the key owes the pledge; any recorded
// version, even an old one, satisfies it.
TEST(PiiPledgeGateRequiredTest, TheTable) {
    auto member = [](std::optional<std::string> version, bool known) {
        UserModel m;
        m.id = "m1";
        m.piiPledgeVersion = std::move(version);
        m.piiPledgeVersionKnown = known;
        return std::optional<UserModel>(m);
    };
    struct Case {
        std::optional<std::string> accepted;
        AuthStatus status;
        std::optional<UserModel> member;
        bool required;
    };
    const std::vector<Case> cases = {
        {std::nullopt, AuthStatus::authenticated, member(std::nullopt, true), true},
        {std::nullopt, AuthStatus::authenticated, member("   ", true), true},
        {std::nullopt, AuthStatus::authenticated, member(std::nullopt, false), true},
        {std::nullopt, AuthStatus::authenticated, member("2024-01-01", true), false},
        {std::string("m1"), AuthStatus::authenticated, member(std::nullopt, true), false},
        {std::string("m2"), AuthStatus::authenticated, member(std::nullopt, true), true},
        {std::nullopt, AuthStatus::unauthenticated, member(std::nullopt, true), false},
        {std::nullopt, AuthStatus::authenticated, std::nullopt, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(piiPledgeGateRequired(cases[i].accepted, cases[i].status, cases[i].member), cases[i].required) << i;
}

}  // namespace
