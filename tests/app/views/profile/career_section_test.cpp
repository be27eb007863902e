// The Career section on screen: the timeline's nodes, groups and menus,
// the hidden-roles footer, the map mode with its pins, and the timeline
// choices sent to a counting loopback server, one membership after another.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/organization/membership_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/widgets/career/career_map_view.h"
#include "app/views/profile/widgets/career/career_section.h"
#include "app/views/profile/widgets/career/career_timeline_view.h"
#include "app/views/shared/providers/membership_providers.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/map/map_view.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace career_section_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;

Json org(const std::string& id, const std::string& name, std::optional<std::string> parent = std::nullopt,
         std::optional<double> lat = std::nullopt, std::optional<double> lng = std::nullopt) {
    Json o{{"id", id}, {"name", name}, {"organization_type", "private_practice"}, {"state", "TX"}, {"city", "Austin"}};
    if (parent) o["parent_organization_id"] = *parent;
    if (lat) o["latitude"] = *lat;
    if (lng) o["longitude"] = *lng;
    return o;
}

Json seat(const std::string& id, const std::string& organization, const std::string& role, const std::string& start,
          std::optional<std::string> end = std::nullopt, bool shown = true) {
    Json m{{"id", id},       {"userId", "u-1"},      {"organizationId", organization}, {"roleType", role},
           {"title", nullptr}, {"startDate", start}, {"isCurrent", !end.has_value()}, {"displayOnProfile", shown}};
    m["endDate"] = end ? Json(*end) : Json(nullptr);
    return m;
}

class CareerSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        organizations = {org("chain", "Lakeside Dental", std::nullopt, 42.28, -83.74), org("l1", "Lakeside North", "chain"),
                         org("l2", "Lakeside South", "chain"), org("p1", "Lone Star Smiles", std::nullopt, 30.27, -97.74),
                         org("p2", "Bay Dental", std::nullopt, 29.76, -95.37)};
        memberships = {seat("a1", "chain", "associate", "2019-07-01", "2021-12-31"),
                       seat("a2", "l1", "associate", "2019-07-01", "2021-12-31"),
                       seat("a3", "l2", "associate", "2019-07-01", "2021-12-31"),
                       seat("lt1", "p1", "locum_tenens", "2022-01-10", "2022-06-30"),
                       seat("lt2", "p2", "locum_tenens", "2022-07-15"),
                       seat("hidden", "p1", "guest", "2020-01-01", "2020-02-01", false)};
        auto& s = api.server();
        s.Get(R"(/api/users/u-1/memberships)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.set_content(Json{{"data", memberships}}.dump(), "application/json");
        });
        s.Get(R"(/organizations)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json");
        });
        s.Get(R"(/organizations/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            for (const auto& o : organizations)
                if (o["id"] == req.matches[1].str()) {
                    res.set_content(Json{{"data", o}}.dump(), "application/json");
                    return;
                }
            res.status = 404;
            res.set_content(R"({"error":"not_found"})", "application/json");
        });
        s.Patch(R"(/api/users/u-1/memberships/by-id/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const Json body = Json::parse(req.body);
            {
                std::lock_guard lock(mutex);
                patchLog.emplace_back(req.path, body);
            }
            const int n = ++patches;
            if (n == failOn) {
                res.status = 500;
                res.set_content(R"({"error":"boom"})", "application/json");
                return;
            }
            std::lock_guard lock(mutex);
            for (auto& m : memberships)
                if (m["id"] == req.matches[1].str()) {
                    if (body.contains("displayOnProfile")) m["displayOnProfile"] = body["displayOnProfile"];
                    if (body.contains("timelineShowSeparately"))
                        m["customFields"] = {{"timeline_show_separately", body["timelineShowSeparately"]}};
                    res.set_content(Json{{"data", m}}.dump(), "application/json");
                    return;
                }
            res.status = 404;
        });
        tiles.server().Get(R"(/t/(\d+)/(\d+)/(\d+)\.png)", [](const httplib::Request&, httplib::Response& res) {
            static const std::string png = [] {
                GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 256, 256);
                gdk_pixbuf_fill(p, 0xb0c4a0ff);
                gchar* buf = nullptr;
                gsize size = 0;
                gdk_pixbuf_save_to_buffer(p, &buf, &size, "png", nullptr, nullptr);
                std::string out(buf, size);
                g_free(buf);
                g_object_unref(p);
                return out;
            }();
            res.set_content(png, "image/png");
        });
        api.start();
        tiles.start();
    }

    void open(bool canEdit, bool withBody = true, int width = 700) {
        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("u-1")));
        o.overrides.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
        o.overrides.push_back(careerClockProvider.overrideWithValue(&clock));
        o.overrides.push_back(careerMapTileTemplateProvider.overrideWithValue(tiles.url("/t/{z}/{x}/{y}.png")));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        section = Gtk::make_managed<CareerSection>(*container, "u-1", canEdit);
        snackbars->add(*section);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
        if (withBody) ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-section-body") != nullptr; }));
    }

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        api.stop();
        tiles.stop();
    }

    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    std::vector<Gtk::Widget*> findAll(const std::string& name) { return vt::findAll(window.get(), name); }
    std::vector<std::string> labels(Gtk::Widget* root) {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible()) return;
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(root);
        return out;
    }
    bool shows(const std::string& text) {
        for (const auto& l : labels(window.get()))
            if (l == text) return true;
        return false;
    }
    // Opens the options menu of the row whose button is the n-th and picks `action`.
    void pick(std::size_t row, CareerRowAction action) {
        auto menus = findAll("career-row-menu");
        ASSERT_GT(menus.size(), row);
        static_cast<Gtk::Button*>(menus[row])->clicked();
        vt::settle(loop);
        auto* item = find("career-row-action-" + std::to_string(static_cast<int>(action)));
        ASSERT_NE(item, nullptr);
        static_cast<Gtk::Button*>(item)->clicked();
        vt::settle(loop);
    }
    void chooseMode(const char* id) {
        auto* segments = static_cast<platform::SegmentedControl*>(find("career-mode"));
        ASSERT_NE(segments, nullptr);
        segments->segment(id)->clicked();
        vt::settle(loop);
    }

    platform::TestEventLoop loop;
    platform::FixedClock clock{platform::DateTime::local(2024, 6, 1, 12)};
    testing_api::FakeSession session;
    testing_http::LoopbackServer api, tiles;
    std::mutex mutex;
    std::vector<Json> organizations, memberships;
    std::vector<std::pair<std::string, Json>> patchLog;
    std::vector<std::pair<std::string, Json>> sent() {
        std::lock_guard lock(mutex);
        return patchLog;
    }
    std::atomic<int> patches{0};
    int failOn = 0;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    CareerSection* section = nullptr;
};

TEST_F(CareerSectionTest, TheTimelineShowsEntriesByKeyAndAGroupOpensOnATap) {
    open(false);
    // The locum group first (current), then Lakeside.
    EXPECT_NE(find("career-entry-0"), nullptr);
    EXPECT_NE(find("career-entry-1"), nullptr);
    EXPECT_EQ(find("career-entry-2"), nullptr);
    EXPECT_TRUE(shows("Locum tenens, 2 practices in TX"));
    EXPECT_TRUE(shows("Lakeside Dental"));
    // A visitor gets neither menus nor the footer.
    EXPECT_TRUE(findAll("career-row-menu").empty());
    EXPECT_EQ(find("career-hidden-footer"), nullptr);

    EXPECT_EQ(find("career-group-expanded"), nullptr);
    auto* header = static_cast<Gtk::Button*>(find("career-group-header"));
    ASSERT_NE(header, nullptr);
    AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(header->gobj()));
    EXPECT_EQ(std::string(atk_object_get_name(atk)), "Locum tenens, 2 practices in TX, 2022 to present. Show practices");
    header->clicked();
    vt::settle(loop);
    ASSERT_NE(find("career-group-expanded"), nullptr);
    EXPECT_TRUE(shows("Lone Star Smiles"));
    EXPECT_TRUE(shows("Bay Dental"));
    AtkStateSet* states = atk_object_ref_state_set(atk);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_EXPANDED));
    g_object_unref(states);
    EXPECT_EQ(std::string(atk_object_get_name(atk)), "Locum tenens, 2 practices in TX, 2022 to present. Hide practices");
    header->clicked();
    vt::settle(loop);
    EXPECT_EQ(find("career-group-expanded"), nullptr);
}

TEST_F(CareerSectionTest, TheOwnerHidesAPositionMergedOverThreeLocationsWithThreePatchesInTurn) {
    open(true);
    ASSERT_NE(find("career-hidden-footer"), nullptr);
    EXPECT_TRUE(shows("1 role is hidden from your profile. Only you can see this."));
    // Rows: the two locum practices need the group open; Lakeside's menu is the only one shown.
    auto menus = findAll("career-row-menu");
    ASSERT_EQ(menus.size(), 1u);
    pick(0, CareerRowAction::hide);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return shows("4 roles are hidden from your profile. Only you can see this."); }));
    std::vector<std::string> order;
    for (const auto& [path, body] : sent()) {
        order.push_back(path);
        EXPECT_EQ(body, (Json{{"displayOnProfile", false}}));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"/api/users/u-1/memberships/by-id/a1",
                                               "/api/users/u-1/memberships/by-id/a2",
                                               "/api/users/u-1/memberships/by-id/a3"}));
    // The position is gone from the timeline.
    EXPECT_EQ(find("career-entry-1"), nullptr);
    // Shown again from the footer: one membership alone.
    auto shows0 = findAll("career-hidden-show");
    ASSERT_EQ(shows0.size(), 4u);
    static_cast<Gtk::Button*>(shows0[0])->clicked();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return patches == 4; }));
    EXPECT_EQ(sent().back().second, (Json{{"displayOnProfile", true}}));
}

TEST_F(CareerSectionTest, AFailureOnTheSecondUpdateStopsSaysSoAndShowsWhatTheServerHolds) {
    failOn = 2;
    open(true);
    pick(0, CareerRowAction::hide);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return snackbars->currentMessage() == "Could not update your timeline."; }));
    // The first stays hidden on the server; the reload shows it.
    ASSERT_TRUE(vt::runUntil(loop, [this] { return shows("2 roles are hidden from your profile. Only you can see this."); }));
    EXPECT_EQ(patches.load(), 2);
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(CareerSectionTest, ALocumPositionIsKeptApartAndGroupedAgain) {
    open(true);
    static_cast<Gtk::Button*>(find("career-group-header"))->clicked();
    vt::settle(loop);
    // Lakeside's menu first? The group is entry 0, so its two rows come first.
    pick(0, CareerRowAction::showSeparately);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-group-header") == nullptr; }));
    EXPECT_EQ(sent().back(), (std::pair<std::string, Json>{"/api/users/u-1/memberships/by-id/lt2",
                                                          Json{{"timelineShowSeparately", true}}}));
    EXPECT_NE(find("career-entry-2"), nullptr);
}

TEST_F(CareerSectionTest, TheMapModeFitsItsPinsAndAPinIsReachedByTabAndSelected) {
    open(false);
    chooseMode("map");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-map") != nullptr; }));
    auto* mapView = static_cast<CareerMapView*>(find("career-map"));
    ASSERT_NE(mapView->map(), nullptr);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return mapView->map()->get_allocated_width() > 1; }));
    EXPECT_LE(mapView->map()->camera().zoom, 11.0);
    auto pins = findAll("career-map-pin");
    ASSERT_EQ(pins.size(), 3u);
    AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(pins[0]->gobj()));
    EXPECT_FALSE(std::string(atk_object_get_name(atk)).empty());
    EXPECT_TRUE(pins[0]->get_can_focus());
    EXPECT_NE(find("career-map-legend"), nullptr);
    // The tiles come from the template, without credentials.
    ASSERT_TRUE(vt::runUntil(loop, [this] { return tiles.requests().size() > 0; }));
    // They arrive, are decoded and kept.
    EXPECT_TRUE(vt::runUntil(loop, [&] { return mapView->map()->tiles().size() > 0; }));
    for (const auto& r : tiles.requests()) {
        EXPECT_EQ(r.path.rfind("/t/", 0), 0u);
        EXPECT_FALSE(r.hasHeader("Authorization"));
    }
    // Tab from the map reaches a marker, which a click selects. No window
    // manager gives the window the focus: it is told so.
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    gdk_event_set_device(focusIn, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(focusIn);
    gdk_event_free(focusIn);
    mapView->map()->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_Tab);
    EXPECT_TRUE(pins[0]->has_focus() || pins[1]->has_focus() || pins[2]->has_focus());
    static_cast<Gtk::Button*>(pins[0])->clicked();
    vt::settle(loop);
    EXPECT_NE(find("career-map-card"), nullptr);
    EXPECT_EQ(find("career-map-legend"), nullptr);
    // A tap on the map away from the pins clears the selection.
    GdkWindow* surface = mapView->map()->get_window()->gobj();
    int ox = 0, oy = 0;
    mapView->map()->translate_coordinates(*mapView->map()->get_toplevel(), 0, 0, ox, oy);
    (void)ox, (void)oy;
    quorvane::testing::sendButtonEvent(surface, GDK_BUTTON_PRESS, 3, 3);
    quorvane::testing::sendButtonEvent(surface, GDK_BUTTON_RELEASE, 3, 3);
    vt::settle(loop);
    EXPECT_EQ(find("career-map-card"), nullptr);
    EXPECT_NE(find("career-map-legend"), nullptr);
    static_cast<Gtk::Button*>(pins[0])->clicked();
    vt::settle(loop);
    // Back to the timeline and to the map: the selection starts over.
    chooseMode("timeline");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-timeline") != nullptr; }));
    chooseMode("map");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-map-legend") != nullptr; }));
    // Visitors see pins moved to the nearest tenth.
    EXPECT_EQ(find("career-map-card"), nullptr);
}

TEST_F(CareerSectionTest, TheMapKeepsItsHeightUnderTheHeaderWithItsPinsWhereTheyProject) {
    for (int width : {1440, 700}) {
        SCOPED_TRACE(width);
        open(false, true, width);
        chooseMode("map");
        ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-map") != nullptr; }));
        auto* mapView = static_cast<CareerMapView*>(find("career-map"));
        auto* map = mapView->map();
        ASSERT_TRUE(vt::runUntil(loop, [&] { return map->get_allocated_width() > 1; }));
        vt::settle(loop);
        ASSERT_EQ(window->get_allocated_width(), width);
        EXPECT_EQ(map->get_allocated_height(), CareerMapView::kMapHeight);
        auto inWindow = [this](Gtk::Widget& w) {
            int x = 0, y = 0;
            w.translate_coordinates(*window, 0, 0, x, y);
            return Gdk::Rectangle(x, y, w.get_allocated_width(), w.get_allocated_height());
        };
        const auto header = inWindow(*find("career-mode")), area = inWindow(*map), legend = inWindow(*find("career-map-legend"));
        EXPECT_LE(header.get_y() + header.get_height(), area.get_y());
        EXPECT_LT(area.get_y() + area.get_height(), legend.get_y());
        EXPECT_GT(area.get_width(), width / 2);
        // Fitted to the real size: every pin inside its margin, at its point.
        auto pins = findAll("career-map-pin");
        ASSERT_EQ(pins.size(), 3u);
        for (auto* pin : pins) {
            int x = 0, y = 0;
            pin->translate_coordinates(*map, 0, 0, x, y);
            const double cx = x + pin->get_allocated_width() / 2.0, cy = y + pin->get_allocated_height() / 2.0;
            EXPECT_GE(cx, CareerMapView::kFitMargin - 1);
            EXPECT_LE(cx, area.get_width() - CareerMapView::kFitMargin + 1);
            EXPECT_GE(cy, CareerMapView::kFitMargin - 1);
            EXPECT_LE(cy, area.get_height() - CareerMapView::kFitMargin + 1);
        }
        vt::screenshotIfAsked(*window, "career-map-" + std::to_string(width));
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
}

TEST_F(CareerSectionTest, NoMembershipsShowNoSection) {
    {
        std::lock_guard lock(mutex);
        memberships.clear();
    }
    open(true, false);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-loading") == nullptr && api.requests().size() > 0; }));
    vt::settle(loop);
    EXPECT_EQ(find("career-section-body"), nullptr);
    EXPECT_TRUE(section->get_children().empty());
}

TEST_F(CareerSectionTest, AVisitorWithOnlyHiddenRolesSeesNothingAndTheOwnerSeesTheFooter) {
    {
        std::lock_guard lock(mutex);
        memberships = {seat("hidden", "p1", "guest", "2020-01-01", "2020-02-01", false)};
    }
    open(true);
    EXPECT_TRUE(shows("1 role is hidden from your profile. Only you can see this."));
    chooseMode("map");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-map-empty") != nullptr; }));
    window.reset();
    container.reset();
    open(false, false);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-loading") == nullptr; }));
    vt::settle(loop);
    EXPECT_EQ(find("career-section-body"), nullptr);
}

}  // namespace
}  // namespace career_section_test
