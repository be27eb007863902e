// The work-history stint tile on screen against a loopback organizations
// server: its badge, chip and subtitle, what it lists expanded, and the
// membership each row opens.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/views/profile/widgets/career/work_history_stint_tile.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace stint_tile_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;

OrganizationMembershipModel seat(const std::string& id, const std::string& organization, const char* start,
                                 const char* end = nullptr,
                                 MembershipScope scope = MembershipScope::singleLocation) {
    OrganizationMembershipModel m;
    m.id = id;
    m.userId = "u-1";
    m.organizationId = organization;
    m.roleType = OrganizationRoleType::associate;
    if (start) m.startDate = platform::DateTime::parse(start);
    if (end) m.endDate = platform::DateTime::parse(end);
    m.isCurrent = end == nullptr;
    m.membershipScope = scope;
    return m;
}

class StintTileTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        server.server().Get(R"(/organizations/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::unique_lock lock(mutex);
                released.wait(lock, [this] { return !holding; });
            }
            const std::string id = req.matches[1].str();
            Json o{{"id", id}, {"organization_type", "private_practice"}};
            if (id == "austin") o.update({{"name", "Lone Star Smiles"}, {"city", "Austin"}, {"state", "TX"}});
            else if (id == "nowhere") o["name"] = "Bare Practice";
            else if (id.rfind("l", 0) == 0) o.update({{"name", "Lakeside " + id}, {"city", "Ann Arbor"}, {"state", "MI"}});
            else {
                res.status = 404;
                res.set_content(R"({"error":"not_found"})", "application/json");
                return;
            }
            res.set_content(Json{{"data", o}}.dump(), "application/json");
        });
        server.start();
        makeContainer();
    }
    // A fresh container: nothing of an earlier case in its providers.
    void makeContainer() {
        window.reset();
        container.reset();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        release();
        window.reset();
        container.reset();
        loop.runUntilIdle();
        server.stop();
    }

    // With `settle` false nothing waits for the server's answers (a held
    // answer would keep the loop from going idle).
    WorkHistoryStintTile& show(const std::vector<OrganizationMembershipModel>& memberships, bool settle = true) {
        auto stints = groupWorkHistory(memberships);
        EXPECT_EQ(stints.size(), 1u);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 400);
        tile = Gtk::make_managed<WorkHistoryStintTile>(
            *container, stints.front(), [this](const OrganizationMembershipModel& m) { opened.push_back(m.id); });
        window->add(*tile);
        platform::ProviderScope::attach(*tile, *container);
        window->show_all();
        if (settle) vt::settle(loop);
        return *tile;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }

    std::string text(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        if (all.empty()) return {};
        auto* l = dynamic_cast<Gtk::Label*>(all.front());
        return l ? std::string(l->get_text()) : std::string();
    }
    // The labels on screen under `root`, in order.
    std::vector<std::string> labels(Gtk::Widget* root) {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_mapped()) return;
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && !dynamic_cast<MIcon*>(w)) out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(root);
        return out;
    }
    std::vector<std::string> title() { return labels(tile->expander().get_label_widget()); }
    std::vector<std::string> body() { return labels(tile->expander().get_child()); }
    std::string badgeIcon() {
        auto badge = vt::findAll(window.get(), "work-history-location-badge");
        if (badge.empty()) return {};
        for (auto* child : static_cast<Gtk::Container*>(badge.front())->get_children())
            if (auto* icon = dynamic_cast<MIcon*>(child)) return icon->iconName();
        return {};
    }
    std::vector<Gtk::Button*> rows() {
        std::vector<Gtk::Button*> out;
        for (auto* w : vt::findAll(window.get(), "work-history-location", false)) out.push_back(static_cast<Gtk::Button*>(w));
        return out;
    }
    bool rowsLoaded() {
        for (auto* row : rows())
            for (const auto& l : labels(row))
                if (l == "Loading...") return false;
        return true;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer server;
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    WorkHistoryStintTile* tile = nullptr;
    std::vector<std::string> opened;
};

TEST_F(StintTileTest, ACurrentStintAtThreeLocationsListsThemWhenExpanded) {
    show({seat("a", "l1", "2019-03-01"), seat("b", "l2", "2019-03-01"), seat("c", "l3", "2019-03-01")});
    EXPECT_EQ(title(), (std::vector<std::string>{"Associate", "3 locations", "Current", "Mar 2019 - Present"}));
    EXPECT_EQ(badgeIcon(), "checklist");
    EXPECT_TRUE(vt::findAll(window.get(), "work-history-role").front()->get_style_context()->has_class("primary-text"));
    EXPECT_FALSE(tile->expander().get_expanded());
    // Collapsed, the body takes no room.
    EXPECT_LE(tile->expander().get_child()->get_allocated_height(), 1);

    tile->expander().set_expanded(true);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return rowsLoaded(); }));
    vt::paintFrames(*window, loop, 2);
    EXPECT_EQ(body(), (std::vector<std::string>{"Ann Arbor, MI", "Ann Arbor, MI", "Ann Arbor, MI", "Edit position"}));
    EXPECT_GT(tile->expander().get_child()->get_allocated_height(), 60);
    ASSERT_EQ(rows().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(labels(rows()[i]), std::vector<std::string>{"Ann Arbor, MI"}) << i;
    ASSERT_EQ(vt::findAll(window.get(), "work-history-edit").size(), 1u);
    rows()[1]->clicked();
    static_cast<Gtk::Button*>(vt::findAll(window.get(), "work-history-edit").front())->clicked();
    EXPECT_EQ(opened, (std::vector<std::string>{"b", "a"}));
}

TEST_F(StintTileTest, AnAllLocationsStintSaysSoAndListsNoRows) {
    show({seat("all", "chain", "2018-01-15", "2020-02-01", MembershipScope::allLocations)});
    EXPECT_EQ(title(), (std::vector<std::string>{"Associate", "All locations", "Jan 2018 - Feb 2020"}));
    EXPECT_EQ(badgeIcon(), "location_city");
    EXPECT_FALSE(vt::findAll(window.get(), "work-history-role").front()->get_style_context()->has_class("primary-text"));
    tile->expander().set_expanded(true);
    vt::settle(loop);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(body(),
              (std::vector<std::string>{"Every location of this practice, including any added later", "Edit position"}));
    static_cast<Gtk::Button*>(vt::findAll(window.get(), "work-history-edit").front())->clicked();
    EXPECT_EQ(opened, std::vector<std::string>{"all"});
}

TEST_F(StintTileTest, OneLocationPutsItsPlaceBeforeTheDatesOnceLoaded) {
    struct Case {
        const char* name;
        const char* location;
        const char* start;
        std::string loaded;
    };
    for (const Case& c : {Case{"a city and state", "austin", "2019-03-01", "Austin, TX · Mar 2019 - Present"},
                          Case{"no city or state", "nowhere", "2019-03-01", "Mar 2019 - Present"},
                          Case{"not found", "gone", "2019-03-01", "Mar 2019 - Present"},
                          Case{"no start date", "austin", nullptr, "Austin, TX · Start date unknown"}}) {
        SCOPED_TRACE(c.name);
        makeContainer();
        {
            std::lock_guard lock(mutex);
            holding = true;
        }
        show({seat("m", c.location, c.start)}, false);
        // While the organization loads: the dates alone.
        EXPECT_EQ(text("work-history-subtitle"), c.start ? "Mar 2019 - Present" : "Start date unknown");
        EXPECT_TRUE(badgeIcon().empty());
        release();
        EXPECT_TRUE(vt::runUntil(loop, [&] { return text("work-history-subtitle") == c.loaded; }))
            << text("work-history-subtitle");
        window.reset();
    }
}

TEST_F(StintTileTest, ARowOpensTheMembershipThatCoversItsLocationEvenAnUnknownOne) {
    auto first = seat("sel", "head", "2020-05-01", "2022-01-31", MembershipScope::selectedLocations);
    first.customFields = Json{{"inherited_locations", {"l7", "gone"}}};
    auto second = seat("sel2", "head", "2020-05-01", "2022-01-31", MembershipScope::selectedLocations);
    second.customFields = Json{{"inherited_locations", {"l8"}}};
    auto single = seat("single", "l9", "2020-05-01", "2022-01-31");
    show({single, first, second});
    ASSERT_EQ(tile->expander().get_expanded(), false);
    EXPECT_EQ(title(), (std::vector<std::string>{"Associate", "4 locations", "May 2020 - Jan 2022"}));
    tile->expander().set_expanded(true);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return rowsLoaded(); }));
    ASSERT_EQ(rows().size(), 4u);
    std::vector<std::string> shown;
    for (auto* row : rows()) {
        const auto l = labels(row);
        shown.push_back(l.empty() ? std::string() : l.front());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Ann Arbor, MI", "Unknown location", "Ann Arbor, MI", "Ann Arbor, MI"}));
    for (auto* row : rows()) row->clicked();
    // "sel" is the primary membership; "l8" belongs to "sel2", "l9" to "single".
    EXPECT_EQ(opened, (std::vector<std::string>{"sel", "sel", "sel2", "single"}));
    EXPECT_EQ(std::string(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(rows()[1]->gobj())))),
              "Unknown location");
}

}  // namespace
}  // namespace stint_tile_test
