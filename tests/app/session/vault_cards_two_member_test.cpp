// The vault overview's cards across a change of member, in a real window:
// A's sharing change is held on the wire while A signs out (the page goes)
// and B signs in and opens the card; A's refusal then arrives. B's card
// shows B's practice alone, no word of A's change, every switch free. A's
// hand-off dismissal is A's: B still sees the card's value unset.
#include "tests/app/session/two_member_window.h"

#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/practice_handoff_card.h"
#include "app/views/settings/credentials/widgets/sharing_card.h"
#include "platform/prefs/preferences.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class VaultCardsTwoMemberTest : public TwoMemberWindowTest {
protected:
    void SetUp() override {
        viewtest::startGtk();
        TwoMemberTest::SetUp();
    }
    void addRoutes() override {
        server.server().Get("/api/credentials/sharing", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            Json consents = Json::array();
            if (member == kMemberA) consents.push_back({{"space_id", "a-left"}, {"space_name", "A's old practice"}});
            res.set_content(Json{{"consents", consents}}.dump(), "application/json");
        });
        server.server().Put(R"(/api/credentials/sharing/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                puts.push_back(bearerMemberOf(req).value_or("") + " " + req.path);
            }
            shareHold.pass();
            res.status = 403;
            res.set_content(R"({"error": "forbidden", "message": "A's practice refused."})", "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        // Each member's one practice, by the member signed in.
        return {credentialPracticeSpacesProvider.overrideWith(
            [](platform::Ref ref) -> platform::Future<std::vector<SpaceModel>> {
                const std::optional<std::string> member = ref.watch(currentUserIdProvider);
                if (!member) return platform::makeReadyFuture(std::vector<SpaceModel>{});
                SpaceModel s;
                s.id = *member + "-practice";
                s.name = *member + "'s practice";
                return platform::makeReadyFuture(std::vector<SpaceModel>{s});
            })};
    }
    void openCard() {
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        placeInWindow(*holder, 900, 600);
        card = Gtk::make_managed<SharingCard>(*container);
        holder->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        pumpGtk();
    }
    void closeCard() {
        gtk_widget_destroy(GTK_WIDGET(card->gobj()));
        card = nullptr;
        pumpGtk();
    }

    WireHold shareHold;
    std::vector<std::string> puts;
    Gtk::Box* holder = nullptr;
    SharingCard* card = nullptr;
};

TEST_F(VaultCardsTwoMemberTest, AsSharingChangeAnsweredAfterTheSwitchShowsNothingToB) {
    signIn(kMemberA);
    openCard();
    ASSERT_TRUE(shownWhen([&] { return card->switchFor("a-left") != nullptr && card->switchFor("member-a-practice"); }));
    shareHold.hold();
    card->switchFor("member-a-practice")->set_active(true);
    ASSERT_TRUE(shownWhen([&] { return shareHold.arrived() == 1; }));
    EXPECT_TRUE(card->sending("member-a-practice"));

    closeCard();
    switchToB();
    openCard();
    ASSERT_TRUE(shownWhen([&] { return card->switchFor("member-b-practice") != nullptr; }));
    shareHold.release();
    settleFor(std::chrono::seconds(1));
    pumpGtk();

    EXPECT_EQ(card->switchFor("member-a-practice"), nullptr);
    EXPECT_EQ(card->switchFor("a-left"), nullptr) << "A's consents are not B's";
    ASSERT_NE(card->switchFor("member-b-practice"), nullptr);
    EXPECT_FALSE(card->switchFor("member-b-practice")->get_active());
    EXPECT_TRUE(card->switchFor("member-b-practice")->get_sensitive());
    EXPECT_TRUE(card->lastNotice().empty());
    EXPECT_TRUE(snackbars->currentMessage().empty()) << "B is shown: " << snackbars->currentMessage();
    std::lock_guard<std::mutex> lock(backendMutex);
    EXPECT_EQ(puts, std::vector<std::string>{std::string(kMemberA) + " /api/credentials/sharing/member-a-practice"});
}

TEST_F(VaultCardsTwoMemberTest, AsHandoffDismissalIsAsAloneAndKeptForHer) {
    signIn(kMemberA);
    auto watching = platform::listen(*container, practiceHandoffDismissedProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return !platform::read(*container, practiceHandoffDismissedProvider); }));
    platform::notifier(*container, practiceHandoffDismissedProvider)->dismiss();
    EXPECT_TRUE(platform::read(*container, practiceHandoffDismissedProvider));
    std::shared_ptr<platform::Preferences> prefs = platform::read(*container, sharedPreferencesProvider);
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(settleOpen([&] { return prefs->getBool(practiceHandoffKey(kMemberA)) == std::optional<bool>(true); }));

    switchToB();
    ASSERT_TRUE(settleOpen([&] { return !platform::read(*container, practiceHandoffDismissedProvider); }));
    EXPECT_FALSE(platform::read(*container, practiceHandoffDismissedProvider)) << "A's dismissal hid B's card";
    EXPECT_EQ(prefs->getBool(practiceHandoffKey(kMemberB)), std::nullopt);
    EXPECT_FALSE(prefs->containsKey("practice_handoff_dismissed_"));
    // Back to A: hers is still there, kept on the device through both sign-outs.
    signOut();
    EXPECT_EQ(prefs->getBool(practiceHandoffKey(kMemberA)), std::optional<bool>(true));
    signIn(kMemberA);
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, practiceHandoffDismissedProvider); }));
    watching.close();
}

}  // namespace
}  // namespace quorvane::two_member
