// The academic affiliations of the Career tab: the form's rules as tables
// (the dean titles and their areas, the title read back, the dialog's
// refusals in order), then the section and the faculty dialog in a real
// window against a loopback server: ending and deleting an affiliation,
// the question before a permanent delete, an edit's body with its clinics,
// and the empty state and the invitation to add one.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/views/profile/dialogs/faculty_affiliation_dialog.h"
#include "app/views/profile/providers/faculty_memberships_provider.h"
#include "app/views/profile/widgets/academic_affiliations_section.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "app/widgets/profile/shared/academic_affiliation_form_fields.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace academic_section_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;
using T = InviteFacultyTitle;
using platform::DateTime;

TEST(AcademicFormRules, TheFourDeanTitlesOfferTheAreasAndSwitchingClearsTheDepartment) {
    EXPECT_EQ(academicDepartments().size(), 20u);
    EXPECT_EQ(academicDepartments().front(), "Oral and Maxillofacial Surgery");
    EXPECT_EQ(academicAdministrativeAreas().size(), 10u);
    EXPECT_EQ(academicAdministrativeAreas().back(), "Other");
    struct Case {
        std::optional<InviteFacultyTitle> current, picked;
        bool areas;  // the picked title's options
        bool clears;
    } cases[] = {
        {std::nullopt, T::dean, true, true},
        {T::dean, T::professor, false, true},
        {T::instructor, T::professor, false, false},
        {T::dean, T::assistantDean, true, false},
        {T::professor, T::seniorAssociateDean, true, true},
        {T::professor, T::associateDean, true, true},
        // The other leadership titles keep the departments.
        {std::nullopt, T::departmentChair, false, false},
        {T::dean, T::programDirector, false, true},
        {std::nullopt, T::clinicalDirector, false, false},
        // The legacy entry reports no title: nothing to clear.
        {T::dean, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const std::string what = (c.current ? std::string(c.current->label()) : "none") + " -> " +
                                 (c.picked ? std::string(c.picked->label()) : "legacy");
        EXPECT_EQ(&academicDepartmentOptions(c.picked) == &academicAdministrativeAreas(), c.areas) << what;
        EXPECT_EQ(academicTitleChangeClearsDepartment(c.current, c.picked), c.clears) << what;
    }
}

TEST(AcademicFormRules, AStoredTitleIsReadByItsLabelElseKeptAsTheLegacyTitle) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<InviteFacultyTitle> title;
        std::optional<std::string> legacy;
    } cases[] = {
        {"professor", T::professor, std::nullopt},
        {"  Clinical Associate Professor ", T::clinicalAssociateProfessor, std::nullopt},
        {"DEAN", T::dean, std::nullopt},
        {" Lecturer ", std::nullopt, "Lecturer"},
        // `other` is never read back: its text stays the member's own.
        {"Other", std::nullopt, "Other"},
        {"   ", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const FacultyTitleSeed seed = facultyTitleSeed(c.stored);
        EXPECT_EQ(seed.title, c.title) << c.stored.value_or("<null>");
        EXPECT_EQ(seed.legacyTitle, c.legacy) << c.stored.value_or("<null>");
    }
    // The legacy text leads the list with no value until a title is picked.
    const auto entries = academicTitleEntries(std::nullopt, std::string("Lecturer"));
    ASSERT_EQ(entries.size(), 21u);
    EXPECT_EQ(entries.front().label, "Lecturer");
    EXPECT_FALSE(entries.front().title);
    EXPECT_EQ(entries[1].label, "Dean");
    EXPECT_EQ(academicTitleEntries(T::professor, std::string("Lecturer")).size(), 20u);
}

TEST(AcademicFormRules, TheDialogRefusesInOrder) {
    const DateTime may1 = DateTime::local(2021, 5, 1), may2 = DateTime::local(2021, 5, 2);
    const std::optional<std::string> dept = std::string("Periodontics");
    struct Case {
        bool adding, school;
        std::optional<InviteFacultyTitle> title;
        std::optional<std::string> legacy, department;
        bool current;
        std::optional<DateTime> start, end;
        std::optional<std::string> refusal;
    } cases[] = {
        {true, false, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt,
         "Please select an institution"},
        {true, true, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt,
         "Please select your faculty title"},
        {false, false, T::dean, std::nullopt, std::string("  "), false, std::nullopt, std::nullopt,
         "Please select your department"},
        {false, false, std::nullopt, std::string("Lecturer"), dept, false, may1, std::nullopt, "Please select an end date"},
        {false, false, T::professor, std::nullopt, dept, false, may2, may1, "End date cannot be before start date"},
        {false, false, T::professor, std::nullopt, dept, false, may1, may1, std::nullopt},
        {true, true, T::professor, std::nullopt, dept, true, may1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(facultyAffiliationCheck(c.adding, c.school, c.title, c.legacy, c.department, c.current, c.start, c.end),
                  c.refusal);
}

TEST(AcademicFormRules, DatesShowInTheLocalesMediumForm) {
    EXPECT_EQ(academicDateText(DateTime::local(2024, 1, 5), "en_US"), "Jan 5, 2024");
    EXPECT_EQ(academicDateText(DateTime::local(2024, 1, 5), "de_DE"), "5. Jan. 2024");
}

TEST(AcademicFormRules, DatePickersEndTodayAndAnEndStartsAtTheStart) {
    using platform::CivilDate;
    const CivilDate today(2026, 12, 19);
    const std::optional<DateTime> start = DateTime::local(2015, 9, 1), end = DateTime::local(2020, 6, 30);
    struct Case {
        bool startField;
        std::optional<DateTime> startDate, shown;
        CivilDate first, initial;
        const char* heading;
    } cases[] = {
        {true, std::nullopt, std::nullopt, CivilDate(1950, 1, 1), today, "Start Date"},
        {true, start, start, CivilDate(1950, 1, 1), CivilDate(2015, 9, 1), "Start Date"},
        {false, std::nullopt, std::nullopt, CivilDate(1950, 1, 1), today, "End Date"},
        {false, start, end, CivilDate(2015, 9, 1), CivilDate(2020, 6, 30), "End Date"},
    };
    for (const auto& c : cases) {
        const auto o = academicDatePickerOptions(c.startField, c.startDate, c.shown, today);
        EXPECT_EQ(o.firstDate, c.first) << c.heading;
        EXPECT_EQ(o.lastDate, today) << "no day after today";
        EXPECT_EQ(o.initialDate, c.initial) << c.heading;
        EXPECT_EQ(o.helpText, c.heading);
    }
}

Json location(const std::string& id, const std::string& name, const std::string& type, bool active) {
    return Json{{"id", id},     {"organizationId", "school"}, {"name", name}, {"locationType", type},
                {"city", "Ann Arbor"}, {"state", "MI"}, {"isActive", active}};
}

// The signed-in member as the page sees it, without the current-user service.
class FixedMember : public CurrentUserController {
public:
    explicit FixedMember(bool faculty) : faculty_(faculty) {}
    platform::Future<std::optional<UserModel>> build() override {
        UserModel u;
        u.id = "u-1";
        u.facultyMember = faculty_;
        return platform::Future<std::optional<UserModel>>::ready(u);
    }

private:
    bool faculty_;
};

class AcademicSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        memberships.push_back(Json{{"id", "f1"},
                                   {"userId", "u-1"},
                                   {"organizationId", "school"},
                                   {"roleType", "faculty"},
                                   {"isCurrent", true},
                                   {"isPrimary", true},
                                   {"title", "professor"},
                                   {"department", "Prosthodontics"},
                                   {"startDate", "2015-09-01"},
                                   {"customFields", {{"clinical_locations", {"clinic", "gone"}}}}});
        auto& s = api.server();
        s.Get(R"(/api/users/u-1/memberships)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++listReads;
            res.set_content(Json{{"data", memberships}}.dump(), "application/json");
        });
        s.Get(R"(/organizations/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            Json o{{"id", req.matches[1].str()}, {"name", "University of Michigan School of Dentistry"},
                   {"organization_type", "dental_school"}};
            res.set_content(Json{{"data", o}}.dump(), "application/json");
        });
        s.Get(R"(/api/organizations/([^/]+)/locations)", [this](const httplib::Request&, httplib::Response& res) {
            ++locationReads;
            Json list = Json::array({location("main", "Michigan Dental Clinic", "main", true),
                                     location("clinic", "Community Dental Center", "clinic", true),
                                     location("outreach", "Ypsilanti Outreach Clinic", "clinic", false),
                                     location("north", "North Campus Clinic", "satellite", true)});
            res.set_content(Json{{"success", true}, {"data", list}}.dump(), "application/json");
        });
        s.Get(R"(/api/users/([^/]*)/memberships/by-id/([^/]+)/schedule-patterns)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex);
                  patternPaths.push_back(req.path);
                  Json days = Json::array({{{"day_of_week", 2}, {"start_time", "08:00"}, {"end_time", "12:00"}}});
                  Json p{{"id", "p1"}, {"membership_id", req.matches[2].str()}, {"is_active", true}, {"days", days}};
                  res.set_content(Json{{"success", true}, {"data", Json::array({p})}}.dump(), "application/json");
              });
        s.Delete(R"(/organizations/memberships/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            deletes.push_back(req.matches[1].str() + (req.has_param("hard_delete") ? "?hard_delete=" +
                                                                                         req.get_param_value("hard_delete")
                                                                                   : ""));
            if (refuse) {
                res.status = 500;
                return;
            }
            memberships.clear();
            res.set_content(R"({"success":true})", "application/json");
        });
        s.Patch(R"(/api/users/u-1/memberships/by-id/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const Json body = Json::parse(req.body);
            patches.push_back(body);
            if (body.contains("title")) memberships[0]["title"] = body["title"];
            if (body.contains("clinicalLocations"))
                memberships[0]["customFields"]["clinical_locations"] = body["clinicalLocations"];
            res.set_content(Json{{"data", memberships[0]}}.dump(), "application/json");
        });
        s.Post(R"(/api/users/u-1/memberships/faculty)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            Json body = Json::parse(req.body);
            posts.push_back(body);
            Json m{{"id", "f2"}, {"userId", "u-1"}, {"organizationId", "school"}, {"roleType", "faculty"},
                   {"isCurrent", true}, {"title", body["title"]}};
            memberships.push_back(m);
            res.status = 201;
            res.set_content(Json{{"data", m}}.dump(), "application/json");
        });
        api.start();
    }

    void open(bool flaggedFaculty = false) {
        AdvancedWorkScheduleOpener schedule = [this](Gtk::Widget&, OrganizationMembershipModel m,
                                                     std::optional<WorkScheduleModel>) {
            scheduled.push_back(m.id);
            return platform::Future<bool>::ready(scheduleAnswer);
        };
        container = profiletest::loopbackMemberContainer(
            api.url(), session,
            {currentUIDProvider.overrideWithValue(std::optional<std::string>("u-1")),
             currentUserControllerProvider.overrideWith(
                 [flaggedFaculty] { return std::make_shared<FixedMember>(flaggedFaculty); }),
             advancedWorkScheduleDialogProvider.overrideWithValue(schedule)});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 900);
        section = Gtk::make_managed<AcademicAffiliationsSection>(*container);
        snackbars = profiletest::showInWindow(*window, *section, *container);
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
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
        vt::settle(loop);
    }
    // The visible button labelled `label`.
    Gtk::Button* buttonLabelled(const std::string& label) {
        Gtk::Button* out = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible() || out) return;
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == label) out = b;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return out;
    }
    bool shows(const std::string& text) {
        for (const auto& l : profiletest::visibleLabels(window.get()))
            if (l == text) return true;
        return false;
    }
    std::vector<std::string> clinicLines() {
        std::vector<std::string> out;
        for (auto* w : vt::findAll(window.get(), "academic-clinic-line"))
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
    bool cardShown() { return find("academic-institution-name") != nullptr && !clinicLines().empty(); }
    void openRemoval() {
        press("academic-card-menu");
        press("academic_menu_remove");
    }
    std::vector<std::string> askedForPatterns() {
        std::lock_guard lock(mutex);
        return patternPaths;
    }
    std::vector<std::string> deleted() {
        std::lock_guard lock(mutex);
        return deletes;
    }
    std::vector<Json> patched() {
        std::lock_guard lock(mutex);
        return patches;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    std::mutex mutex;
    std::vector<Json> memberships;
    std::vector<std::string> deletes, patternPaths;
    std::vector<Json> patches, posts;
    bool refuse = false;
    std::atomic<int> listReads{0}, locationReads{0};
    bool scheduleAnswer = false;
    std::vector<std::string> scheduled;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    AcademicAffiliationsSection* section = nullptr;
    platform::SnackbarHost* snackbars = nullptr;
};

TEST_F(AcademicSectionTest, ACardShowsTheInstitutionTitleAndOnlyTheActiveListedClinics) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    EXPECT_TRUE(shows("University of Michigan School of Dentistry"));
    EXPECT_TRUE(shows("professor"));
    EXPECT_TRUE(shows("Prosthodontics"));
    EXPECT_TRUE(shows("Primary"));
    EXPECT_EQ(clinicLines(), (std::vector<std::string>{"Community Dental Center, Ann Arbor, MI"}))
        << "an id the school no longer lists shows nothing";
    EXPECT_NE(find("academic_add_schedule"), nullptr) << "no weekly schedule stored";
    EXPECT_NE(find("academic_add"), nullptr);
    EXPECT_EQ(find("academic-affiliations-empty"), nullptr);
}

TEST_F(AcademicSectionTest, TheWorkScheduleReloadsTheMembershipsOnlyWhenItAnswersTrue) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    const int lists = listReads, locations = locationReads;
    press("academic_add_schedule");
    EXPECT_EQ(scheduled, (std::vector<std::string>{"f1"}));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return locationReads > locations; })) << "fresh locations for the dialog";
    vt::settle(loop);
    EXPECT_EQ(listReads, lists) << "nothing changed: nothing reloads";

    scheduleAnswer = true;
    press("academic-card-menu");
    press("academic_menu_schedule");
    EXPECT_EQ(scheduled.size(), 2u);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return listReads > lists; }));
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
}

TEST_F(AcademicSectionTest, TheCardsScheduleIsAskedOfTheMembershipsOwnMember) {
    // Listed for the signed-in member, kept under another member's id.
    memberships[0]["userId"] = "u-2";
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown() && !askedForPatterns().empty(); }));
    vt::settle(loop);
    EXPECT_EQ(askedForPatterns(), (std::vector<std::string>{"/api/users/u-2/memberships/by-id/f1/schedule-patterns"}))
        << "never the signed-in member's path for another member's membership";
    auto* display = dynamic_cast<SmartScheduleDisplay*>(find("smart-schedule-display"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->text(), "Tue, 8:00 AM - 12:00 PM");
}

TEST_F(AcademicSectionTest, EndPositionRemovesWithoutTheQuestionOrTheQuery) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    openRemoval();
    ASSERT_NE(find("academic-removal-sheet"), nullptr);
    vt::screenshotIfAsked(*window, "academic-removal-sheet");
    press("academic_end_position");
    EXPECT_EQ(buttonLabelled("Delete"), nullptr) << "ending asks nothing";
    ASSERT_TRUE(vt::runUntil(loop, [this] { return !deleted().empty() && snackbars->currentMessage() != ""; }));
    EXPECT_EQ(deleted(), (std::vector<std::string>{"f1"}));
    EXPECT_EQ(snackbars->currentMessage(), "Faculty affiliation removed");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("academic-affiliations-empty") != nullptr; }));
}

TEST_F(AcademicSectionTest, DeletePermanentlyAsksFirstAndOnlyAYesSendsTheHardDelete) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    openRemoval();
    press("academic_delete_permanently");
    vt::screenshotIfAsked(*window, "academic-delete-question");
    ASSERT_TRUE(shows("This will permanently delete this affiliation. This action cannot be undone."));
    ASSERT_NE(buttonLabelled("Cancel"), nullptr);
    buttonLabelled("Cancel")->clicked();
    vt::settle(loop);
    EXPECT_TRUE(deleted().empty()) << "a no leaves the affiliation";
    EXPECT_NE(find("academic-affiliation-card"), nullptr);

    openRemoval();
    press("academic_delete_permanently");
    ASSERT_NE(buttonLabelled("Delete"), nullptr);
    buttonLabelled("Delete")->clicked();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return snackbars->currentMessage() != ""; }));
    EXPECT_EQ(deleted(), (std::vector<std::string>{"f1?hard_delete=true"}));
    EXPECT_EQ(snackbars->currentMessage(), "Faculty affiliation deleted permanently");
}

TEST_F(AcademicSectionTest, ARefusedRemovalSaysSoAndShowsTheErrorBlock) {
    refuse = true;
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    openRemoval();
    press("academic_end_position");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return snackbars->currentMessage() != ""; }));
    EXPECT_EQ(snackbars->currentMessage(), "Failed to remove faculty affiliation") << "the store's words";
    EXPECT_NE(find("academic-affiliations-error"), nullptr);
    EXPECT_TRUE(shows("Unable to load faculty affiliations"));
}

TEST_F(AcademicSectionTest, EditingSendsTheTitlesLabelAndTheWholeClinicSelection) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    press("academic-card-menu");
    press("academic_menu_locations");
    auto* dialog = dynamic_cast<FacultyAffiliationDialog*>(find("faculty-affiliation-dialog"));
    ASSERT_NE(dialog, nullptr) << "Practice Locations opens the edit dialog";
    ASSERT_TRUE(vt::runUntil(loop, [this] { return vt::findAll(window.get(), "faculty_clinic_chip").size() == 2; }))
        << "active locations that are not the main one";
    EXPECT_EQ(dialog->fields().shownTitle(), "Professor");
    EXPECT_EQ(dialog->fields().shownDepartment(), "Prosthodontics");
    EXPECT_EQ(dialog->fields().startDateText(), "Sep 1, 2015");
    EXPECT_FALSE(dialog->fields().endDateShown());

    // Picking Dean clears the department, and the areas are offered.
    const auto& entries = dialog->fields().titleEntries();
    const auto dean = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.title == T::dean; });
    static_cast<Gtk::ComboBoxText*>(find("academic_title"))->set_active(static_cast<int>(dean - entries.begin()));
    vt::settle(loop);
    EXPECT_EQ(dialog->fields().departmentHeading(), "Administrative Area");
    EXPECT_EQ(dialog->fields().shownDepartment(), "");
    press("faculty_affiliation_save");
    EXPECT_EQ(snackbars->currentMessage(), "Please select your department");
    EXPECT_TRUE(patched().empty());
    snackbars->hideCurrentSnackbar();
    dialog->fields().pickDepartment("Clinical Affairs");
    dialog->toggleClinic("north", true);
    vt::settle(loop);
    press("faculty_affiliation_save");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("faculty-affiliation-dialog") == nullptr; }));
    ASSERT_EQ(patched().size(), 1u);
    const Json body = patched().front();
    EXPECT_EQ(body["title"], "Dean");
    EXPECT_EQ(body["department"], "Clinical Affairs");
    EXPECT_EQ(body["clinicalLocations"], Json::array({"clinic", "gone", "north"})) << "an unlisted id goes back as it was";
    EXPECT_EQ(body["isCurrent"], true);
    EXPECT_FALSE(body.contains("endDate")) << "a current position sends no end";
    EXPECT_EQ(body["startDate"], "2015-09-01");
    EXPECT_EQ(snackbars->currentMessage(), "Faculty affiliation updated");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return clinicLines().size() == 2; }));
    EXPECT_TRUE(shows("Dean"));
}

TEST_F(AcademicSectionTest, UntickingCurrentWithoutAnEndIsRefusedAndCancelAnswersNothing) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    std::optional<bool> answer;
    FacultyAffiliationDialog::open(*section, *container, OrganizationMembershipModel::fromJson(memberships[0]))
        .then([&](bool saved) { answer = saved; })
        .ignore();
    vt::settle(loop);
    auto* dialog = dynamic_cast<FacultyAffiliationDialog*>(find("faculty-affiliation-dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrent(false);
    vt::settle(loop);
    EXPECT_TRUE(dialog->fields().endDateShown());
    press("faculty_affiliation_save");
    EXPECT_EQ(snackbars->currentMessage(), "Please select an end date");
    dialog->setEndDate(DateTime::local(2014, 1, 1));
    dialog->setStartDate(DateTime::local(2015, 9, 1));
    EXPECT_EQ(dialog->fields().endDateText(), "Select date") << "a start after the end clears the end";
    press("faculty_affiliation_cancel");
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(patched().empty());
}

TEST_F(AcademicSectionTest, EnterSavesUnlessAButtonHasTheFocus) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    std::optional<bool> answer;
    FacultyAffiliationDialog::open(*section, *container, OrganizationMembershipModel::fromJson(memberships[0]))
        .then([&](bool saved) { answer = saved; })
        .ignore();
    vt::settle(loop);
    find("faculty_affiliation_cancel")->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer) << "Enter on Cancel cancels";
    EXPECT_TRUE(patched().empty());

    answer.reset();
    FacultyAffiliationDialog::open(*section, *container, OrganizationMembershipModel::fromJson(memberships[0]))
        .then([&](bool saved) { answer = saved; })
        .ignore();
    vt::settle(loop);
    find("academic_primary")->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    ASSERT_EQ(patched().size(), 1u);
    EXPECT_EQ(patched().front()["title"], "Professor");
}

TEST_F(AcademicSectionTest, AddingRefusesWithoutASchoolThenSendsTheChosenValues) {
    open();
    ASSERT_TRUE(vt::runUntil(loop, [this] { return cardShown(); }));
    press("academic_add");
    ASSERT_NE(find("faculty-affiliation-dialog"), nullptr);
    EXPECT_TRUE(shows("Add Faculty Affiliation"));
    vt::screenshotIfAsked(*window, "academic-add-dialog");
    press("faculty_affiliation_save");
    EXPECT_EQ(snackbars->currentMessage(), "Please select an institution");
    snackbars->hideCurrentSnackbar();

    auto* dialog = dynamic_cast<FacultyAffiliationDialog*>(find("faculty-affiliation-dialog"));
    DentalSchoolModel school;
    school.id = "umich";
    school.name = "University of Michigan School of Dentistry";
    dialog->setSchool(school);
    dialog->setTitle(T::clinicalInstructor);
    dialog->setDepartment(std::string("Periodontics"));
    dialog->setCurrent(false);
    dialog->setStartDate(DateTime::local(2020, 1, 6));
    dialog->setEndDate(DateTime::local(2022, 6, 30));
    EXPECT_EQ(find("faculty-clinical-locations"), nullptr) << "clinics are chosen once the position exists";
    press("faculty_affiliation_save");
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("faculty-affiliation-dialog") == nullptr; }));
    std::vector<Json> sent;
    {
        std::lock_guard lock(mutex);
        sent = posts;
    }
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent.front();
    EXPECT_EQ(body["dentalSchoolId"], "umich");
    EXPECT_EQ(body["title"], "Clinical Instructor");
    EXPECT_EQ(body["department"], "Periodontics");
    EXPECT_EQ(body["isCurrent"], false);
    EXPECT_EQ(body["isPrimary"], false);
    EXPECT_EQ(body["startDate"].get<std::string>().substr(0, 10), "2020-01-06") << body.dump();
    EXPECT_EQ(body["endDate"].get<std::string>().substr(0, 10), "2022-06-30");
    EXPECT_EQ(body["startDate"].get<std::string>().find('Z'), std::string::npos) << "a local date without a zone";
    EXPECT_FALSE(body.contains("clinicalLocations"));
    EXPECT_EQ(snackbars->currentMessage(), "Faculty affiliation added");
}

TEST_F(AcademicSectionTest, NoAffiliationShowsTheEmptyCardAndAFlaggedMemberTheInvitationInstead) {
    memberships.clear();
    open(false);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("academic-affiliations-empty") != nullptr; }));
    EXPECT_TRUE(shows("No Academic Affiliations"));
    vt::screenshotIfAsked(*window, "academic-empty");
    EXPECT_EQ(find("academic-migration-banner"), nullptr);
    EXPECT_EQ(find("academic_add"), nullptr);
    window.reset();
    container.reset();
    loop.runUntilIdle();

    open(true);
    ASSERT_TRUE(vt::runUntil(loop, [this] { return find("academic-migration-banner") != nullptr; }));
    EXPECT_TRUE(shows("Complete Your Faculty Profile"));
    vt::screenshotIfAsked(*window, "academic-banner");
    EXPECT_EQ(find("academic-affiliations-empty"), nullptr);
    EXPECT_NE(find("academic_add"), nullptr);
    press("academic_banner_add");
    EXPECT_NE(find("faculty-affiliation-dialog"), nullptr);
}

}  // namespace
}  // namespace academic_section_test
