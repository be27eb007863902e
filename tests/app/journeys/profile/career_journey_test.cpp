// The Career section through the application wired like main, in a real
// window against the local backend, read as accessibility services read
// it: Dana Reyes opens Priya Natarajan's Career tab, sees her locum tenens
// group, opens it and switches to the map, whose tiles the local backend
// draws; Priya hides one of her roles and the hidden-roles footer appears.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>

#include "app/config/router/app_router.h"
#include "app/config/router/records/users.h"
#include "app/core/buses/app_buses.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/profile/widgets/career/career_map_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "platform/ui/map/map_view.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class CareerJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    void start(const std::string& email) {
        openTheApp(1280, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, kDemoPassword));
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    ProfilePage* profile() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "profile-page"))
            if (w->get_mapped()) return dynamic_cast<ProfilePage*>(w);
        return nullptr;
    }
    Gtk::Widget* keyed(const std::string& key) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), key))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    std::vector<Gtk::Widget*> allKeyed(const std::string& key) {
        std::vector<Gtk::Widget*> out;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), key))
            if (w->get_mapped()) out.push_back(w);
        return out;
    }
    bool showsText(const std::string& text) {
        bool found = false;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_mapped() || found) return;
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == text) found = true;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    void openCareerOf(const char* member) {
        PublicProfilePageRoute route;
        route.uid = devserver::demoMemberId(member);
        route.push(router()).ignore();
        ASSERT_TRUE(wait([&] { return profile() && profile()->shown() == ProfilePage::Shown::profile; }));
        ASSERT_NE(profile()->tabBar(), nullptr);
        profile()->tabBar()->tab(2).clicked();
        ASSERT_TRUE(wait([&] { return keyed("career-section-body") != nullptr; }));
    }
    // Real answers from the backend: waits in real time, pumping the loop.
    bool wait(const std::function<bool()>& done) { return viewtest::runUntil(loop, done) || viewtest::runUntil(loop, done); }
    void snap(const std::string& name) {
        viewtest::settle(loop);
        auto gdk = window->get_window();
        if (!gdk) return;
        auto pixbuf = Gdk::Pixbuf::create(gdk, 0, 0, window->get_allocated_width(), window->get_allocated_height());
        if (pixbuf) pixbuf->save(uitest::screenshotDir() + "/career-" + name + ".png", "png");
    }
};

TEST_F(CareerJourneyTest, AVisitorSeesTheLocumGroupOpensItAndSwitchesToTheMap) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail));
    ASSERT_NO_FATAL_FAILURE(openCareerOf("priya-natarajan"));
    // The first heading starts where the tab's content does, with no gap above it.
    Gtk::Widget* snapshot = keyed("profile-career-snapshot");
    Gtk::Widget* tab = keyed("profile-career-tab");
    ASSERT_TRUE(snapshot && tab);
    int x = 0, y = 0;
    ASSERT_TRUE(snapshot->translate_coordinates(*tab, 0, 0, x, y));
    EXPECT_LE(y, 16) << "the tab's own padding only";
    Gtk::Widget* header = keyed("career-group-header");
    ASSERT_NE(header, nullptr);
    const uitest::Accessible collapsed = uitest::accessibleOf(*header);
    EXPECT_EQ(collapsed.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(collapsed.name, "Locum tenens, 3 practices in TX, 2022 to present. Show practices");
    // A visitor has no options and no footer.
    EXPECT_TRUE(allKeyed("career-row-menu").empty());
    EXPECT_EQ(keyed("career-hidden-footer"), nullptr);
    EXPECT_FALSE(showsText("Guest")) << "her hidden role stays hidden";
    snap("visitor-timeline");
    static_cast<Gtk::Button*>(header)->clicked();
    ASSERT_TRUE(wait([&] { return keyed("career-group-expanded") != nullptr; }));
    EXPECT_EQ(uitest::accessibleOf(*header).name, "Locum tenens, 3 practices in TX, 2022 to present. Hide practices");
    EXPECT_TRUE(showsText("Gulf Coast Dental San Antonio"));
    snap("visitor-timeline-open");

    auto* segments = static_cast<platform::SegmentedControl*>(keyed("career-mode"));
    ASSERT_NE(segments, nullptr);
    segments->segment("map")->clicked();
    ASSERT_TRUE(wait([&] { return keyed("career-map") != nullptr; }));
    auto* map = static_cast<CareerMapView*>(keyed("career-map"));
    ASSERT_NE(map->map(), nullptr);
    auto pins = allKeyed("career-map-pin");
    ASSERT_GE(pins.size(), 2u);
    std::vector<std::string> names;
    for (auto* p : pins) names.push_back(uitest::accessibleOf(*p).name);
    EXPECT_NE(std::find(names.begin(), names.end(), "Gulf Coast Dental San Antonio"), names.end())
        << "Stone Oak has no coordinates and stands at its parent";
    EXPECT_LE(map->map()->camera().zoom, 11.0);
    // The tiles come from the local backend and paint.
    ASSERT_TRUE(wait([&] { return map->map()->tiles().size() > 0; }));
    EXPECT_TRUE(showsText("OpenStreetMap contributors"));
    snap("visitor-map");
}

TEST_F(CareerJourneyTest, TheOwnerHidesARoleAndTheFooterListsIt) {
    ASSERT_NO_FATAL_FAILURE(start("priya.natarajan@quorvane.test"));
    ASSERT_NO_FATAL_FAILURE(openCareerOf("priya-natarajan"));
    ASSERT_NE(keyed("career-hidden-footer"), nullptr);
    EXPECT_TRUE(showsText("1 role is hidden from your profile. Only you can see this."));
    snap("owner-timeline");
    auto menus = allKeyed("career-row-menu");
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(uitest::accessibleOf(*menus.front()).name.rfind("Timeline options for ", 0), 0u);
    static_cast<Gtk::Button*>(menus.front())->clicked();
    ASSERT_TRUE(wait([&] { return keyed("career-row-action-0") != nullptr; }));
    static_cast<Gtk::Button*>(keyed("career-row-action-0"))->clicked();
    ASSERT_TRUE(wait([&] {
        return showsText("2 roles are hidden from your profile. Only you can see this.") ||
               showsText("4 roles are hidden from your profile. Only you can see this.");
    }));
    snap("owner-hidden");
}

}  // namespace
