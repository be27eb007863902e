// The affiliation card: its subtitle and menu entries, and under Xvfb
// against a loopback server the organization it names, its place and what
// its menu runs.
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/models/organization/organization_membership_model.h"
#include "app/views/organization/membership_card.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace membership_card_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
namespace vt = quorvane::viewtest;

OrganizationMembershipModel membership(const std::string& orgId, OrganizationRoleType role,
                                       std::optional<std::string> title, std::optional<std::string> department,
                                       bool primary) {
    OrganizationMembershipModel m;
    m.id = "m-" + orgId;
    m.organizationId = orgId;
    m.roleType = role;
    m.title = std::move(title);
    m.department = std::move(department);
    m.isPrimary = primary;
    return m;
}

TEST(MembershipCardTexts, SubtitleAndMenuEntries) {
    struct Case {
        const char* what;
        OrganizationMembershipModel m;
        std::string subtitle;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"role alone", membership("o", OrganizationRoleType::owner, std::nullopt, std::nullopt, false), "Owner",
         {"Set as Primary", "Edit", "Remove"}},
        {"role, title and department",
         membership("o", OrganizationRoleType::programDirector, "Chair", "Endodontics", false),
         "Program Director \u2022 Chair \u2022 Endodontics", {"Set as Primary", "Edit", "Remove"}},
        {"an empty title is left out", membership("o", OrganizationRoleType::faculty, "", "Orthodontics", true),
         "Faculty \u2022 Orthodontics", {"Edit", "Remove"}},
        {"the primary one offers no Set as Primary",
         membership("o", OrganizationRoleType::associate, "Associate", std::nullopt, true), "Associate \u2022 Associate",
         {"Edit", "Remove"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(membershipCardSubtitle(c.m), c.subtitle) << c.what;
        EXPECT_EQ(membershipCardMenuEntries(c.m), c.entries) << c.what;
    }
}

class MembershipCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        uitest::ensureGtk();
        api.server().Get("/organizations", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Json::array({Json{{"id", "o-school"},
                                              {"name", "Tufts Dental School"},
                                              {"organization_type", "dental_school"},
                                              {"city", "Boston"},
                                              {"state", "MA"}}})
                                .dump(),
                            "application/json");
        });
        api.server().Get("/organizations/o-gone", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{}", "application/json");
        });
        api.start();
        container = profiletest::loopbackMemberContainer(api.url(), session);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 300);
        column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        profiletest::showInWindow(*window, *column, *container);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        api.stop();
    }
    MembershipCard& add(OrganizationMembershipModel m) {
        auto* card = Gtk::make_managed<MembershipCard>(
            *container, std::move(m),
            MembershipCard::Actions{.setPrimary = [this] { ran.push_back("primary"); },
                                    .edit = [this] { ran.push_back("edit"); },
                                    .remove = [this] { ran.push_back("remove"); }});
        column->pack_start(*card, Gtk::PACK_SHRINK);
        vt::settle(loop);
        return *card;
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* column = nullptr;
    std::vector<std::string> ran;
};

TEST_F(MembershipCardTest, NamesTheOrganizationAndItsPlaceAndRunsTheMenusEntries) {
    auto& card = add(membership("o-school", OrganizationRoleType::faculty, "Chair", std::nullopt, false));
    add(membership("o-gone", OrganizationRoleType::associate, "Associate", "General Dentistry", true));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return card.heading() == "Tufts Dental School"; }));
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "membership-cards");
    const auto labels = vt::visibleLabels(&card);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Boston, MA"), labels.end());
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(card.menu().gobj()))),
                 "Actions for Tufts Dental School");
    EXPECT_TRUE(card.choose("Set as Primary"));
    EXPECT_TRUE(card.choose("Edit"));
    EXPECT_TRUE(card.choose("Remove"));
    EXPECT_EQ(ran, (std::vector<std::string>{"primary", "edit", "remove"}));
}

TEST_F(MembershipCardTest, AnOrganizationThatCannotBeFoundReadsOrganizationAndThePrimaryOffersNoSetAsPrimary) {
    auto& card = add(membership("o-gone", OrganizationRoleType::member, std::nullopt, std::nullopt, true));
    vt::settle(loop, 20);
    EXPECT_EQ(card.heading(), "Organization");
    EXPECT_FALSE(card.choose("Set as Primary"));
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(card.get_style_context()->has_class("membership-card-primary"));
}

}  // namespace
}  // namespace membership_card_test
