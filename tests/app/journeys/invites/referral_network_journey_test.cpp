// The member's private referral network through the application wired as
// main() wires it, against the local backend in this process: the demo
// member hides Grace Liu from "Refers to me" on the colleagues page and
// brings her back with "Undo", adds Sam Okafor from his profile, and
// reports his profile from its menu over the TLS gRPC.
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <string>

#include "app/config/router/app_router.h"
#include "app/config/router/records/users.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "app/views/discover/discover_page.h"
#include "app/views/profile/components/profile_block_menu.h"
#include "app/views/referral/profile_referral_section.h"
#include "app/views/referral/referral_network_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/config/quorvane_app/app_journey.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& label) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == label && b->get_mapped()) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = buttonLabelled(child, label)) return found;
    return nullptr;
}

class ReferralNetworkJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        backendGrpc = true;
        backendSettings["referral-network"] = "on";
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        openTheApp(1440, 900,
                   {grpcTransportConfigProvider.overrideWithValue(GrpcTransportConfig{
                       "https://127.0.0.1:" + std::to_string(server->grpcPort()), "", server->grpcRootCertificatePem()})});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    Gtk::Button* button(const std::string& name) { return viewtest::mappedOf<Gtk::Button>(window.get(), name); }
    int rowsOf(const std::string& id) {
        int n = 0;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "referral_row_" + id))
            if (w->get_mapped()) ++n;
        return n;
    }
    std::string notice() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : "";
    }
    void narrowAndShoot(const std::string& name) {
        saveScreenshot(name + "-1440");
        window->resize(900, 900);
        ASSERT_TRUE(runAdvancing([&] { return window->get_allocated_width() == 900; }));
        saveScreenshot(name + "-900");
        window->resize(1440, 900);
        ASSERT_TRUE(runAdvancing([&] { return window->get_allocated_width() == 1440; }));
    }
};

TEST_F(ReferralNetworkJourneyTest, OnTheColleaguesPageGraceIsHiddenAndBroughtBackWithUndo) {
    const std::string grace = devserver::demoMemberId("grace-liu");
    router().push("/colleagues").ignore();
    const auto page = [&] { return dynamic_cast<ColleaguesPage*>(onScreen("colleagues-page")); };
    ASSERT_TRUE(runAdvancing([&] { return page() && page()->discover().tabs() && page()->get_mapped(); }));
    // The network tab, as the member opens it.
    CTabBar* tabs = page()->discover().tabs();
    for (std::size_t i = 0; i < 3; ++i)
        if (tabs->shownText(i) == "My network") tabs->tab(i).clicked();
    ASSERT_TRUE(runAdvancing([&] { return page()->discover().myNetworkSegments() != nullptr; }));
    platform::SegmentedControl* segments = page()->discover().myNetworkSegments();
    ASSERT_NE(segments, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return segments->segment("referrals") != nullptr; }))
        << "the network is offered to the demo member";
    segments->segment("referrals")->clicked();
    ASSERT_TRUE(runAdvancing([&] { return rowsOf(grace) == 2; })) << "Grace refers to her and is referred to";
    narrowAndShoot("referral-network");

    ASSERT_NE(button("referral_hide_" + grace), nullptr);
    button("referral_hide_" + grace)->clicked();
    ASSERT_TRUE(runAdvancing([&] { return rowsOf(grace) == 1; })) << "she leaves Refers to me";
    EXPECT_EQ(notice(), "Hidden from Refers to me: Grace Liu");
    EXPECT_EQ(button("referral_hide_" + grace), nullptr);
    saveScreenshot("referral-network-hidden-1440");

    Gtk::Button* undo = buttonLabelled(platform::SnackbarHost::root(), "Undo");
    ASSERT_NE(undo, nullptr);
    undo->clicked();
    ASSERT_TRUE(runAdvancing([&] { return rowsOf(grace) == 2; })) << "Undo brings her back";
    EXPECT_NE(button("referral_hide_" + grace), nullptr);
}

TEST_F(ReferralNetworkJourneyTest, FromSamsProfileTheDemoMemberAddsHimAndReportsTheProfile) {
    const std::string sam = devserver::demoMemberId("sam-okafor");
    PublicProfilePageRoute route;
    route.uid = sam;
    route.push(router()).ignore();
    const auto section = [&] {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "profile-referral-section", false))
            if (auto* s = dynamic_cast<ProfileReferralSection*>(w); s && s->shownPart() != "none") return s;
        return static_cast<ProfileReferralSection*>(nullptr);
    };
    ASSERT_TRUE(runAdvancing([&] { return section() && section()->get_mapped(); }));
    EXPECT_EQ(section()->shownPart(), "add");
    narrowAndShoot("profile-referral-add");
    section()->addButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return section() && section()->shownPart() == "in-network"; }))
        << notice();
    EXPECT_EQ(notice(), "");
    saveScreenshot("profile-referral-in-network-1440");

    // The profile's menu offers "Report" while the switch is on.
    auto* menu = dynamic_cast<ProfileBlockMenu*>(onScreen("profile-overflow-menu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return menu->get_mapped(); }));
    ASSERT_TRUE(runAdvancing([&] {
        const auto entries = menu->entries();
        return std::find(entries.begin(), entries.end(), ProfileBlockMenu::Entry::report) != entries.end();
    })) << "the switch is on";
    menu->clicked();
    const auto report = [&]() -> Gtk::Button* {
        return menu->popover() ? viewtest::mappedOf<Gtk::Button>(menu->popover(), "profile-report-member") : nullptr;
    };
    ASSERT_TRUE(runAdvancing([&] { return report() != nullptr; }));
    report()->clicked();
    const auto reason = [&] { return viewtest::mappedOf<platform::CountedTextView>(window.get(), "report-reason"); };
    ASSERT_TRUE(runAdvancing([&] { return reason() != nullptr; }));
    reason()->view().get_buffer()->insert_at_cursor("Posts the same course link under every case.");
    saveScreenshot("profile-report-1440");
    button("report-send")->clicked();
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return notice() == "Thanks. Staff will take a look."; })) << notice();
}

}  // namespace
