// A's academic affiliation still on the wire when A signs out and B signs
// in: an ending A asked for, or a change A saved in the faculty dialog,
// answered after the switch leaves B no notice of A's and B's section
// shows B's affiliation alone.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/views/profile/dialogs/faculty_affiliation_dialog.h"
#include "app/views/profile/providers/faculty_memberships_provider.h"
#include "app/views/profile/widgets/academic_affiliations_section.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class AcademicTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        for (const char* member : {kMemberA, kMemberB})
            server.server().Get(std::string("/api/users/") + member + "/memberships",
                                [member](const httplib::Request&, httplib::Response& res) {
                                    const bool forA = member == std::string(kMemberA);
                                    Json m{{"id", forA ? "faculty-of-a" : "faculty-of-b"},
                                           {"userId", member},
                                           {"organizationId", forA ? "school-a" : "school-b"},
                                           {"roleType", "faculty"},
                                           {"isCurrent", true},
                                           {"title", forA ? "Professor" : "Instructor"},
                                           {"department", "Periodontics"}};
                                    res.set_content(Json{{"data", Json::array({m})}}.dump(), "application/json");
                                });
        server.server().Get(R"(/organizations/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1].str();
            Json o{{"id", id}, {"name", id == "school-a" ? "School of A" : "School of B"},
                   {"organization_type", "dental_school"}};
            res.set_content(Json{{"data", o}}.dump(), "application/json");
        });
        server.server().Get(R"(/api/organizations/([^/]+)/locations)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"success":true,"data":[]})", "application/json");
        });
        server.server().Delete("/organizations/memberships/faculty-of-a",
                               [this](const httplib::Request&, httplib::Response& res) {
                                   wireHold.pass();
                                   res.set_content(R"({"success":true})", "application/json");
                               });
        server.server().Patch(R"(/api/users/member-a/memberships/by-id/faculty-of-a)",
                              [this](const httplib::Request&, httplib::Response& res) {
                                  wireHold.pass();
                                  res.set_content(R"({"data":{"id":"faculty-of-a"}})", "application/json");
                              });
    }
    void TearDown() override {
        wireHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }
    void showSection() {
        viewtest::startGtk();
        signIn(kMemberA);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        section = Gtk::make_managed<AcademicAffiliationsSection>(*container);
        snackbars->add(*section);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
    }
    void pumpGtk() {
        for (int i = 0; i < 20 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    bool shows(const std::string& text) {
        bool found = false;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible() || found) return;
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) found = l->get_text() == text;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    void expectOnlyBsAffiliation() {
        ASSERT_TRUE(settleOpen([&] {
            pumpGtk();
            return shows("School of B");
        }));
        settleFor(std::chrono::milliseconds(300));
        pumpGtk();
        EXPECT_FALSE(shows("School of A"));
        EXPECT_TRUE(shows("Instructor"));
        EXPECT_TRUE(snackbars->currentMessage().empty()) << snackbars->currentMessage();
    }

    WireHold wireHold;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    AcademicAffiliationsSection* section = nullptr;
};

TEST_F(AcademicTwoMemberTest, AsEndingAnsweredAfterTheSwitchShowsBNothingOfAs) {
    showSection();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return shows("School of A");
    }));
    wireHold.hold();
    auto removing = section->remove(OrganizationMembershipModel::fromJson(
                                        Json{{"id", "faculty-of-a"}, {"userId", kMemberA}, {"organizationId", "school-a"},
                                             {"roleType", "faculty"}}),
                                    false);
    ASSERT_TRUE(settleOpen([&] { return wireHold.arrived() == 1; }));

    switchToB();
    wireHold.release();
    expectOnlyBsAffiliation();
    removing.ignore();
}

TEST_F(AcademicTwoMemberTest, AsDialogSaveAnsweredAfterTheSwitchShowsBNothingOfAs) {
    showSection();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return shows("School of A");
    }));
    wireHold.hold();
    std::optional<bool> answer;
    FacultyAffiliationDialog::open(*section, *container,
                                   OrganizationMembershipModel::fromJson(
                                       Json{{"id", "faculty-of-a"}, {"userId", kMemberA}, {"organizationId", "school-a"},
                                            {"roleType", "faculty"}, {"isCurrent", true}, {"title", "Professor"},
                                            {"department", "Periodontics"}}))
        .then([&](bool saved) { answer = saved; })
        .ignore();
    pumpGtk();
    auto dialogs = viewtest::findAll(window.get(), "faculty-affiliation-dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    auto saving = static_cast<FacultyAffiliationDialog*>(dialogs.front())->save();
    ASSERT_TRUE(settleOpen([&] { return wireHold.arrived() == 1; }));

    switchToB();
    wireHold.release();
    expectOnlyBsAffiliation();
    EXPECT_EQ(answer, std::optional<bool>(false)) << "A's dialog went with A";
    saving.ignore();
}

}  // namespace
}  // namespace quorvane::two_member
