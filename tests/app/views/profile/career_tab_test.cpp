// The edit-profile page's Career tab: the counts' wording, then the work
// experience on screen against a loopback server: current practices and
// work history with their counts, the group menus, the empty and failed
// states, and a reload only after a dialog that saved.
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
#include "app/models/enums/job_position.h"
#include "app/providers/organization/membership_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/widgets/career_tab_content.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace career_tab_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;

TEST(CareerTabRules, CountsReadInTheSingularAndPlural) {
    struct Case {
        std::size_t groups, positions;
        const char* text;
    } cases[] = {{1, 1, "(1 practice · 1 position)"},
                 {1, 2, "(1 practice · 2 positions)"},
                 {2, 1, "(2 practices · 1 position)"},
                 {3, 5, "(3 practices · 5 positions)"}};
    for (const auto& c : cases) EXPECT_EQ(careerGroupCountsText(c.groups, c.positions), c.text);
    EXPECT_EQ(careerPositionCountText(1), "1 position");
    EXPECT_EQ(careerPositionCountText(2), "2 positions");
}

TEST(CareerTabRules, TheNpiImportIsOfferedToAVerifiedMemberWhoIsNotAStudent) {
    UserModel dentist;
    dentist.jobPos = "generalDentist";
    UserModel student;
    student.jobPos = "dentalStudent";
    const NPIValidationResult valid{.isValid = true};
    const NPIValidationResult invalid = NPIValidationResult::failure("not found");
    EXPECT_TRUE(careerOffersNpiImport(dentist, valid));
    EXPECT_FALSE(careerOffersNpiImport(dentist, invalid));
    EXPECT_FALSE(careerOffersNpiImport(dentist, std::nullopt));
    EXPECT_FALSE(careerOffersNpiImport(student, valid));
}

Json org(const std::string& id, const std::string& name, std::optional<std::string> parent = std::nullopt,
         const char* type = "private_practice") {
    Json o{{"id", id}, {"name", name}, {"organization_type", type}, {"formatted_address", "1 Main St, Austin, TX"}};
    if (parent) o["parent_organization_id"] = *parent;
    return o;
}

Json seat(const std::string& id, const std::string& organization, const std::string& role, const std::string& start,
          std::optional<std::string> end = std::nullopt, const char* type = "private_practice") {
    Json m{{"id", id},       {"userId", "u-1"},        {"organizationId", organization}, {"roleType", role},
           {"title", nullptr}, {"startDate", start}, {"isCurrent", !end.has_value()}, {"organizationType", type}};
    m["endDate"] = end ? Json(*end) : Json(nullptr);
    return m;
}

class CareerTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        organizations = {org("chain", "Lakeside Dental"), org("l1", "Lakeside North", "chain"),
                         org("p2", "Bay Dental"), org("school", "Michigan School of Dentistry", std::nullopt, "dental_school")};
        // Lakeside: an associate stint at the head and a location, then the
        // current ownership; Bay Dental long ago; a faculty seat that is no practice.
        memberships = {seat("a1", "chain", "associate", "2016-07-01", "2019-12-31"),
                       seat("a2", "l1", "associate", "2016-07-01", "2019-12-31"),
                       seat("o1", "l1", "owner", "2020-01-01"), seat("b1", "p2", "associate", "2012-01-01", "2015-06-30"),
                       seat("f1", "school", "faculty", "2018-01-01", std::nullopt, "dental_school")};
        auto& s = api.server();
        s.Get(R"(/api/users/u-1/memberships)", [this](const httplib::Request&, httplib::Response& res) {
            ++reads;
            if (failReads) {
                // A record that cannot be read fails the list.
                res.set_content(R"({"data":[{"id":"broken"}]})", "application/json");
                return;
            }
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
        api.start();
    }

    void open() {
        CareerTabDialogs dialogs;
        auto answer = [this](const char* what) {
            opened.push_back(what);
            return platform::Future<bool>::ready(dialogAnswer);
        };
        dialogs.addPractice = [this, answer](Gtk::Widget&, std::optional<std::string> organizationId,
                                             std::function<void()> importer) {
            addedTo = organizationId;
            importOffered = static_cast<bool>(importer);
            return answer("add");
        };
        dialogs.editPosition = [this, answer](Gtk::Widget&, OrganizationMembershipModel m) {
            edited = m.id;
            return answer("edit");
        };
        dialogs.transitionRole = [this, answer](Gtk::Widget&, OrganizationMembershipModel m) {
            transitioned = m.id;
            return answer("transition");
        };
        container = profiletest::loopbackMemberContainer(api.url(), session,
                                                         {careerTabDialogsProvider.overrideWithValue(dialogs)});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 900);
        UserModel member;
        member.id = "u-1";
        member.jobPos = "generalDentist";
        tab = Gtk::make_managed<CareerTabContent>(*container, member, NPIValidationResult{.isValid = true},
                                                  [this] { ++imports; });
        profiletest::showInWindow(*window, *tab, *container);
    }

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        api.stop();
    }

    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    std::vector<Gtk::Widget*> findAll(const std::string& name) { return vt::findAll(window.get(), name); }
    std::string text(const std::string& name) {
        auto* l = dynamic_cast<Gtk::Label*>(find(name));
        return l ? std::string(l->get_text()) : std::string("<none>");
    }
    bool shows(const std::string& t) {
        for (const auto& l : profiletest::visibleLabels(window.get()))
            if (l == t) return true;
        return false;
    }
    bool cardsLoaded() {
        return findAll("career-group-name").size() == findAll("career-group-current").size() +
                                                          findAll("career-group-past").size() &&
               !findAll("career-group-name").empty();
    }
    // Opens the n-th group's menu and gives its item names.
    std::vector<std::string> menuOf(std::size_t n) {
        auto menus = findAll("career-group-menu");
        if (menus.size() <= n) return {"<no menu>"};
        // A member can press it only while it is sensitive.
        if (!menus[n]->is_sensitive()) return {"<insensitive menu>"};
        static_cast<Gtk::Button*>(menus[n])->clicked();
        vt::settle(loop);
        std::vector<std::string> out;
        for (const char* item : {"career_menu_add_position", "career_menu_transition"})
            if (find(item)) out.push_back(item);
        return out;
    }
    void pickMenuItem(const std::string& name) {
        auto* item = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(item, nullptr) << name;
        item->clicked();
        vt::settle(loop);
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    std::mutex mutex;
    std::vector<Json> organizations, memberships;
    std::atomic<int> reads{0};
    std::atomic<bool> failReads{false};
    bool dialogAnswer = false;
    std::vector<std::string> opened;
    std::optional<std::string> addedTo, edited, transitioned;
    bool importOffered = false;
    int imports = 0;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    CareerTabContent* tab = nullptr;
};

TEST_F(CareerTabTest, CurrentPracticesAndWorkHistoryShowTheirCountsAndCards) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardsLoaded(); }));
    // Lakeside's location counts under its head; the faculty seat is not a practice.
    EXPECT_EQ(text("career-current-counts"), "(1 practice · 2 positions)");
    EXPECT_EQ(text("career-history-counts"), "(1 practice · 1 position)");
    ASSERT_EQ(findAll("career-group-current").size(), 1u);
    ASSERT_EQ(findAll("career-group-past").size(), 1u);
    auto names = findAll("career-group-name");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(static_cast<Gtk::Label*>(names[0])->get_text(), "Lakeside Dental");
    EXPECT_EQ(static_cast<Gtk::Label*>(names[1])->get_text(), "Bay Dental");
    auto counts = findAll("career-group-count");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(static_cast<Gtk::Label*>(counts[0])->get_text(), "2 positions");
    EXPECT_EQ(static_cast<Gtk::Label*>(counts[1])->get_text(), "1 position");
    EXPECT_TRUE(shows("Current Practices"));
    EXPECT_TRUE(shows("Work History"));
    EXPECT_FALSE(shows("Michigan School of Dentistry"));
    EXPECT_NE(find("career_add"), nullptr) << "the header's Add shows once there are groups";
    EXPECT_EQ(find("career-work-empty"), nullptr);
}

TEST_F(CareerTabTest, OnlyAGroupWithACurrentRoleOffersTheTransition) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardsLoaded(); }));
    EXPECT_EQ(menuOf(0), (std::vector<std::string>{"career_menu_add_position", "career_menu_transition"}));
    pickMenuItem("career_menu_transition");
    EXPECT_EQ(transitioned, std::optional<std::string>("o1"));
    EXPECT_EQ(menuOf(1), (std::vector<std::string>{"career_menu_add_position"}));
    pickMenuItem("career_menu_add_position");
    EXPECT_EQ(addedTo, std::optional<std::string>("p2"));
    EXPECT_FALSE(importOffered) << "another position at a practice never offers the NPI import";
}

TEST_F(CareerTabTest, OnlyADialogThatSavedMakesTheMembershipsReload) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardsLoaded(); }));
    const int before = reads.load();
    auto* add = dynamic_cast<Gtk::Button*>(find("career_add"));
    ASSERT_NE(add, nullptr);
    add->clicked();
    vt::settle(loop);
    EXPECT_EQ(addedTo, std::nullopt);
    EXPECT_TRUE(importOffered) << "a verified dentist is offered the import";
    EXPECT_EQ(reads.load(), before) << "a dialog that saved nothing reloads nothing";

    dialogAnswer = true;
    {
        std::lock_guard lock(mutex);
        memberships.push_back(seat("n1", "p2", "owner", "2024-01-01"));
    }
    add->clicked();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return findAll("career-group-current").size() == 2; }));
    EXPECT_GT(reads.load(), before);
    // Bay Dental: the past associate role and the new ownership.
    EXPECT_EQ(text("career-current-counts"), "(2 practices · 4 positions)");
    EXPECT_EQ(find("career-history-counts"), nullptr) << "no past group is left";
}

TEST_F(CareerTabTest, NoPracticesShowTheEmptyStateWithoutTheHeadersAdd) {
    {
        std::lock_guard lock(mutex);
        memberships = {seat("f1", "school", "faculty", "2018-01-01", std::nullopt, "dental_school")};
    }
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-work-empty") != nullptr; }));
    EXPECT_TRUE(shows("No Work Experience"));
    EXPECT_EQ(find("career_add"), nullptr);
    auto* add = dynamic_cast<Gtk::Button*>(find("career_add_practice"));
    ASSERT_NE(add, nullptr);
    add->clicked();
    vt::settle(loop);
    EXPECT_EQ(opened, std::vector<std::string>{"add"});
}

TEST_F(CareerTabTest, AFailedReadOffersARetryThatLoadsAgain) {
    failReads = true;
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("career-work-error") != nullptr; }));
    EXPECT_TRUE(shows("Unable to load work experience"));
    failReads = false;
    auto* retry = dynamic_cast<Gtk::Button*>(find("career_work_retry"));
    ASSERT_NE(retry, nullptr);
    const int before = reads.load();
    retry->clicked();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardsLoaded(); }));
    EXPECT_GT(reads.load(), before);
}

TEST_F(CareerTabTest, TheAcademicSubTabIsBuiltWhenFirstChosen) {
    open();
    EXPECT_EQ(find("career-academic-scroll"), nullptr);
    tab->subTabs()->tab(1).clicked();
    vt::settle(loop);
    EXPECT_NE(find("career-academic-scroll"), nullptr);
    EXPECT_EQ(find("career-practices-scroll"), nullptr) << "only the chosen sub-tab is shown";
}

}  // namespace
}  // namespace career_tab_test
