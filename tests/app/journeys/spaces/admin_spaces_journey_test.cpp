// The administrators' space directory through the wired application in a
// real window, against the local backend: the administrator searches,
// filters, selects two spaces and makes them private, deletes one for good
// through the dry run and the typed "DELETE", and sees the directory
// reload; a plain member is turned away at the gate. Tab walks the
// directory and a school's page through the display server, each stop read
// over the accessibility bus.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include <set>

#include "app/api/vexo_instance.h"
#include "app/core/buses/app_buses.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/admin/spaces/space_filter_chips.h"
#include "app/views/admin/spaces/space_list_management_page.h"
#include "app/views/admin/spaces/space_search_bar.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/http/interceptor.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/ui/display_server_input.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using Json = nlohmann::ordered_json;

Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& text) {
    if (root == nullptr) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == text && b->is_visible()) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = buttonLabelled(child, text)) return found;
    return nullptr;
}

bool hasText(Gtk::Widget* root, const std::string& text) {
    if (root == nullptr) return false;
    if (auto* l = dynamic_cast<Gtk::Label*>(root); l && l->get_text() == text && l->is_visible()) return true;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (hasText(child, text)) return true;
    return false;
}

template <class W>
W* firstOf(Gtk::Widget* root) {
    if (root == nullptr) return nullptr;
    if (auto* w = dynamic_cast<W*>(root)) return w;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (W* found = firstOf<W>(child)) return found;
    return nullptr;
}

class AdminSpacesJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        beforeAdvance = [this] {
            if (platform::SnackbarHost* host = platform::SnackbarHost::root()) {
                const std::string m = host->currentMessage();
                if (!m.empty()) snacks.insert(m);
            }
        };
    }
    void start() { openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())}); }
    void go(const std::string& location) { AppRouter::authenticatedRouterConfig(*container)->push(location).ignore(); }
    // Every bulk body the app sends.
    void recordBulkBodies() {
        platform::notifier(*container, vexoInstanceProvider(std::nullopt))
            ->client()
            ->interceptors()
            .push_back(std::make_shared<platform::InterceptorsWrapper>([this](platform::RequestOptions r) {
                if (r.path == "/admin/spaces/bulk" && r.data.jsonValue()) bulkBodies.push_back(*r.data.jsonValue());
                return platform::makeReadyFuture(platform::RequestStep::next(std::move(r)));
            }));
    }
    SpaceListManagementPage* page() { return dynamic_cast<SpaceListManagementPage*>(onScreen("admin-spaces-page")); }
    bool sawSnack(const std::string& text) {
        return runAdvancing([&] {
            beforeAdvance();
            return snacks.count(text) > 0;
        });
    }
    void pressLabelled(const std::string& text) {
        Gtk::Button* b = nullptr;
        ASSERT_TRUE(runAdvancing([&] { return (b = buttonLabelled(window.get(), text)) != nullptr; })) << text;
        b->clicked();
    }
    void pickMenuItem(const std::string& name) {
        ASSERT_TRUE(runAdvancing([&] { return onScreen(name) != nullptr; })) << name;
        dynamic_cast<Gtk::Button*>(onScreen(name))->clicked();
    }
    const AdminSpaceModel* listed(const std::string& id) {
        for (const AdminSpaceModel* s : page()->filterAndSort())
            if (s->id == id) return s;
        return nullptr;
    }
    void tick(const std::string& id) {
        Gtk::Widget* row = nullptr;
        ASSERT_TRUE(runAdvancing([&] {
            page()->list()->scrollToKey(id);
            return (row = page()->list()->rowContent(id)) != nullptr;
        })) << id;
        auto* check = firstOf<Gtk::CheckButton>(row);
        ASSERT_NE(check, nullptr);
        ASSERT_TRUE(check->is_visible());
        check->set_active(true);
    }
    // One stop of a Tab walk: the focused widget's name, and the focused
    // node as another process reads it over the bus.
    struct Stop {
        std::string key;
        std::string role;
        std::string name;
    };
    // From `first`, Tab through the display server until `last` holds the
    // focus (or `most` presses); `first` is the first stop.
    std::vector<Stop> tabWalk(const std::string& first, const std::string& last, int most = 40) {
        std::vector<Stop> stops;
        Gtk::Widget* start = onScreen(first);
        if (start == nullptr) return stops;
        window->present();
        start->grab_focus();
        waitAnsweringInRealTime([&] { return start->has_focus(); });
        for (int i = 0; i <= most; ++i) {
            Gtk::Widget* focus = window->get_focus();
            Stop stop{focus ? focus->get_name().raw() : std::string(), "", ""};
            std::string failure;
            const auto wait = [&](const auto& done) { return waitAnsweringInRealTime(done); };
            auto nodes = a11y_probe::readTree(QUORVANE_ATSPI_TREE_PROBE, "+focused", wait, &failure);
            if (nodes && !nodes->empty()) {
                stop.role = nodes->front().role;
                stop.name = nodes->front().name;
            }
            stops.push_back(stop);
            if (stop.key == last) break;
            if (!quorvane::testing::keyThroughTheDisplayServer(window->get_window()->gobj(), GDK_KEY_Tab)) break;
            waitAnsweringInRealTime([&] { return window->get_focus() != focus; });
        }
        return stops;
    }
    static std::string walkText(const std::vector<Stop>& stops) {
        std::string out;
        for (const Stop& s : stops) out += s.key + " = " + s.role + " '" + s.name + "'\n";
        return out;
    }
    static long stopAt(const std::vector<Stop>& stops, const std::string& key) {
        for (std::size_t i = 0; i < stops.size(); ++i)
            if (stops[i].key == key) return static_cast<long>(i);
        return -1;
    }
    // The names and glyphs of the icons on screen, never fit to be heard.
    std::set<std::string> iconNames() {
        std::set<std::string> out;
        std::vector<Gtk::Widget*> todo{window.get()};
        while (!todo.empty()) {
            Gtk::Widget* w = todo.back();
            todo.pop_back();
            if (auto* icon = dynamic_cast<MIcon*>(w)) {
                out.insert(icon->iconName());
                out.insert(icon->get_text());
            }
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) todo.push_back(child);
        }
        return out;
    }
    // Each stop reached over the bus, under a name that says what it does.
    void expectHeard(const std::vector<Stop>& stops) {
        const auto icons = iconNames();
        for (const Stop& s : stops) {
            EXPECT_FALSE(s.role.empty()) << s.key << " is not the focused node on the bus\n" << walkText(stops);
            EXPECT_EQ(a11y_probe::unfitName(s.name, icons), "") << s.key << "\n" << walkText(stops);
        }
    }
    std::set<std::string> snacks;
    std::vector<Json> bulkBodies;
};

TEST_F(AdminSpacesJourneyTest, TheAdministratorFiltersSelectsMakesPrivateAndDeletesForGood) {
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("alex.morgan@quorvane.test"));
    recordBulkBodies();
    go("/admin/spaces");
    ASSERT_TRUE(runAdvancing([&] { return page() != nullptr && page()->shownState() == "list"; }));
    const std::size_t everything = page()->list()->count();
    ASSERT_GT(everything, 3u);

    // Search, then a template filter on top of it.
    page()->searchBar().entry().set_text("study");
    ASSERT_TRUE(runAdvancing([&] { return page()->list()->count() < everything; }));
    for (const AdminSpaceModel* s : page()->filterAndSort()) {
        std::string lower = s->name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(lower.find("study"), std::string::npos) << s->name;
    }
    page()->filterChips().chip("admin-spaces-template-study_club")->clicked();
    ASSERT_TRUE(runAdvancing([&] { return page()->filters().templateId == "study_club"; }));
    ASSERT_GE(page()->list()->count(), 1u);
    EXPECT_TRUE(page()->filterChips().clearChip().get_parent()->is_visible());
    page()->filterChips().clearChip().clicked();
    page()->searchBar().clear();
    ASSERT_TRUE(runAdvancing([&] { return page()->list()->count() == everything; }));

    // Two spaces made private through the selection's menu.
    const std::string perio = devserver::demoSpaceId("perio-study-club");
    const std::string second = page()->filterAndSort().back()->id == perio ? page()->filterAndSort().front()->id
                                                                           : page()->filterAndSort().back()->id;
    dynamic_cast<Gtk::Button*>(onScreen("admin-spaces-selection-mode"))->clicked();
    ASSERT_TRUE(page()->selectionMode());
    ASSERT_NO_FATAL_FAILURE(tick(perio));
    ASSERT_NO_FATAL_FAILURE(tick(second));
    ASSERT_EQ(page()->selectedIds(), (std::vector<std::string>{perio, second}));
    viewtest::paintFrames(*window, loop, 2);
    saveScreenshot("admin-spaces-selection-1440");
    window->resize(900, 900);
    viewtest::paintFrames(*window, loop, 3);
    saveScreenshot("admin-spaces-selection-900");
    window->resize(1440, 900);
    dynamic_cast<Gtk::Button*>(onScreen("admin-spaces-bulk-menu"))->clicked();
    ASSERT_NO_FATAL_FAILURE(pickMenuItem("admin-spaces-bulk-visibility"));
    ASSERT_TRUE(runAdvancing([&] { return hasText(window.get(), "Apply to 2 space(s):"); }));
    ASSERT_NO_FATAL_FAILURE(pressLabelled("Private"));
    ASSERT_TRUE(sawSnack("Privatized 2 space(s)."));
    ASSERT_FALSE(bulkBodies.empty());
    EXPECT_EQ(bulkBodies.back(), Json::parse(R"({"action": "toggle_visibility", "space_ids": [")" + perio + R"(", ")" +
                                             second + R"("], "is_private": true})"));
    EXPECT_FALSE(page()->selectionMode()) << "a success ends the selection";
    ASSERT_TRUE(runAdvancing([&] { return listed(perio) && listed(perio)->isPrivate && listed(second)->isPrivate; }))
        << "the directory reloaded";

    // The permanent delete: the dry run, the per-space count, the typed word.
    dynamic_cast<Gtk::Button*>(onScreen("admin-spaces-selection-mode"))->clicked();
    ASSERT_NO_FATAL_FAILURE(tick(perio));
    dynamic_cast<Gtk::Button*>(onScreen("admin-spaces-bulk-menu"))->clicked();
    ASSERT_NO_FATAL_FAILURE(pickMenuItem("admin-spaces-bulk-delete"));
    ASSERT_TRUE(runAdvancing([&] { return hasText(window.get(), "Per-space:"); }));
    ASSERT_NO_FATAL_FAILURE(pressLabelled("Continue"));
    Gtk::Entry* word = nullptr;
    ASSERT_TRUE(runAdvancing([&] { return (word = dynamic_cast<Gtk::Entry*>(onScreen("admin-spaces-type-delete"))); }));
    auto* go = dynamic_cast<Gtk::Button*>(onScreen("admin-spaces-permanently-delete"));
    ASSERT_NE(go, nullptr);
    for (const char* wrong : {"delete", "DELETE ", "DELET"}) {
        word->set_text(wrong);
        EXPECT_FALSE(go->get_sensitive()) << wrong;
    }
    word->set_text("DELETE");
    EXPECT_TRUE(go->get_sensitive());
    go->clicked();
    ASSERT_TRUE(sawSnack("Permanently deleted 1 space(s)."));
    EXPECT_EQ(bulkBodies.back(), Json::parse(R"({"action": "hard_delete", "space_ids": [")" + perio + R"("]})"));
    ASSERT_TRUE(runAdvancing([&] { return page()->list()->count() == everything - 1 && !listed(perio); }));
}

TEST_F(AdminSpacesJourneyTest, ASchoolOpensOnItsRubricsOnceLoadedAndTakesAnExistingUser) {
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("alex.morgan@quorvane.test"));
    const std::string school = devserver::demoSpaceId("umich-dentistry");
    go("/admin/spaces/" + school + "?tab=Rubrics");
    AdminSpaceDetailPage* detail = nullptr;
    ASSERT_TRUE(runAdvancing([&] {
        detail = dynamic_cast<AdminSpaceDetailPage*>(onScreen("admin-space-detail-page"));
        return detail != nullptr && onScreen("admin-space-tab-rubrics") != nullptr;
    }));
    EXPECT_EQ(detail->selectedTab(), "rubrics") << "the tab any case named, once the school brings it";

    detail->selectTab("details");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("admin-space-details-header") != nullptr; }));
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(onScreen("admin-space-details-avatar"))->get_text(), "U");
    // Frames enough for the tab buttons' style change to settle.
    viewtest::paintFrames(*window, loop, 12);
    saveScreenshot("admin-space-school-1440");
    window->resize(900, 900);
    viewtest::paintFrames(*window, loop, 3);
    saveScreenshot("admin-space-school-900");
    window->resize(1440, 900);

    // Omar, not yet in the school, added from the members tab.
    detail->selectTab("members");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("admin-add-existing-user") != nullptr; }));
    viewtest::paintFrames(*window, loop, 12);
    saveScreenshot("admin-space-school-members-1440");
    dynamic_cast<Gtk::Button*>(onScreen("admin-add-existing-user"))->clicked();
    Gtk::Entry* search = nullptr;
    ASSERT_TRUE(runAdvancing([&] { return (search = dynamic_cast<Gtk::Entry*>(onScreen("add-members-search"))); }));
    search->set_text("omar");
    const std::string omar = devserver::demoMemberId("omar-haddad");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("add-members-candidate-" + omar) != nullptr; }));
    dynamic_cast<Gtk::CheckButton*>(onScreen("add-members-candidate-" + omar))->set_active(true);
    dynamic_cast<Gtk::Button*>(onScreen("add-existing-user-close"))->clicked();
    ASSERT_TRUE(sawSnack("Added 1 new member(s)"));
    EXPECT_EQ(requestsTo("POST /api/spaces/" + school + "/members"), 1u);
}

TEST_F(AdminSpacesJourneyTest, TabWalksTheDirectoryAndASchoolsPageAndTheBusNamesEveryStop) {
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("alex.morgan@quorvane.test"));
    go("/admin/spaces");
    ASSERT_TRUE(runAdvancing([&] { return page() != nullptr && page()->shownState() == "list"; }));
    const AdminSpaceModel* first = page()->filterAndSort().front();
    const std::string row = first->id;
    viewtest::paintFrames(*window, loop, 6);

    // The bar, the search, the filters, then the first row's own controls.
    auto stops = tabWalk("admin-spaces-refresh", "admin-space-row-open-" + row);
    ASSERT_EQ(stops.back().key, "admin-space-row-open-" + row) << walkText(stops);
    expectHeard(stops);
    const long selection = stopAt(stops, "admin-spaces-selection-mode");
    const long sort = stopAt(stops, "admin-spaces-sort");
    const long search = stopAt(stops, page()->searchBar().entry().get_name());
    EXPECT_LT(0, selection) << walkText(stops);
    EXPECT_LT(selection, sort) << walkText(stops);
    EXPECT_LT(sort, search) << walkText(stops);
    bool chip = false;
    for (long i = search + 1; i >= 1 && i < static_cast<long>(stops.size()); ++i)
        chip = chip || stops[static_cast<std::size_t>(i)].key.rfind("admin-spaces-template-", 0) == 0;
    EXPECT_TRUE(chip) << "a filter chip after the search\n" << walkText(stops);
    EXPECT_EQ(stops.back().name, "Open space " + first->name) << walkText(stops);
    EXPECT_EQ(stops[stops.size() - 2].name.rfind("Change template, now ", 0), 0u) << walkText(stops);

    // A school's page: the bar's two actions, then its seven tabs in order.
    const std::string school = devserver::demoSpaceId("umich-dentistry");
    go("/admin/spaces/" + school);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("admin-space-tab-calibration") != nullptr; }));
    viewtest::paintFrames(*window, loop, 6);
    stops = tabWalk("admin-space-open-space", "admin-space-tab-calibration");
    ASSERT_EQ(stops.back().key, "admin-space-tab-calibration") << walkText(stops);
    expectHeard(stops);
    const std::vector<std::pair<std::string, std::string>> inOrder = {
        {"admin-space-open-space", "Open space"}, {"admin-space-refresh", "Refresh Data"},
        {"admin-space-tab-details", "Details"}, {"admin-space-tab-members", "Members"},
        {"admin-space-tab-subspaces", "Subspaces"}, {"admin-space-tab-about", "About"},
        {"admin-space-tab-pending_signoffs", "Pending sign-offs"}, {"admin-space-tab-rubrics", "Rubrics"},
        {"admin-space-tab-calibration", "Calibration"}};
    long previous = -1;
    for (const auto& [key, name] : inOrder) {
        const long at = stopAt(stops, key);
        EXPECT_GT(at, previous) << key << "\n" << walkText(stops);
        if (at >= 0) EXPECT_EQ(stops[static_cast<std::size_t>(at)].name, name) << walkText(stops);
        previous = std::max(previous, at);
    }
}

TEST_F(AdminSpacesJourneyTest, APlainMemberIsTurnedAwayAndAsksNothing) {
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    go("/admin/spaces");
    ASSERT_TRUE(runAdvancing([&] {
        return hasText(window.get(), "Access denied. Only Quorvane Administrators can access space management.");
    }));
    EXPECT_EQ(page(), nullptr);
    EXPECT_EQ(requestsTo("GET /admin/spaces"), 0u) << "the directory is not asked for before the check passes";
}

}  // namespace
