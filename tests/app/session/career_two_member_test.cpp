// A's timeline choice still on the wire when A signs out and B signs in: the
// rest of A's updates never go out (least of all with B's bearer), nothing
// goes out with A's bearer any more, and B sees no snackbar of A's.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/providers/organization/membership_controller.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/widgets/career/career_section.h"
#include "app/views/profile/widgets/career/career_timeline_view.h"
#include "app/views/shared/providers/membership_providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

Json seat(const std::string& id, const std::string& organization) {
    return Json{{"id", id},
                {"userId", "member-a"},
                {"organizationId", organization},
                {"roleType", "associate"},
                {"title", nullptr},
                {"startDate", "2019-07-01"},
                {"endDate", "2021-12-31"},
                {"isCurrent", false},
                {"displayOnProfile", true}};
}

class CareerTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get(R"(/api/users/member-a/memberships)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                membershipReaders.push_back(bearerMemberOf(req).value_or(""));
            }
            res.set_content(Json{{"data", {seat("a1", "chain"), seat("a2", "l1"), seat("a3", "l2")}}}.dump(),
                            "application/json");
        });
        server.server().Get("/organizations", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json");
        });
        server.server().Get(R"(/organizations/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1].str();
            Json o{{"id", id}, {"name", id == "chain" ? "Lakeside Dental" : "Lakeside " + id},
                   {"organization_type", "private_practice"}, {"city", "Ann Arbor"}, {"state", "MI"}};
            if (id != "chain") o["parent_organization_id"] = "chain";
            res.set_content(Json{{"data", o}}.dump(), "application/json");
        });
        server.server().Patch(R"(/api/users/member-a/memberships/by-id/([^/]+))",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  {
                                      std::lock_guard<std::mutex> lock(backendMutex);
                                      patches.emplace_back(req.matches[1].str(), bearerMemberOf(req).value_or(""));
                                  }
                                  patchHold.pass();
                                  res.set_content(Json{{"data", seat(req.matches[1].str(), "chain")}}.dump(),
                                                  "application/json");
                              });
    }
    // The own memberships as the locations wiring fills them.
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {userMembershipsProvider.overrideWith(loadUserMemberships)};
    }
    void TearDown() override {
        patchHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }

    // GTK's own events, without waiting on the loop (answers are held).
    void pumpGtk() {
        for (int i = 0; i < 20 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    std::vector<std::pair<std::string, std::string>> sent() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return patches;
    }
    std::vector<std::string> readers() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return membershipReaders;
    }

    WireHold patchHold;
    std::vector<std::pair<std::string, std::string>> patches;  // membership, bearer's member
    std::vector<std::string> membershipReaders;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
};

TEST_F(CareerTwoMemberTest, AsHideStillOnTheWireSendsNothingMoreAndShowsBNothing) {
    viewtest::startGtk();
    signIn(kMemberA);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(700, 900);
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    snackbars = Gtk::make_managed<platform::SnackbarHost>();
    snackbars->add(*Gtk::make_managed<CareerSection>(*container, kMemberA, true));
    host->add(*snackbars);
    window->add(*host);
    platform::ProviderScope::attach(*host, *container);
    window->show_all();
    const bool shown = settleOpen([&] {
        pumpGtk();
        return find("career-row-menu") != nullptr;
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(readers(), std::vector<std::string>{kMemberA});

    // "Hide from profile" on the position held at three locations.
    patchHold.hold();
    static_cast<Gtk::Button*>(find("career-row-menu"))->clicked();
    pumpGtk();
    auto* hide = find("career-row-action-" + std::to_string(static_cast<int>(CareerRowAction::hide)));
    ASSERT_NE(hide, nullptr);
    static_cast<Gtk::Button*>(hide)->clicked();
    ASSERT_TRUE(settleOpen([&] { return patchHold.arrived() == 1; }));

    switchToB();
    patchHold.release();
    settleFor(std::chrono::milliseconds(500));
    pumpGtk();

    // Only A's first update went out, with A's bearer; the other two stayed.
    EXPECT_EQ(sent(), (std::vector<std::pair<std::string, std::string>>{{"a1", kMemberA}}));
    // A's bearer read A's memberships once; whatever read them after the
    // switch (the section still on screen, as any visitor) went as B.
    const auto reads = readers();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front(), kMemberA);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), std::string(kMemberA)), 1);
    EXPECT_TRUE(snackbars->currentMessage().empty()) << snackbars->currentMessage();
}

}  // namespace
}  // namespace quorvane::two_member
