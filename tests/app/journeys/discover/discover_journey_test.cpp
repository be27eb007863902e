// The colleagues tab as a member meets it: the application built and wired
// as the start-up does, in a real window, against the local backend
// program. The demo member signs in through the login page and opens the
// colleagues entry of the rail; the page opens on "Requests (1)". Sam
// Okafor's request is accepted, the request to Grace Liu withdrawn from the
// Sent tab, a suggestion dismissed, and a student searched by name with a
// school filter. Tab reaches the page's controls, and another process reads
// the window over the accessibility bus: every button is named, and by
// what it does rather than by an icon or an id.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include <regex>
#include <set>

#include "app/core/buses/app_buses.h"
#include "app/providers/user/search/user_search_controller.h"
#include "app/views/discover/discover_page.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/widgets/collapsing_header.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/devserver/devserver_program.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;

// Every widget under `w` that is on screen, the rows lists build in their
// own containers too.
void everyMapped(GtkWidget* w, std::vector<GtkWidget*>& out) {
    if (!gtk_widget_get_mapped(w)) return;
    out.push_back(w);
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(
            GTK_CONTAINER(w), +[](GtkWidget* child, gpointer data) { everyMapped(child, *static_cast<std::vector<GtkWidget*>*>(data)); },
            &out);
}

class DiscoverJourneyTest : public AppJourneyTest {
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
    std::vector<Gtk::Widget*> shown() {
        std::vector<GtkWidget*> raw;
        everyMapped(GTK_WIDGET(window->gobj()), raw);
        std::vector<Gtk::Widget*> out;
        for (GtkWidget* w : raw) out.push_back(Glib::wrap(w));
        return out;
    }
    // The first widget on screen named `name` (or starting with it).
    Gtk::Widget* shownNamed(const std::string& name, bool prefix = false) {
        for (Gtk::Widget* w : shown()) {
            const std::string n = w->get_name();
            if (prefix ? n.rfind(name, 0) == 0 : n == name) return w;
        }
        return nullptr;
    }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> out;
        for (Gtk::Widget* w : shown())
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
        return out;
    }
    bool showsText(const std::string& text) {
        const auto texts = shownTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(shownNamed(name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
        viewtest::settle(loop, 2);
    }
    DiscoverPage* page() { return dynamic_cast<DiscoverPage*>(shownNamed("discover-page")); }
    // Laid out on screen: a real box, wholly inside the window.
    bool insideTheWindow(Gtk::Widget* w) {
        if (!w || !w->get_mapped()) return false;
        int x = 0, y = 0;
        if (!w->translate_coordinates(*window, 0, 0, x, y)) return false;
        const int width = w->get_allocated_width(), height = w->get_allocated_height();
        return width > 1 && height > 1 && x >= 0 && y >= 0 && x + width <= window->get_allocated_width() &&
               y + height <= window->get_allocated_height();
    }
    // Given at least the width its whole text needs.
    static bool unclipped(Gtk::Label& label) {
        int minimum = 0, natural = 0;
        label.get_preferred_width(minimum, natural);
        return label.get_allocated_width() >= natural;
    }
    // The member tiles on screen in the Find tab's list.
    std::vector<Gtk::Widget*> listedTiles() {
        std::vector<Gtk::Widget*> out;
        Gtk::Widget* list = shownNamed("users-list");
        if (!list) return out;
        std::vector<GtkWidget*> raw;
        everyMapped(GTK_WIDGET(list->gobj()), raw);
        for (GtkWidget* w : raw)
            if (std::string(gtk_widget_get_name(w)).rfind("user_tile_", 0) == 0) out.push_back(Glib::wrap(w));
        return out;
    }
    std::vector<std::string> textsUnder(Gtk::Widget& w) {
        std::vector<GtkWidget*> raw;
        everyMapped(GTK_WIDGET(w.gobj()), raw);
        std::vector<std::string> out;
        for (GtkWidget* c : raw)
            if (GTK_IS_LABEL(c)) out.push_back(gtk_label_get_text(GTK_LABEL(c)));
        return out;
    }
    // The filtered search as it is on screen: the one tile, inside the
    // window and at more than a sliver, and the school chip's whole text.
    bool showsTheFilteredSearch() {
        const auto tiles = listedTiles();
        if (tiles.size() != 1 || !insideTheWindow(tiles.front()) || tiles.front()->get_allocated_width() < 100) return false;
        const auto texts = textsUnder(*tiles.front());
        if (std::find(texts.begin(), texts.end(), "Lena Fischer") == texts.end()) return false;
        auto* chip = shownNamed("discover_filter_chip_school");
        if (!insideTheWindow(chip) || !insideTheWindow(shownNamed("discover-find-tab"))) return false;
        for (GtkWidget* c : [&] {
                 std::vector<GtkWidget*> raw;
                 everyMapped(GTK_WIDGET(chip->gobj()), raw);
                 return raw;
             }())
            if (GTK_IS_LABEL(c) && std::string(gtk_label_get_text(GTK_LABEL(c))) == "School (1)")
                return unclipped(*Glib::wrap(GTK_LABEL(c)));
        return false;
    }
    void shot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 2);
        saveScreenshot(name);
    }
    // The page as another process reads it over the bus.
    std::vector<BusNode> overTheBus() {
        std::string failure;
        auto wait = [&](const std::function<bool()>& done) { return waitFor(done); };
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {"discover-page"}, wait, &failure);
        EXPECT_TRUE(text) << failure;
        return text ? a11y_probe::treeNodesOf(*text) : std::vector<BusNode>{};
    }
    std::set<std::string> iconNames() {
        std::set<std::string> out;
        for (Gtk::Widget* w : shown())
            if (auto* icon = dynamic_cast<MIcon*>(w)) {
                out.insert(icon->iconName());
                out.insert(icon->get_text());
            }
        return out;
    }
    devserver_program::Child program;
};

TEST_F(DiscoverJourneyTest, TheColleaguesTabFromRequestsToSearch) {
    openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(
        signInFromTheLoginPage(kDemoEmail, kDemoPassword, [&](const auto& done) { return waitFor(done); }));

    // The rail's colleagues entry; the page opens on the one received request.
    ASSERT_TRUE(waitFor([&] { return shownNamed("desktop-rail-colleagues") != nullptr; }));
    auto* entry = dynamic_cast<CNavItem*>(shownNamed("desktop-rail-colleagues"));
    ASSERT_NE(entry, nullptr);
    entry->activate();
    ASSERT_TRUE(waitFor([&] { return page() && page()->tabs() && page()->tabs()->shownText(1) == "Requests (1)"; }));
    EXPECT_EQ(page()->shownTab(), "requests");
    ASSERT_TRUE(waitFor([&] { return showsText("Sam Okafor") && shownNamed("connect_request_accept"); }));
    shot("discover_requests_1440");

    // Sam's request accepted: no request left to count.
    press("connect_request_accept");
    ASSERT_TRUE(waitFor([&] { return page()->tabs()->shownText(1) == "Requests"; }));
    EXPECT_EQ(page()->counterText("Colleagues"), "3");

    // The request to Grace, withdrawn from the Sent tab.
    auto* sentTab = dynamic_cast<Gtk::Button*>(shownNamed("connect-requests-sent-tab"));
    ASSERT_NE(sentTab, nullptr);
    sentTab->clicked();
    ASSERT_TRUE(waitFor([&] { return showsText("Grace Liu") && shownNamed("connect_request_withdraw"); }));
    press("connect_request_withdraw");
    ASSERT_TRUE(waitFor([&] { return showsText("No connect requests sent!"); }));

    // Find: a suggestion dismissed.
    page()->tabs()->tab(0).clicked();
    ASSERT_TRUE(waitFor([&] { return shownNamed("pymk.dismiss.", true) != nullptr; }));
    const std::string dismissKey = shownNamed("pymk.dismiss.", true)->get_name();
    const std::string cardKey = "pymk.card." + dismissKey.substr(std::string("pymk.dismiss.").size());
    ASSERT_NE(shownNamed(cardKey), nullptr);
    // Laid out, not only mapped: the tab and the card take their room.
    EXPECT_TRUE(waitFor([&] { return insideTheWindow(shownNamed("discover-find-tab")) && insideTheWindow(shownNamed(cardKey)); }));
    shot("discover_find_1440");
    press(dismissKey);
    ASSERT_TRUE(waitFor([&] { return shownNamed(cardKey) == nullptr; }));

    // Tab from the jobs button reaches the search field, the chips, the tabs
    // and a tile's action.
    ASSERT_NE(shownNamed("discover-jobs-button"), nullptr);
    shownNamed("discover-jobs-button")->grab_focus();
    std::set<std::string> reached;
    for (int i = 0; i < 40; ++i) {
        if (Gtk::Widget* focus = window->get_focus()) reached.insert(focus->get_name());
        viewtest::sendKey(*window, loop, GDK_KEY_Tab);
        viewtest::settle(loop, 1);
    }
    for (const char* control : {"discover-jobs-button", "discover_search_text_field", "discover_filter_chip_position",
                                "discover_filter_chip_school", "discover-find-tab-button", "discover-requests-tab-button",
                                "discover-network-tab-button"})
        EXPECT_TRUE(reached.count(control)) << control << " in " << ::testing::PrintToString(reached);
    EXPECT_TRUE(std::any_of(reached.begin(), reached.end(),
                            [](const std::string& n) { return n.rfind("colleague_action_", 0) == 0 || n.rfind("pymk.", 0) == 0; }))
        << ::testing::PrintToString(reached);

    // Every button on screen over the bus: named, and by what it does.
    const auto icons = iconNames();
    const auto nodes = overTheBus();
    EXPECT_GT(nodes.size(), 20u);
    std::set<std::string> buttonNames;
    for (const BusNode& n : nodes) {
        if (n.role != "push button" && n.role != "toggle button" && n.role != "page tab") continue;
        buttonNames.insert(n.name);
        const std::string why = a11y_probe::unfitName(n.name, icons);
        EXPECT_TRUE(why.empty()) << "a " << n.role << " named \"" << n.name << "\" (" << why << ", id \"" << n.id
                                 << "\")";
    }
    for (const char* name : {"Browse jobs", "Find", "Requests", "My network"})
        EXPECT_TRUE(buttonNames.count(name)) << name << " in " << ::testing::PrintToString(buttonNames);

    // Lena Fischer, by name, among the students of UCSF.
    auto* field = dynamic_cast<Gtk::Entry*>(shownNamed("discover_search_text_field"));
    ASSERT_NE(field, nullptr);
    field->set_text("Fischer");
    press("discover_filter_chip_school");
    ASSERT_TRUE(waitFor([&] {
        for (Gtk::Widget* w : shown())
            if (w->get_name().rfind("discover_school_option_", 0) == 0 && dynamic_cast<Gtk::CheckButton*>(w)) return true;
        return false;
    }));
    Gtk::CheckButton* ucsf = nullptr;
    for (Gtk::Widget* w : shown())
        if (auto* check = dynamic_cast<Gtk::CheckButton*>(w);
            check && w->get_name().rfind("discover_school_option_", 0) == 0) {
            const char* name = atk_object_get_name(gtk_widget_get_accessible(w->gobj()));
            if (name && std::string(name).find("UCSF") != std::string::npos) ucsf = check;
        }
    ASSERT_NE(ucsf, nullptr);
    ucsf->set_active(true);
    press("discover_school_apply");
    // The search's one result, as the Find tab lists it.
    ASSERT_TRUE(waitFor([&] {
        const auto found = platform::read(*container, userSearchControllerProvider);
        return found.valueOrNull() && found.valueOrNull()->users.size() == 1;
    }));
    const auto found = platform::read(*container, userSearchControllerProvider).valueOrNull()->users;
    EXPECT_EQ(found.front().displayName(), "Lena Fischer");
    EXPECT_EQ(page()->shownTab(), "find");
    // And on screen: Lena's tile in the window, the chip's text whole.
    EXPECT_TRUE(waitFor([&] { return showsTheFilteredSearch(); }));
    EXPECT_FALSE(showsText("Sam Okafor"));
    shot("discover_search_1440");

    // A narrow window: the page is laid out again at its width, with the
    // same tile and controls inside it.
    window->resize(600, 900);
    ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() <= 620; }));
    EXPECT_TRUE(waitFor([&] {
        return page()->get_allocated_width() <= window->get_allocated_width() && showsTheFilteredSearch();
    }));
    shot("discover_search_narrow");
}

}  // namespace
