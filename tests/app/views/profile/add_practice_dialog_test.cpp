// The add-practice dialog: its rules as tables, then in a real window
// against a loopback server: where it starts, its checks in order, a place
// from the search created or linked first, a chain-wide position stored
// under the chain's head, the notice of a save that ends after the dialog
// has closed, and a refused save that keeps every entry.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>

#include "app/providers/user/current_uid_provider.h"
#include "app/views/profile/dialogs/add_practice_dialog.h"
#include "app/views/profile/dialogs/membership_dialog_parts.h"
#include "app/widgets/practice/practice_search_widget.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace add_practice_dialog_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;
using platform::CivilDate;

TEST(AddPracticeRules, TheStartStepTitleAndBackArrowFollowTheArguments) {
    const auto import = [] {};
    struct Case {
        AddPracticeArgs args;
        AddPracticeStep step;
        const char* title;
        bool back;
    } cases[] = {
        {{std::string("org-1"), true, import}, AddPracticeStep::details, "Add Position", false},
        {{std::string("org-1"), false, {}}, AddPracticeStep::details, "Add Position", false},
        {{std::nullopt, true, import}, AddPracticeStep::methodSelection, "Add Practice", false},
        {{std::nullopt, true, {}}, AddPracticeStep::search, "Search Practice", true},
        {{std::nullopt, false, import}, AddPracticeStep::search, "Search Practice", false},
        {{std::nullopt, false, {}}, AddPracticeStep::search, "Search Practice", false},
    };
    for (const auto& c : cases) {
        const bool existing = c.args.organizationId.has_value();
        const AddPracticeStep step = addPracticeStartStep(c.args);
        EXPECT_EQ(step, c.step) << c.title;
        EXPECT_EQ(addPracticeTitle(existing, step), c.title);
        EXPECT_EQ(addPracticeCanGoBack(existing, c.args.showNpiImportOption, step), c.back) << c.title;
    }
    EXPECT_EQ(addPracticeTitle(false, AddPracticeStep::details), "Position Details");
    EXPECT_TRUE(addPracticeCanGoBack(false, false, AddPracticeStep::details));
}

TEST(AddPracticeRules, TheChecksRunInOrder) {
    const CivilDate may1{2021, 5, 1}, may2{2021, 5, 2};
    const auto single = std::optional<MembershipScope>(MembershipScope::singleLocation);
    const auto chosen = std::optional<MembershipScope>(MembershipScope::selectedLocations);
    struct Case {
        bool current;
        std::optional<CivilDate> start, end;
        std::optional<MembershipScope> scope;
        std::vector<std::string> ids;
        std::optional<std::string> refusal;
    } cases[] = {
        {false, std::nullopt, std::nullopt, chosen, {}, "Please select a start date"},
        {false, may1, std::nullopt, chosen, {}, "Please select an end date"},
        {false, may2, may1, chosen, {}, "End date must be after start date"},
        {false, may1, may1, single, {}, std::nullopt},
        {false, may1, may1, chosen, {}, "Select at least one location, or choose \"This location\"."},
        {true, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt},
        {true, std::nullopt, std::nullopt, chosen, {"l2"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(addPracticeCheck(c.current, c.start, c.end, c.scope, c.ids), c.refusal);
}

TEST(AddPracticeRules, TheRoleMapsToTheRelationOfANewLink) {
    using R = OrganizationRoleType;
    struct Case {
        bool current;
        OrganizationRoleType role;
        const char* wire;
    } cases[] = {{true, R::owner, "owner"},          {true, R::partner, "partner"},
                 {true, R::associate, "associate"},  {true, R::locumTenens, "employee"},
                 {false, R::owner, "past_employee"}, {false, R::associate, "past_employee"},
                 {false, R::locumTenens, "past_employee"}};
    for (const auto& c : cases)
        EXPECT_EQ(addPracticeRelationType(c.current, c.role).relationshipType(), c.wire) << c.role.value();
}

TEST(AddPracticeRules, AChainWideScopeTargetsTheHead) {
    const std::optional<std::string> head("head");
    EXPECT_EQ(addPracticeTarget(true, MembershipScope::allLocations, head, "l1"), "head");
    EXPECT_EQ(addPracticeTarget(true, MembershipScope::selectedLocations, head, "l1"), "head");
    EXPECT_EQ(addPracticeTarget(true, MembershipScope::singleLocation, head, "l1"), "l1");
    EXPECT_EQ(addPracticeTarget(true, std::nullopt, head, "l1"), "l1");
    EXPECT_EQ(addPracticeTarget(false, MembershipScope::allLocations, head, "l1"), "l1");
    EXPECT_EQ(addPracticeTarget(true, MembershipScope::allLocations, std::nullopt, "l1"), "l1");
    EXPECT_EQ(monthYearText(CivilDate(2021, 3, 7)), "March 2021");
    EXPECT_EQ(monthYearText(CivilDate(1999, 12, 31)), "December 1999");
}

Json org(const std::string& id, const std::string& name, std::optional<std::string> parent, int children) {
    Json o{{"id", id}, {"name", name}, {"organization_type", "private_practice"}, {"city", "Ann Arbor"},
           {"state", "MI"}, {"child_count", children}};
    o["parent_organization_id"] = parent ? Json(*parent) : Json(nullptr);
    return o;
}

Json practice(const std::string& id, const std::string& name, std::optional<std::string> parent, int locations) {
    Json p{{"id", id}, {"practice_name", name}, {"city", "Ann Arbor"}, {"state", "MI"}, {"number_of_locations", locations}};
    p["parent_organization_id"] = parent ? Json(*parent) : Json(nullptr);
    return p;
}

class AddPracticeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        auto& s = api.server();
        s.Get(R"(/api/users/u-1/memberships)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":[]})", "application/json");
        });
        s.Get(R"(/organizations/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1].str();
            if (id == "gone") {
                res.status = 404;
                res.set_content(R"({"error":"not_found"})", "application/json");
                return;
            }
            Json o = id == "head" ? org("head", "Lakeside Dental", std::nullopt, 2)
                     : id == "l1" ? org("l1", "Lakeside North", std::string("head"), 0)
                                  : org("solo", "Solo Dental", std::nullopt, 0);
            res.set_content(Json{{"data", o}}.dump(), "application/json");
        });
        s.Get("/api/practices/chain-locations", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_param_value("parent_organization_id") != "head") {
                res.set_content(R"({"success":true,"practices":[]})", "application/json");
                return;
            }
            res.set_content(Json{{"success", true},
                                 {"practices",
                                  {practice("l1", "Lakeside North", "head", 1), practice("l2", "Lakeside South", "head", 1)}}}
                                .dump(),
                            "application/json");
        });
        s.Post("/api/practices/create-or-link", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            {
                std::unique_lock lock(mutex);
                opened.wait(lock, [this] { return !holdLinks; });
            }
            res.status = 201;
            res.set_content(Json{{"success", true}, {"created", true}, {"practice", practice("made", "Beacon Hill Orthodontics",
                                                                                           std::nullopt, 1)}}
                                .dump(),
                            "application/json");
        });
        s.Post(R"(/api/users/u-1/memberships)", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            if (refuse) {
                res.status = 400;
                res.set_content(R"({"error":"invalid"})", "application/json");
                return;
            }
            Json body = Json::parse(req.body);
            res.status = 201;
            res.set_content(Json{{"data",
                                  {{"id", "m-new"},
                                   {"userId", "u-1"},
                                   {"organizationId", body["organizationId"]},
                                   {"roleType", body["roleType"]},
                                   {"isCurrent", body["isCurrent"]}}}}
                                .dump(),
                            "application/json");
        });
        api.start();
        container = profiletest::loopbackMemberContainer(
            api.url(), session, {currentUIDAsyncProvider.overrideWithValue(std::string("u-1"))});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 900);
        opener = Gtk::make_managed<Gtk::Button>("Open");
        snackbars = profiletest::showInWindow(*window, *opener, *container);
    }

    void TearDown() override {
        openLinks();
        window.reset();
        container.reset();
        loop.runUntilIdle();
        api.stop();
    }

    void note(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        sent.emplace_back(req.path, Json::parse(req.body));
    }
    void openLinks() {
        {
            std::lock_guard lock(mutex);
            holdLinks = false;
        }
        opened.notify_all();
    }
    std::vector<std::pair<std::string, Json>> bodies() {
        std::lock_guard lock(mutex);
        return sent;
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    AddPracticeDialog* dialog() { return dynamic_cast<AddPracticeDialog*>(find("add-practice-dialog")); }
    void openDialog(AddPracticeArgs args) {
        AddPracticeDialog::open(*opener, *container, std::move(args))
            .then([this](bool saved) { answer = saved; })
            .ignore();
        vt::settle(loop);
    }
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
        vt::settle(loop);
    }
    std::string shownError() {
        auto* label = dynamic_cast<Gtk::Label*>(find("add_practice_error"));
        return label && label->get_visible() ? std::string(label->get_text()) : std::string();
    }
    std::string snack() { return snackbars->currentMessage(); }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    std::mutex mutex;
    std::vector<std::pair<std::string, Json>> sent;
    // While set, create-or-link answers only once openLinks() is called.
    bool holdLinks = false;
    std::condition_variable opened;
    std::atomic<bool> refuse = false;
    std::optional<bool> answer;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Button* opener = nullptr;
};

TEST_F(AddPracticeDialogTest, TheMethodChoiceLeadsToTheSearchOrHandsOverToTheImport) {
    int imports = 0;
    openDialog({std::nullopt, true, [&] { ++imports; }});
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->step(), AddPracticeStep::methodSelection);
    EXPECT_EQ(find("add_practice_back"), nullptr);
    vt::screenshotIfAsked(*window, "add_practice_method");
    press("add_practice_method_search");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog()->step() == AddPracticeStep::search; }));
    EXPECT_NE(find("practice-search"), nullptr);
    EXPECT_EQ(dialog()->title(), "Search Practice");
    press("add_practice_back");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog()->step() == AddPracticeStep::methodSelection; }));
    press("add_practice_method_npi");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(AddPracticeDialogTest, AnOrganizationThatCannotBeReadIsSaidAndTheSaveFails) {
    openDialog({std::string("gone"), false, {}});
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog() && !dialog()->loadingOrganization(); }));
    EXPECT_EQ(shownError(), "Failed to load organization");
    EXPECT_EQ(dialog()->title(), "Add Position");
    EXPECT_EQ(find("add_practice_back"), nullptr);
    EXPECT_EQ(find("add_practice_change"), nullptr);
    press("add_practice_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return shownError() == kAddPracticeSaveFailed; }));
    EXPECT_TRUE(bodies().empty());
    EXPECT_FALSE(answer.has_value());
}

TEST_F(AddPracticeDialogTest, TheChecksShowTheirTextsInOrderAndSendNothing) {
    openDialog({std::string("l1"), false, {}});
    ASSERT_TRUE(vt::runUntil(loop, [&] { return find("add-practice-scope") != nullptr; }));
    AddPracticeDialog* d = dialog();
    EXPECT_TRUE(d->partOfChain());
    EXPECT_EQ(d->chainId(), std::optional<std::string>("head"));
    EXPECT_EQ(d->chainLocations().size(), 2u);
    auto* current = dynamic_cast<Gtk::CheckButton*>(find("add_practice_current"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(find("add_practice_end"), nullptr) << "only the start date while current";
    current->set_active(false);
    vt::settle(loop);
    EXPECT_NE(find("add_practice_end"), nullptr);
    press("add_practice_save");
    EXPECT_EQ(shownError(), "Please select a start date");
    d->setStartDate(CivilDate(2021, 5, 2));
    press("add_practice_save");
    EXPECT_EQ(shownError(), "Please select an end date");
    d->setEndDate(CivilDate(2021, 5, 1));
    press("add_practice_save");
    EXPECT_EQ(shownError(), "End date must be after start date");
    d->setEndDate(CivilDate(2021, 5, 2));
    d->setScope(MembershipScope::selectedLocations, std::vector<std::string>{});
    press("add_practice_save");
    EXPECT_EQ(shownError(), "Select at least one location, or choose \"This location\".");
    EXPECT_TRUE(bodies().empty());
    // Ticking "I currently work here" again clears the end date.
    current->set_active(true);
    vt::settle(loop);
    d->setScope(MembershipScope::singleLocation, std::nullopt);
    press("add_practice_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    const Json body = bodies().at(0).second;
    EXPECT_EQ(body["organizationId"], "l1") << "this location only";
    EXPECT_EQ(body["startDate"], "2021-05-02");
    EXPECT_FALSE(body.contains("endDate"));
    EXPECT_EQ(body["membershipScope"], "single_location");
}

TEST_F(AddPracticeDialogTest, AChainWidePositionIsStoredUnderTheHead) {
    openDialog({std::string("l1"), false, {}});
    ASSERT_TRUE(vt::runUntil(loop, [&] { return find("add-practice-scope") != nullptr; }));
    // As the member picks it in the selector.
    press("scope-all_locations");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog()->scope() == MembershipScope::allLocations; }));
    dialog()->setRole(OrganizationRoleType::partner);
    press("add_practice_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    const auto sentBodies = bodies();
    ASSERT_EQ(sentBodies.size(), 1u);
    EXPECT_EQ(sentBodies[0].first, "/api/users/u-1/memberships");
    EXPECT_EQ(sentBodies[0].second.dump(), Json({{"organizationId", "head"},
                                                 {"roleType", "partner"},
                                                 {"isPrimary", false},
                                                 {"isCurrent", true},
                                                 {"membershipScope", "all_locations"}})
                                               .dump());
    EXPECT_EQ(snack(), "") << "a save seen to its end needs no notice";
}

TEST_F(AddPracticeDialogTest, ASearchedPlaceIsCreatedOrLinkedAsAPastEmployeeFirst) {
    openDialog({std::nullopt, false, {}});
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->step(), AddPracticeStep::search);
    EXPECT_EQ(find("add_practice_back"), nullptr) << "no method choice to go back to";
    PracticeModel place;
    place.googlePlaceId = "qv-place-beacon";
    place.practiceName = "Beacon Hill Orthodontics";
    place.formattedAddress = "9 Beacon St, Boston, MA 02108, USA";
    dialog()->practicePicked(place).ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog()->step() == AddPracticeStep::details; }));
    EXPECT_EQ(dialog()->title(), "Position Details");
    EXPECT_FALSE(dialog()->partOfChain());
    EXPECT_EQ(find("add-practice-scope"), nullptr);
    EXPECT_NE(find("add_practice_change"), nullptr);
    auto* name = dynamic_cast<Gtk::Label*>(find("add-practice-card-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_text(), "Beacon Hill Orthodontics");
    dialog()->setRole(OrganizationRoleType::owner);
    dialog()->setCurrent(false);
    dialog()->setStartDate(CivilDate(2012, 9, 1));
    dialog()->setEndDate(CivilDate(2014, 6, 30));
    auto* start = dynamic_cast<MembershipDateField*>(find("add_practice_start")->get_parent());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->shownText(), "September 2012");
    press("add_practice_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    const auto sentBodies = bodies();
    ASSERT_EQ(sentBodies.size(), 2u);
    EXPECT_EQ(sentBodies[0].first, "/api/practices/create-or-link");
    const Json& link = sentBodies[0].second;
    EXPECT_EQ(link["relationship_type"], "past_employee") << "whatever the role";
    EXPECT_EQ(link["role_type"], "owner");
    EXPECT_EQ(link["google_place_id"], "qv-place-beacon");
    EXPECT_EQ(link["practice_data"]["name"], "Beacon Hill Orthodontics");
    EXPECT_EQ(link["practice_data"]["google_place_id"], "qv-place-beacon");
    EXPECT_EQ(link["is_current"], false);
    EXPECT_TRUE(link.contains("end_date"));
    const Json& membership = sentBodies[1].second;
    EXPECT_EQ(membership["organizationId"], "made") << "the stored practice";
    EXPECT_EQ(membership["roleType"], "owner");
    EXPECT_EQ(membership["isCurrent"], false);
    EXPECT_EQ(membership["startDate"], "2012-09-01");
    EXPECT_EQ(membership["endDate"], "2014-06-30");
}

TEST_F(AddPracticeDialogTest, GoingBackKeepsTheEntriesButNotTheLocationChoice) {
    openDialog({std::nullopt, false, {}});
    PracticeModel north = PracticeModel::fromDatabase(practice("l1", "Lakeside North", "head", 1));
    dialog()->practicePicked(north).ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return find("add-practice-scope") != nullptr; }));
    EXPECT_EQ(dialog()->chainId(), std::optional<std::string>("head"));
    dialog()->setScope(MembershipScope::allLocations, std::nullopt);
    dialog()->setRole(OrganizationRoleType::locumTenens);
    press("add_practice_change");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog()->step() == AddPracticeStep::search; }));
    PracticeModel solo = PracticeModel::fromDatabase(practice("solo", "Solo Dental", std::nullopt, 1));
    dialog()->practicePicked(solo).ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog()->step() == AddPracticeStep::details; }));
    EXPECT_FALSE(dialog()->scope().has_value());
    EXPECT_FALSE(dialog()->partOfChain());
    EXPECT_FALSE(dialog()->chainId().has_value());
    EXPECT_EQ(dialog()->role(), OrganizationRoleType::locumTenens);
    auto* role = dynamic_cast<Gtk::ComboBoxText*>(find("add_practice_role"));
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->get_active_text(), "Locum Tenens");
    press("add_practice_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    const Json body = bodies().at(0).second;
    EXPECT_EQ(body["organizationId"], "solo") << "a known practice is not linked again";
    EXPECT_FALSE(body.contains("membershipScope"));
}

TEST_F(AddPracticeDialogTest, ASaveThatEndsAfterTheDialogClosedLeavesItsNotice) {
    openDialog({std::string("solo"), false, {}});
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog() && dialog()->organization().has_value(); }));
    // "Save", then "Close" before the answer has come back.
    dialog()->save().ignore();
    ASSERT_TRUE(dialog()->saving());
    auto* close = dynamic_cast<Gtk::Button*>(find("membership_dialog_close"));
    ASSERT_NE(close, nullptr);
    close->clicked();
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return snack() == "Position saved."; }));
    EXPECT_EQ(answer, std::optional<bool>(false)) << "closed without a result";
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(bodies()[0].second["organizationId"], "solo");
}

// A signs out while her save is out: nothing more is sent for her and no
// notice of hers is left for whoever signs in next.
TEST_F(AddPracticeDialogTest, ASaveOutWhenTheSessionEndsGoesNoFurther) {
    openDialog({std::nullopt, false, {}});
    PracticeModel place;
    place.googlePlaceId = "qv-place-beacon";
    place.practiceName = "Beacon Hill Orthodontics";
    dialog()->practicePicked(place).ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog()->step() == AddPracticeStep::details; }));
    holdLinks = true;
    dialog()->save().ignore();
    // The create-or-link has reached the server; its answer waits.
    ASSERT_TRUE(loop.runUntil([&] { return bodies().size() == 1u; }));
    dynamic_cast<Gtk::Button*>(find("membership_dialog_close"))->clicked();
    container->endSessionScope([](const platform::ProviderDefBase&) { return false; });
    openLinks();
    vt::settle(loop);
    vt::runUntil(loop, [&] { return bodies().size() > 1u || !snack().empty(); });
    EXPECT_EQ(bodies().size(), 1u) << "no membership after the session ended";
    EXPECT_EQ(snack(), "");
}

TEST_F(AddPracticeDialogTest, ARefusedSaveStaysOpenWithItsEntries) {
    refuse = true;
    openDialog({std::string("solo"), false, {}});
    ASSERT_TRUE(vt::runUntil(loop, [&] { return dialog() && dialog()->organization().has_value(); }));
    dialog()->setStartDate(CivilDate(2020, 1, 6));
    press("add_practice_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return shownError() == kAddPracticeSaveFailed; }));
    EXPECT_FALSE(answer.has_value());
    EXPECT_FALSE(dialog()->saving());
    EXPECT_EQ(snack(), "");
    // The entries stay: "Save" again sends the same.
    refuse = false;
    press("add_practice_save");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    const auto sentBodies = bodies();
    ASSERT_EQ(sentBodies.size(), 2u);
    EXPECT_EQ(sentBodies[1].second, sentBodies[0].second);
    EXPECT_EQ(sentBodies[1].second["startDate"], "2020-01-06");
}

}  // namespace
}  // namespace add_practice_dialog_test
