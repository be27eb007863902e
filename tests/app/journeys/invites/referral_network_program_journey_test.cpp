// The member's referral network through the wired application against the
// local backend program, read over the accessibility bus as assistive
// technology reads it: the two lists with their named actions, the hidden
// notice with "Undo", and Grace Liu back in "Refers to me" after it.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/router/app_router.h"
#include "app/views/discover/discover_page.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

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

bool listed(const nlohmann::ordered_json& people, const std::string& id) {
    for (const auto& p : people)
        if (p.value("id", "") == id) return true;
    return false;
}

class ReferralNetworkProgramJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        ProgramJourneyTest::SetUp();
        if (HasFatalFailure()) return;
        wireAsTheStartUp();
        openTheApp(1440, 900);
        ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    }
    // Every scrolled window around the referral lists, at its end, until the
    // row of `lastId` is shown and the ends stay put: rows laid out after a
    // scroll grow the page, which leaves a scroll made too early short of it.
    void scrollToTheEnd(const std::string& lastId) {
        const auto toTheEnd = [&] {
            bool there = true;
            for (Gtk::Widget* w = mapped("referral-referred-by"); w; w = w->get_parent())
                if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(w)) {
                    auto adjustment = scroll->get_vadjustment();
                    const double end = adjustment->get_upper() - adjustment->get_page_size();
                    if (adjustment->get_value() == end) continue;
                    adjustment->set_value(end);
                    there = false;
                }
            return there;
        };
        int settled = 0;
        waitFor([&] {
            settled = toTheEnd() && mapped("referral_hide_" + lastId) ? settled + 1 : 0;
            return settled > 10;
        });
    }
    int rowsOf(const std::string& id) {
        int n = 0;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "referral_row_" + id))
            if (w->get_mapped()) ++n;
        return n;
    }
};

TEST_F(ReferralNetworkProgramJourneyTest, TheListsAreReadOverTheBusAndUndoBringsGraceBack) {
    const std::string grace = devserver::demoMemberId("grace-liu");
    AppRouter::authenticatedRouterConfig(*container)->push("/colleagues").ignore();
    const auto page = [&] { return shown<ColleaguesPage>("colleagues-page"); };
    ASSERT_TRUE(waitFor([&] { return page() && page()->discover().tabs(); }));
    CTabBar* tabs = page()->discover().tabs();
    for (std::size_t i = 0; i < 3; ++i)
        if (tabs->shownText(i) == "My network") tabs->tab(i).clicked();
    ASSERT_TRUE(waitFor([&] {
        platform::SegmentedControl* s = page()->discover().myNetworkSegments();
        return s && s->segment("referrals");
    }));
    page()->discover().myNetworkSegments()->segment("referrals")->clicked();
    ASSERT_TRUE(waitFor([&] { return rowsOf(grace) == 2; }));

#ifdef QUORVANE_ATSPI_TREE_PROBE
    auto nodes = overTheBus();
    for (const char* name : {"I refer to", "Remove Grace Liu from my referral network",
                             "Remove Marcus Chen from my referral network", "Remove Priya Natarajan from my referral network"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    // The member scrolls down to "Refers to me".
    scrollToTheEnd(devserver::demoMemberId("helen-brooks"));
    nodes = overTheBus();
    for (const char* name : {"Refers to me", "Hide Grace Liu from my Refers to me list",
                             "Hide Helen Brooks from my Refers to me list"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    EXPECT_FALSE(named(nodes, "Hide Priya Natarajan from my Refers to me list")) << "she does not refer to the member";
#endif

    shown<Gtk::Button>("referral_hide_" + grace)->clicked();
    ASSERT_TRUE(waitFor([&] { return rowsOf(grace) == 1; }));
    platform::SnackbarHost* host = platform::SnackbarHost::root();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->currentMessage(), "Hidden from Refers to me: Grace Liu");
    const std::string bearer = devserver_session::signIn(port);
    EXPECT_FALSE(listed(devserver_session::call(port, bearer, "GET", "/users/me/referrals")["referredBy"], grace));
#ifdef QUORVANE_ATSPI_TREE_PROBE
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Undo")) << listOf(nodes);
    EXPECT_FALSE(named(nodes, "Hide Grace Liu from my Refers to me list")) << listOf(nodes);
#endif

    Gtk::Button* undo = buttonLabelled(host->currentWidget(), "Undo");
    ASSERT_NE(undo, nullptr);
    undo->clicked();
    ASSERT_TRUE(waitFor([&] { return rowsOf(grace) == 2; }));
    EXPECT_TRUE(listed(devserver_session::call(port, bearer, "GET", "/users/me/referrals")["referredBy"], grace));
}

}  // namespace
