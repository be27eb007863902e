// The practice position editor and the role transition dialog: their rules
// as tables, then each in a real window against a loopback server: the
// bodies they send, their refusals before anything is sent and the
// notices they leave.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/organization/membership_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/dialogs/practice_position_dialog.h"
#include "app/views/profile/dialogs/role_transition_dialog.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace membership_dialogs_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;
using platform::CivilDate;

TEST(MembershipDialogRules, ALegacyRoleIsOfferedLastAndOnlyAsItself) {
    auto options = practicePositionRoleOptions(OrganizationRoleType::member);
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options.back().label, "Member (legacy)");
    EXPECT_TRUE(options.back().legacy);
    EXPECT_EQ(practicePositionRoleOptions(OrganizationRoleType::owner).size(), 4u);
}

TEST(MembershipDialogRules, ThePositionChecksRunInOrder) {
    const CivilDate may1{2021, 5, 1}, may2{2021, 5, 2};
    struct Case {
        bool current;
        std::optional<CivilDate> start, end;
        MembershipScope scope;
        std::vector<std::string> chosen;
        std::optional<std::string> refusal;
    } cases[] = {
        {false, may1, std::nullopt, MembershipScope::singleLocation, {}, "Please select an end date for past positions"},
        {false, may2, may1, MembershipScope::singleLocation, {}, "End date cannot be before start date"},
        {false, may1, may1, MembershipScope::singleLocation, {}, std::nullopt},
        {true, std::nullopt, std::nullopt, MembershipScope::selectedLocations, {},
         "Select at least one location, or choose \"This location\"."},
        {true, may1, std::nullopt, MembershipScope::selectedLocations, {"l1"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(practicePositionCheck(c.current, c.start, c.end, c.scope, c.chosen), c.refusal);
}

TEST(MembershipDialogRules, SuccessTextsFollowTheScope) {
    EXPECT_EQ(practicePositionSuccessText(false, MembershipScope::allLocations, 0), "Practice position updated");
    EXPECT_EQ(practicePositionSuccessText(true, MembershipScope::singleLocation, 0), "Position updated for this location");
    EXPECT_EQ(practicePositionSuccessText(true, MembershipScope::allLocations, 0), "Position applied to all locations");
    EXPECT_EQ(practicePositionSuccessText(true, MembershipScope::selectedLocations, 3), "Position applied to 3 locations");
    EXPECT_EQ(roleTransitionSuccessText(OrganizationRoleType::associate, OrganizationRoleType::owner),
              "Transitioned from Associate to Owner");
}

TEST(MembershipDialogRules, TheNewRoleStartsOnTheNextCalendarDayAcrossAClockChange) {
    // The 25-hour day of the autumn change and the 23-hour one of spring.
    EXPECT_EQ(roleTransitionNextDay(CivilDate(2024, 11, 2)), CivilDate(2024, 11, 3));
    EXPECT_EQ(roleTransitionNextDay(CivilDate(2024, 11, 3)), CivilDate(2024, 11, 4));
    EXPECT_EQ(roleTransitionNextDay(CivilDate(2024, 3, 10)), CivilDate(2024, 3, 11));
    EXPECT_EQ(roleTransitionNextDay(CivilDate(2023, 12, 31)), CivilDate(2024, 1, 1));
}

Json org(const std::string& id, const std::string& name, std::optional<std::string> parent, int children) {
    Json o{{"id", id}, {"name", name}, {"organization_type", "private_practice"}, {"city", "Ann Arbor"},
           {"state", "MI"}, {"child_count", children}};
    o["parent_organization_id"] = parent ? Json(*parent) : Json(nullptr);
    return o;
}

Json seatJson(const std::string& id, const std::string& organization, const std::string& role, bool current,
              std::optional<std::string> end, bool primary = false) {
    return Json{{"id", id},           {"userId", "u-1"},      {"organizationId", organization},
                {"roleType", role},   {"isCurrent", current}, {"isPrimary", primary},
                {"title", "Associate Dentist"}, {"startDate", "2019-03-07"},
                {"endDate", end ? Json(*end) : Json(nullptr)}, {"organizationType", "practice"}};
}

class MembershipDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        auto& s = api.server();
        s.Get(R"(/api/users/u-1/memberships)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":[]})", "application/json");
        });
        s.Get(R"(/organizations/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1].str();
            Json o = id == "head" ? org("head", "Lakeside Dental", std::nullopt, 2)
                     : id == "l1" ? org("l1", "Lakeside North", std::string("head"), 0)
                                  : org("solo", "Solo Dental", std::nullopt, 0);
            res.set_content(Json{{"data", o}}.dump(), "application/json");
        });
        s.Get("/api/practices/chain-locations", [](const httplib::Request&, httplib::Response& res) {
            Json l1{{"id", "l1"}, {"practice_name", "Lakeside North"}}, l2{{"id", "l2"}, {"practice_name", "Lakeside South"}};
            res.set_content(Json{{"success", true}, {"practices", {l1, l2}}}.dump(), "application/json");
        });
        s.Patch(R"(/api/users/u-1/memberships/by-id/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            sent.emplace_back(req.path, Json::parse(req.body));
            if (refuse) {
                res.status = 400;
                res.set_content(R"({"error":"invalid"})", "application/json");
                return;
            }
            res.set_content(Json{{"data", seatJson(req.matches[1].str(), "l1", "owner", true, std::nullopt)}}.dump(),
                            "application/json");
        });
        s.Post(R"(/api/users/u-1/memberships/transition)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            sent.emplace_back(req.path, Json::parse(req.body));
            if (refuse) {
                res.status = 400;
                res.set_content(R"({"error":"invalid"})", "application/json");
                return;
            }
            res.status = 201;
            res.set_content(Json{{"data",
                                  {{"previousMembership",
                                    {{"id", "m1"}, {"roleType", "associate"}, {"ended", true}, {"endDate", "2024-03-07"}}},
                                   {"newMembership",
                                    {{"id", "m2"},
                                     {"organizationId", "l1"},
                                     {"roleType", "owner"},
                                     {"title", nullptr},
                                     {"startDate", "2024-03-08"},
                                     {"isPrimary", true},
                                     {"roleSequence", nullptr}}}}}}
                                .dump(),
                            "application/json");
        });
        api.start();
        container = profiletest::loopbackMemberContainer(api.url(), session);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 900);
        opener = Gtk::make_managed<Gtk::Button>("Open");
        snackbars = profiletest::showInWindow(*window, *opener, *container);
    }

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        api.stop();
    }

    OrganizationMembershipModel membership(const std::string& organization, const std::string& role, bool current,
                                           std::optional<std::string> end, bool primary = false) {
        return OrganizationMembershipModel::fromJson(seatJson("m1", organization, role, current, end, primary));
    }
    std::vector<std::pair<std::string, Json>> bodies() {
        std::lock_guard lock(mutex);
        return sent;
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
        vt::settle(loop);
    }
    std::string snack() { return snackbars->currentMessage(); }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    std::mutex mutex;
    std::vector<std::pair<std::string, Json>> sent;
    bool refuse = false;
    // Answered when the window goes, after the test's own body.
    std::optional<bool> answered;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Button* opener = nullptr;
};

TEST_F(MembershipDialogsTest, APastPositionTurnedCurrentClearsItsEndAndSendsCalendarDates) {
    std::optional<bool> answer;
    PracticePositionDialog::open(*opener, *container, membership("solo", "associate", false, "2021-06-30"), {})
        .then([&](bool saved) { answer = saved; })
        .ignore();
    vt::settle(loop);
    auto* dialog = dynamic_cast<PracticePositionDialog*>(find("practice-position-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(find("practice_position_end"), nullptr);
    EXPECT_EQ(find("practice_position_transition"), nullptr) << "a past position offers no transition";
    dialog->setCurrent(true);
    vt::settle(loop);
    EXPECT_EQ(find("practice_position_end"), nullptr);
    press("practice_position_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    auto sentBodies = bodies();
    ASSERT_EQ(sentBodies.size(), 1u);
    const Json& body = sentBodies[0].second;
    EXPECT_EQ(body["roleType"], "associate");
    EXPECT_EQ(body["isCurrent"], true);
    EXPECT_EQ(body["startDate"], "2019-03-07");
    ASSERT_TRUE(body.contains("endDate"));
    EXPECT_TRUE(body["endDate"].is_null());
    EXPECT_FALSE(body.contains("membershipScope")) << "a practice on its own sends no scope";
    EXPECT_FALSE(body.contains("organizationId"));
    EXPECT_EQ(snack(), "Practice position updated");
}

TEST_F(MembershipDialogsTest, AnEndBeforeTheStartIsRefusedAndTheSameDayPasses) {
    PracticePositionDialog::open(*opener, *container, membership("solo", "member", false, "2021-06-30"), {}).ignore();
    vt::settle(loop);
    auto* dialog = dynamic_cast<PracticePositionDialog*>(find("practice-position-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* role = dynamic_cast<Gtk::ComboBoxText*>(find("practice_position_role"));
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->get_active_text(), "Member (legacy)");
    dialog->setEndDate(CivilDate(2019, 3, 6));
    press("practice_position_save");
    EXPECT_EQ(snack(), "End date cannot be before start date");
    EXPECT_TRUE(bodies().empty());
    dialog->setEndDate(CivilDate(2019, 3, 7));
    press("practice_position_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return !bodies().empty(); }));
    const Json body = bodies()[0].second;
    EXPECT_EQ(body["roleType"], "member") << "a legacy role is saved unchanged";
    EXPECT_EQ(body["endDate"], "2019-03-07");
    EXPECT_EQ(body["isCurrent"], false);
}

TEST_F(MembershipDialogsTest, AChainLocationAppliedToAllLocationsMovesToTheHead) {
    std::optional<bool> answer;
    PracticePositionDialog::open(*opener, *container, membership("l1", "associate", true, std::nullopt), {})
        .then([&](bool saved) { answer = saved; })
        .ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return find("practice-position-scope") != nullptr; }));
    EXPECT_NE(find("practice_position_transition"), nullptr);
    auto* dialog = dynamic_cast<PracticePositionDialog*>(find("practice-position-dialog"));
    dialog->setScope(MembershipScope::allLocations, std::nullopt);
    press("practice_position_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    const Json body = bodies().at(0).second;
    EXPECT_EQ(body["membershipScope"], "all_locations");
    EXPECT_EQ(body["organizationId"], "head");
    EXPECT_EQ(snack(), "Position applied to all locations");
}

TEST_F(MembershipDialogsTest, ARefusedSaveKeepsTheDialogOpenWithItsNotice) {
    refuse = true;
    PracticePositionDialog::open(*opener, *container, membership("solo", "associate", true, std::nullopt), {})
        .then([this](bool saved) { answered = saved; })
        .ignore();
    vt::settle(loop);
    press("practice_position_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return snack() == kPositionSaveFailed; }));
    EXPECT_FALSE(answered.has_value());
    auto* dialog = dynamic_cast<PracticePositionDialog*>(find("practice-position-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->saving());
}

TEST_F(MembershipDialogsTest, ATransitionNeedsARoleAndSendsBothDaysAndTheTitle) {
    std::optional<bool> answer;
    RoleTransitionDialog::open(*opener, *container, membership("l1", "associate", true, std::nullopt, true))
        .then([&](bool saved) { answer = saved; })
        .ignore();
    vt::settle(loop);
    auto* dialog = dynamic_cast<RoleTransitionDialog*>(find("role-transition-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->roleChoices(), (std::vector<OrganizationRoleType>{OrganizationRoleType::owner, OrganizationRoleType::partner,
                                                                        OrganizationRoleType::locumTenens}));
    EXPECT_EQ(dialog->newStartDate(), roleTransitionNextDay(dialog->endDate()));
    EXPECT_TRUE(dialog->keepAsPrimary()) << "the primary membership starts with the switch on";
    press("role_transition_submit");
    auto* error = find("role_transition_role_error");
    ASSERT_NE(error, nullptr) << "Please select a role";
    EXPECT_TRUE(bodies().empty());

    dialog->setNewRole(OrganizationRoleType::owner);
    dialog->pickNewStartDate(CivilDate(2024, 3, 1));
    dialog->pickEndDate(CivilDate(2024, 3, 7));
    EXPECT_EQ(dialog->newStartDate(), CivilDate(2024, 3, 8)) << "a start before the new end moves to the day after";
    dialog->pickNewStartDate(CivilDate(2024, 3, 7));
    dialog->pickEndDate(CivilDate(2024, 3, 7));
    EXPECT_EQ(dialog->newStartDate(), CivilDate(2024, 3, 7)) << "the same day is left alone";
    dialog->setKeepAsPrimary(false);
    press("role_transition_submit");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    const auto [path, body] = bodies().at(0);
    EXPECT_EQ(path, "/api/users/u-1/memberships/transition");
    EXPECT_EQ(body.dump(), Json({{"currentMembershipId", "m1"},
                                 {"newRoleType", "owner"},
                                 {"endDate", "2024-03-07"},
                                 {"newStartDate", "2024-03-07"},
                                 {"newTitle", "Associate Dentist"},
                                 {"keepAsPrimary", false}})
                               .dump());
    EXPECT_EQ(snack(), "Transitioned from Associate to Owner");
}

TEST_F(MembershipDialogsTest, ARefusedTransitionStaysOpenAndAnEmptyTitleIsNotSent) {
    refuse = true;
    RoleTransitionDialog::open(*opener, *container, membership("l1", "associate", true, std::nullopt)).ignore();
    vt::settle(loop);
    auto* dialog = dynamic_cast<RoleTransitionDialog*>(find("role-transition-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(find("role_transition_primary"), nullptr) << "no switch for a membership that is not the primary one";
    dialog->setNewRole(OrganizationRoleType::partner);
    dialog->titleEntry().set_text("");
    press("role_transition_submit");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return snack() == kRoleTransitionFailed; }));
    EXPECT_NE(find("role-transition-dialog"), nullptr);
    EXPECT_FALSE(dialog->submitting());
    const Json body = bodies().at(0).second;
    EXPECT_FALSE(body.contains("newTitle"));
    EXPECT_EQ(body["keepAsPrimary"], false);
}

}  // namespace
}  // namespace membership_dialogs_test
