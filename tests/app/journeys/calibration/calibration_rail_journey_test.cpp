// The rail's calibration entry as members meet it: the application built and
// wired as the start-up does, in a real window, against the local backend
// program. The demo member, who grades two open rounds and has a closed one,
// sees "Calibration (2)" in the rail, reaches it with Tab and opens it with
// Enter; another process reads the rail over the accessibility bus. Sam
// Okafor, a student, signing in next, has no such entry.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <regex>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/main/nav/c_nav_item.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/devserver/devserver_program.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;

// Every widget under `w` that is on screen.
void everyMapped(GtkWidget* w, std::vector<GtkWidget*>& out) {
    if (!gtk_widget_get_mapped(w)) return;
    out.push_back(w);
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(
            GTK_CONTAINER(w), +[](GtkWidget* child, gpointer data) { everyMapped(child, *static_cast<std::vector<GtkWidget*>*>(data)); },
            &out);
}

std::vector<Gtk::Widget*> shownUnder(Gtk::Widget* root) {
    std::vector<GtkWidget*> raw;
    if (root) everyMapped(root->gobj(), raw);
    std::vector<Gtk::Widget*> out;
    for (GtkWidget* w : raw) out.push_back(Glib::wrap(w));
    return out;
}

class CalibrationJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(
            program, {"--port", "0", "--ephemeral", "--quiet", "--demo-password", kDemoPassword},
            devserver_program::cleanEnvironment(dir)));
        const std::string listening = program.readLine();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
        backendUrl = "http://127.0.0.1:" + m[1].str();
        wireAsTheStartUp(true);
    }
    template <class P>
    bool waitFor(P done) {
        return waitAnsweringInRealTime(done);
    }
    CNavItem* railEntry() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "nav-calibration"))
            if (auto* item = dynamic_cast<CNavItem*>(w); item && item->get_mapped()) return item;
        return nullptr;
    }
    bool railShows(const std::string& label) {
        CNavItem* item = railEntry();
        if (!item) return false;
        for (Gtk::Widget* w : shownUnder(item))
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == label) return true;
        return false;
    }
    bool insideTheWindow(Gtk::Widget* w) {
        if (!w || !w->get_mapped()) return false;
        int x = 0, y = 0;
        if (!w->translate_coordinates(*window, 0, 0, x, y)) return false;
        return w->get_allocated_width() > 1 && x >= 0 && y >= 0 && x + w->get_allocated_width() <= window->get_allocated_width() &&
               y + w->get_allocated_height() <= window->get_allocated_height();
    }
    void shot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 2);
        saveScreenshot(name);
    }
    // What another process reads of the window: what is showing, or the
    // focused node with "+focused".
    std::vector<BusNode> overTheBus(const std::string& what = "-") {
        std::string failure;
        auto wait = [&](const std::function<bool()>& done) { return waitFor(done); };
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {what}, wait, &failure);
        EXPECT_TRUE(text) << failure;
        return text ? a11y_probe::treeNodesOf(*text) : std::vector<BusNode>{};
    }
    static bool within(Gtk::Widget* w, Gtk::Widget* ancestor) {
        for (; w; w = w->get_parent())
            if (w == ancestor) return true;
        return false;
    }
    devserver_program::Child program;
};

TEST_F(CalibrationJourneyTest, TheRailOffersCalibrationToItsGradersOnly) {
    openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(
        signInFromTheLoginPage(kDemoEmail, kDemoPassword, [&](const auto& done) { return waitFor(done); }));
    // Two open rounds wait for her grades; the closed one does not count.
    ASSERT_TRUE(waitFor([&] { return railShows("Calibration (2)"); })) << [&] {
        std::string out;
        for (Gtk::Widget* w : shownUnder(window.get()))
            if (std::string(w->get_name()).find("rail") != std::string::npos || std::string(w->get_name()).rfind("nav-", 0) == 0)
                out += " <" + std::string(w->get_name()) + ">";
        return out;
    }();
    EXPECT_TRUE(waitFor([&] { return insideTheWindow(railEntry()); }));
    shot("calibration_rail_1440");

    // Over the bus, the entry is named by what it opens.
    bool named = false;
    for (const BusNode& n : overTheBus()) named = named || n.name == "Calibration (2)";
    EXPECT_TRUE(named);

    // A narrow window keeps the entry in the rail.
    window->resize(900, 900);
    EXPECT_TRUE(waitFor([&] { return insideTheWindow(railEntry()); }));
    shot("calibration_rail_900");
    window->resize(1440, 900);
    ASSERT_TRUE(waitFor([&] { return railShows("Calibration (2)"); }));

    // Tab reaches it from the rail's first entry; Enter opens the rounds.
    Gtk::Widget* first = viewtest::findAll(window.get(), "desktop-rail-feed").empty()
                             ? nullptr
                             : viewtest::findAll(window.get(), "desktop-rail-feed").front();
    ASSERT_NE(first, nullptr);
    for (Gtk::Widget* w : shownUnder(first))
        if (w->get_can_focus()) {
            w->grab_focus();
            break;
        }
    bool reached = false;
    for (int i = 0; i < 30 && !reached; ++i) {
        viewtest::sendKey(*window, loop, GDK_KEY_Tab);
        viewtest::settle(loop, 1);
        reached = within(window->get_focus(), railEntry());
    }
    ASSERT_TRUE(reached);
    std::string focusedNames;
    for (const BusNode& n : overTheBus("+focused")) focusedNames += "[" + n.role + " " + n.name + "]";
    EXPECT_NE(focusedNames.find("Calibration (2)"), std::string::npos) << focusedNames;
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_TRUE(waitFor([&] {
        return AppRouter::authenticatedRouterConfig(*container)->location().rfind("/calibration", 0) == 0;
    })) << AppRouter::authenticatedRouterConfig(*container)->location();
    AppRouter::authenticatedRouterConfig(*container)->go("/");
    ASSERT_TRUE(waitFor([&] { return railEntry() != nullptr; }));

    // Sam Okafor, a student, grades no round: no entry for him.
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(waitFor([&] { return signingOut.isReady(); }));
    AppRouter::loginRouterConfig(*container)->go("/login");
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("sam.okafor@quorvane.test", kDemoPassword,
                                                   [&](const auto& done) { return waitFor(done); }));
    ASSERT_TRUE(waitFor([&] { return !viewtest::findAll(window.get(), "desktop-rail-feed").empty(); }));
    // Long enough for his own rounds to have been asked for and answered.
    const gint64 until = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
    waitFor([&] { return g_get_monotonic_time() > until; });
    EXPECT_EQ(railEntry(), nullptr);
    for (const BusNode& n : overTheBus()) EXPECT_EQ(n.name.rfind("Calibration", 0), std::string::npos) << n.name;
}

}  // namespace
