// The pending-invitation banner across a change of member: A accepts on the
// banner and B signs in before the answer; B sees no snackbar, no
// navigation, and only B's own invitations once B's dismissals are read.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "app/config/root/root_providers.h"
#include "app/views/invites/pending_invite_recovery.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "platform/prefs/preferences.h"
#include "platform/router/router.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class InviteBannerTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/invites/pending", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req).value_or("");
            Json invites = Json::array();
            if (member == kMemberA) invites.push_back({{"id", "for-a"}, {"email", "member-a@example.com"}});
            if (member == kMemberB) {
                invites.push_back({{"id", "for-b-1"}, {"email", "member-b@example.com"}, {"inviterName", "Ben"}});
                invites.push_back({{"id", "for-b-2"}, {"email", "member-b@example.com"}, {"inviterName", "Cara"}});
            }
            res.set_content(Json{{"invites", invites}}.dump(), "application/json");
        });
        server.server().Get("/invites", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":[]})", "application/json");
        });
        server.server().Patch(R"(/invites/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            if (bearerMemberOf(req) == kMemberA) acceptHold.pass();
            res.set_content(Json{{"id", std::string(req.matches[1])}, {"accepted", true}}.dump(), "application/json");
        });
    }
    void TearDown() override {
        acceptHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }
    void pumpGtk() {
        for (int i = 0; i < 20 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    bool offers(const char* id) { return recovery && recovery->offered() && recovery->offered()->id == id; }

    WireHold acceptHold;
    std::unique_ptr<Gtk::Window> window;
    PendingInviteRecovery* recovery = nullptr;
    platform::SnackbarHost* snacks = nullptr;
    std::shared_ptr<platform::Router> router;
};

TEST_F(InviteBannerTwoMemberTest, AsAcceptanceAnsweredAfterTheSwitchLeavesBsBannerAlone) {
    viewtest::startGtk();
    // B dismissed B's first invitation on this device before.
    auto prefs = platform::read(*container, sharedPreferencesProvider);
    ASSERT_TRUE(prefs);
    auto kept = prefs->setBool(PendingInviteRecovery::dismissalKey(kMemberB, "for-b-1"), true);
    settleFor(std::chrono::milliseconds(20));

    signIn(kMemberA);
    platform::RouterConfig config;
    auto page = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<Gtk::Label>("page");
    };
    config.routes = {platform::GoRoute{.path = "/", .builder = page},
                     platform::GoRoute{.path = "/invites", .builder = page},
                     platform::GoRoute{.path = "/space/:id", .builder = page}};
    router = platform::Router::create(config);
    router->go("/");
    settleFor(std::chrono::milliseconds(20));
    ASSERT_EQ(router->location(), "/");
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 700);
    snacks = Gtk::make_managed<platform::SnackbarHost>();
    recovery = Gtk::make_managed<PendingInviteRecovery>(*container, *Gtk::make_managed<Gtk::Label>("page"), router.get());
    snacks->add(*recovery);
    window->add(*snacks);
    window->show_all();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return offers("for-a");
    }));

    acceptHold.hold();
    recovery->acceptButton()->clicked();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return acceptHold.arrived() == 1;
    }));
    EXPECT_TRUE(recovery->accepting());

    switchToB();
    // B's banner waits until B's dismissals are read.
    pumpGtk();
    EXPECT_FALSE(offers("for-a"));
    acceptHold.release();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return offers("for-b-2");
    })) << (recovery->offered() ? recovery->offered()->id.value_or("") : "none");
    settleFor(std::chrono::milliseconds(200));
    pumpGtk();
    EXPECT_TRUE(offers("for-b-2")) << "B's first was dismissed by B";
    EXPECT_FALSE(recovery->accepting());
    EXPECT_EQ(snacks->currentMessage(), "") << "no word of A's answer";
    EXPECT_EQ(router->location(), "/") << "no navigation for A's answer";
    EXPECT_FALSE(prefs->getBool(PendingInviteRecovery::dismissalKey(kMemberA, "for-b-2")));
}

}  // namespace
}  // namespace quorvane::two_member
