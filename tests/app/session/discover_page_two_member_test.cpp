// The Discover page across a change of member: A's member list and A's
// referral network, still on the wire when A signs out and B signs in, never
// reach B's page.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/discover/discover_page.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/discover/discover_test_support.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class DiscoverPageTwoMemberTest : public TwoMemberTest {
protected:
    static std::string bearerMember(const httplib::Request& req) {
        std::string bearer = req.get_header_value("Authorization");
        if (bearer.rfind("Bearer ", 0) == 0) bearer = bearer.substr(7);
        return subjectOf(bearer).value_or("");
    }
    void addRoutes() override {
        // Each member's list holds one member of their own.
        server.server().Get("/users", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMember(req);
            if (member == kMemberA) listHold.pass();
            Json rows = Json::array({{{"id", member + "-mate"}, {"firstName", "Mate"}, {"lastName", "Of " + member}}});
            res.set_content(rows.dump(), "application/json");
        });
        // A has a referral network; B has none.
        server.server().Get("/users/me/referrals", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMember(req);
            if (member != kMemberA) {
                res.status = 404;
                res.set_content(R"({"error":"not_found"})", "application/json");
                return;
            }
            referralHold.pass();
            Json person{{"id", "a-referral"}, {"firstName", "Referral"}, {"lastName", "Of member-a"}};
            res.set_content(Json{{"referTo", Json::array({person})}, {"referredBy", Json::array()}}.dump(),
                            "application/json");
        });
        server.server().Get("/users/me/suggestions", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":[]})", "application/json");
        });
    }
    void TearDown() override {
        listHold.release();
        referralHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }
    void pumpGtk() {
        for (int i = 0; i < 20 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    // Every label's text, the rows a list builds inside its own container too.
    static void allLabels(GtkWidget* w, std::vector<std::string>& out) {
        if (!gtk_widget_get_visible(w)) return;
        if (GTK_IS_LABEL(w)) out.push_back(gtk_label_get_text(GTK_LABEL(w)));
        if (GTK_IS_CONTAINER(w))
            gtk_container_forall(
                GTK_CONTAINER(w),
                +[](GtkWidget* child, gpointer data) { allLabels(child, *static_cast<std::vector<std::string>*>(data)); },
                &out);
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        allLabels(GTK_WIDGET(window->gobj()), out);
        return out;
    }
    bool showsTextWith(const std::string& part) {
        for (const auto& t : texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }

    WireHold listHold;
    WireHold referralHold;
    std::unique_ptr<Gtk::Window> window;
    DiscoverPage* page = nullptr;
};

TEST_F(DiscoverPageTwoMemberTest, AsListsStillOnTheWireNeverReachBsPage) {
    viewtest::startGtk();
    signIn(kMemberA);
    listHold.hold();
    referralHold.hold();
    page = Gtk::make_managed<DiscoverPage>(*container, true);
    window = discovertest::windowWith(*container, *page, 1440, 900);
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return listHold.arrived() > 0 && referralHold.arrived() > 0;
    }));

    // A's page is still up while A signs out and B signs in, its loads held;
    // B then opens the page afresh, as the app does after a sign-in.
    switchToB();
    listHold.release();
    referralHold.release();
    settleFor(std::chrono::milliseconds(200));
    pumpGtk();
    window.reset();
    page = Gtk::make_managed<DiscoverPage>(*container, true);
    window = discovertest::windowWith(*container, *page, 1440, 900);
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return showsTextWith("Of member-b");
    })) << ::testing::PrintToString(texts()) << " error " << page->showsError() << " tab " << page->shownTab()
        << " list " << platform::read(*container, allUsersControllerProvider).hasValue() << " loading "
        << platform::read(*container, allUsersControllerProvider).isLoading() << " size "
        << (platform::read(*container, allUsersControllerProvider).valueOrNull()
                ? platform::read(*container, allUsersControllerProvider).valueOrNull()->size()
                : 99);
    settleFor(std::chrono::milliseconds(300));
    pumpGtk();

    EXPECT_FALSE(showsTextWith("Of member-a")) << ::testing::PrintToString(texts());
    const auto members = platform::read(*container, allUsersControllerProvider);
    ASSERT_TRUE(members.valueOrNull());
    for (const UserModel& m : *members.valueOrNull()) EXPECT_NE(m.id, std::string(kMemberA) + "-mate");
    // B has no referral network: no "Referrals", nothing of A's.
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return platform::read(*container, referralNetworkProvider).hasValue();
    }));
    EXPECT_FALSE(platform::read(*container, referralNetworkProvider).valueOrNull()->enabled);
    pumpGtk();
    ASSERT_NE(page->myNetworkSegments(), nullptr);
    EXPECT_EQ(page->myNetworkSegments()->segment("referrals"), nullptr);
}

}  // namespace
}  // namespace quorvane::two_member
