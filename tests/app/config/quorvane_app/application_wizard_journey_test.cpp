// Applying for access end to end: the application built and wired as main()
// does, in a real window, against the local backend program, with another
// process reading the window over the accessibility bus. From the login
// page's apply section a dental student goes to the wizard, fills the
// contact fields, gets the school from the e-mail, picks the year and
// interests, reviews and submits; "Application received" names the e-mail,
// "OK" lands on the login page and the program holds the application. Tab
// reaches every control of each step and each is named by what it does.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/togglebutton.h>

#include <set>

#include "app/config/router/app_router.h"
#include "app/views/registration/application_wizard/application_wizard_page.h"
#include "app/views/registration/application_wizard/wizard_faculty_section.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/application_wizard/wizard_npi_sections.h"
#include "app/views/registration/application_wizard/wizard_practice_step.h"
#include "app/views/registration/application_wizard/wizard_steps.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/profile/shared/academic_affiliation_form_fields.h"
#include "app/widgets/interests/dental_interests_selector.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/state/providers.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/registration/application_wizard/wizard_window.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/visible_labels.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;
constexpr const char* kApplicantEmail = "rowan.applicant@umich.edu";
constexpr const char* kDentistEmail = "morgan.ellis@umich.edu";

template <class T>
T* firstIn(Gtk::Widget* root) {
    if (!root) return nullptr;
    if (auto* t = dynamic_cast<T*>(root)) return t;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (T* found = firstIn<T>(child)) return found;
    return nullptr;
}

class ApplicationWizardJourneyTest : public ProgramJourneyTest {
protected:
    ApplicationWizardPage* page() { return wizardtest::shownWizard(window.get()); }
    Gtk::Widget* keyed(const std::string& key) { return wizardtest::keyedIn(window.get(), key); }
    bool shows(const std::string& text) {
        const auto all = viewtest::visibleLabels(window.get());
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // At 1440 by 900 and narrow, for a person to look at.
    void shots(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 20 && (!page() || page()->pagerAtRest()); });
        viewtest::screenshotIfAsked(*window, name + "-1440");
        window->resize(600, 900);
        rounds = 0;
        waitFor([&] { return ++rounds > 20; });
        viewtest::screenshotIfAsked(*window, name + "-600");
        window->resize(1440, 900);
        rounds = 0;
        waitFor([&] { return ++rounds > 20; });
    }
    // From the login page's apply section into the wizard, for this type and e-mail.
    void applyAs(const std::string& type, const std::string& email) {
        wireAsTheStartUp(true);
        openTheApp(1440, 900);
        ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr; }));
        LoginPage* login = loginPage();
        Gtk::Menu* menu = login->profileTypeButton().get_popup();
        ASSERT_NE(menu, nullptr);
        for (Gtk::Widget* child : menu->get_children())
            if (child->get_name() == "login.profileType." + type) dynamic_cast<Gtk::MenuItem*>(child)->activate();
        login->applicantEmailField().entry().set_text(email);
        login->applicantEmailField().entry().activate();
        login->termsCheck().set_active(true);
        ASSERT_TRUE(waitFor([&] { return loginPage()->applyButton().enabled(); }));
        loginPage()->applyButton().clicked();
        ASSERT_TRUE(waitFor([&] { return page() != nullptr; }));
    }
    // Every control Tab reaches on the page has a name; the named ones must all be reached.
    void everyControlReachedAndNamed(const std::vector<std::string>& mustReach) {
        ApplicationWizardPage* p = page();
        ASSERT_NE(p, nullptr);
        std::vector<Gtk::Widget*> reached = viewtest::tabWalk(*window, loop, *p->bar().leadingButton(), 80);
        std::set<std::string> names;
        for (Gtk::Widget* w : reached) {
            if (!w || !w->is_ancestor(*p)) continue;
            const std::string name = accessibleName(*w);
            std::string where;
            for (Gtk::Widget* up = w->get_parent(); up && where.size() < 200; up = up->get_parent())
                where += std::string(" < ") + G_OBJECT_TYPE_NAME(up->gobj()) + "(" + accessibleName(*up) + ")";
            EXPECT_FALSE(name.empty()) << G_OBJECT_TYPE_NAME(w->gobj()) << " has no name" << where;
            names.insert(name);
        }
        for (const auto& n : mustReach) EXPECT_TRUE(names.count(n)) << "Tab does not reach " << n;
    }
};

TEST_F(ApplicationWizardJourneyTest, AStudentAppliesFromTheLoginPageAndTheProgramHoldsTheApplication) {
    ASSERT_NO_FATAL_FAILURE(applyAs("dentalStudent", kApplicantEmail));
    ApplicationWizardPage* p = page();
    EXPECT_EQ(p->header().stepLine().get_text(), "Step 1 of 3");
    EXPECT_EQ(keyed("applicationWizard.profileTypeChooser"), nullptr) << "the login page chose the type";

    // Step 1: the contact fields, the school from the e-mail, the year.
    auto* email = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.email"));
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->get_text(), kApplicantEmail);
    dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.firstName"))->set_text("Rowan");
    dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.lastName"))->set_text("Ellery");
    dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.phone"))->set_text("7345550100");
    auto* personal = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.secondaryEmail"));
    ASSERT_NE(personal, nullptr) << "a student gives a personal e-mail";
    personal->set_text("rowan.ellery@example.com");
    ASSERT_TRUE(waitFor([&] { return shows("Dental school automatically detected"); }));
    auto controller = platform::notifier(*container, applicationControllerProvider);
    ASSERT_TRUE(waitFor([&] {
        return controller->state().dentalSchool && controller->state().dentalSchool->id.rfind("auto-select-", 0) != 0;
    }));
    auto* year = dynamic_cast<WizardYearDropDown*>(keyed("applicationWizard.graduationYear"));
    ASSERT_NE(year, nullptr);
    year->set_active_id(std::to_string(year->years().back()));
    waitFor([&] { return controller->state().graduationYear.has_value(); });
    const std::string chosenLabel(DentalInterest::values().front().label());
    {
        // A screen reader reads the step on screen, and nothing of the steps after it.
        const std::vector<BusNode> onBus = overTheBus();
        for (const char* control : {"Email", "First Name", "Last Name", "Phone"})
            EXPECT_TRUE(named(onBus, control, "text")) << control << " is not on the bus:\n" << listOf(onBus);
        EXPECT_FALSE(named(onBus, chosenLabel)) << listOf(onBus);
    }
    ASSERT_NO_FATAL_FAILURE(everyControlReachedAndNamed(
        {"Back to sign in", "Choose a profile photo", "Email", "First Name", "Last Name", "Phone", "Secondary email",
         "Expected Graduation",
         "Already have an account? Sign in", "Next"}));
    shots("application-wizard-professional");

    // Step 2: interests.
    waitFor([&] { return !controller->state().isCheckingSecondaryEmail && !controller->state().isCheckingEmail; });
    ASSERT_TRUE(controller->validateCurrentStep()) << controller->currentStepBlocker().value_or("");
    p->footer().primary().clicked();
    ASSERT_TRUE(waitFor([&] { return p->shownStep() == "interests" && p->header().stepLine().get_text() == "Step 2 of 3"; }));
    auto* interests = dynamic_cast<WizardInterestsStep*>(p->step("interests"));
    ASSERT_NE(interests, nullptr);
    const DentalInterest chosen = DentalInterest::values().front();
    interests->selector().chip(chosen)->clicked();
    ASSERT_TRUE(waitFor([&] { return controller->state().selectedInterests.size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return p->pagerAtRest(); }));
    {
        const std::vector<BusNode> onBus = overTheBus();
        EXPECT_TRUE(named(onBus, chosenLabel, "toggle button")) << listOf(onBus);
        EXPECT_FALSE(named(onBus, "First Name")) << "the step left is still read:\n" << listOf(onBus);
    }
    ASSERT_NO_FATAL_FAILURE(everyControlReachedAndNamed({"Previous step", "Previous", "Next", std::string(chosen.label())}));
    shots("application-wizard-interests");

    // Step 3: the review, then the submission.
    p->footer().primary().clicked();
    ASSERT_TRUE(waitFor([&] { return p->shownStep() == "review"; }));
    EXPECT_TRUE(shows("Review your application"));
    EXPECT_TRUE(shows("Rowan Ellery"));
    EXPECT_TRUE(shows("Email: ") || shows("Email"));
    EXPECT_TRUE(shows(std::string(chosen.label())));
    EXPECT_EQ(keyed("applicationWizard.termsCheckbox"), nullptr) << "accepted on the login page";
    EXPECT_EQ(p->footer().primary().label(), "Submit application");
    ASSERT_TRUE(p->footer().primary().enabled());
    ASSERT_NO_FATAL_FAILURE(everyControlReachedAndNamed({"Previous step", "Previous", "Submit application"}));
    shots("application-wizard-review");
    p->footer().primary().clicked();
    ASSERT_TRUE(waitFor([&] { return keyed("applicationWizard.receivedMessage") != nullptr; }))
        << controller->state().submitError.value_or("(no error)");
    EXPECT_TRUE(shows("Application received"));
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(keyed("applicationWizard.receivedMessage"))->get_text().raw(),
              std::string("We'll review it and email you at ") + kApplicantEmail +
                  ", usually within 1 business day. Once you're approved, that email has a link to set your password.");
    const std::vector<BusNode> nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Application received")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "OK", "push button")) << listOf(nodes);
    shots("application-wizard-received");
    dynamic_cast<Gtk::Button*>(keyed("applicationWizard.receivedOk"))->clicked();
    ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr && page() == nullptr; }));
    EXPECT_EQ(AppRouter::loginRouterConfig(*container)->location(), "/login");

    // The program holds it, pending.
    const std::string bearer = devserver_session::signIn(port, "alex.morgan@quorvane.test");
    ASSERT_FALSE(bearer.empty());
    auto listed = devserver_session::call(port, bearer, "GET", "/api/admin/waitlist?sortBy=applied_at&sortOrder=desc&limit=5");
    bool held = false;
    for (const auto& a : listed["data"]["applications"])
        if (a.value("email", "") == kApplicantEmail) {
            held = true;
            EXPECT_EQ(a.value("status", ""), "pending");
            EXPECT_EQ(a.value("firstName", a.value("first_name", "")), "Rowan");
        }
    EXPECT_TRUE(held) << listed.dump();
}

TEST_F(ApplicationWizardJourneyTest, AGeneralDentistAppliesWithTheRegistryRecordAndNamesThePrimaryPractice) {
    ASSERT_NO_FATAL_FAILURE(applyAs("generalDentist", kDentistEmail));
    ApplicationWizardPage* p = page();
    EXPECT_EQ(p->header().stepLine().get_text(), "Step 1 of 4");
    EXPECT_TRUE(shows("All practicing dentists in the United States are required to have an NPI. Please enter your NPI "
                      "number to continue."));
    auto controller = platform::notifier(*container, applicationControllerProvider);

    // The seeded NPI: the registry card, the locked names, the filled phone, city and state.
    p->controllers().npiController->set_text("1667788990");
    ASSERT_TRUE(waitFor([&] {
        return controller->state().npiVerified && !WizardFormControllers::text(p->controllers().phoneController).empty();
    })) << controller->state().npiError.value_or("(no error)");
    ASSERT_TRUE(waitFor([&] { return keyed("applicationWizard.npiProfessionalCard") != nullptr; }));
    auto* first = firstIn<NpiLockedNameField>(keyed("applicationWizard.npiProfessionalCard"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->locked());
    EXPECT_EQ(first->entry().get_text(), "Morgan");
    EXPECT_TRUE(viewtest::hasLabel(keyed("applicationWizard.npiProfessionalCard"), "License #D-20417"));
    EXPECT_EQ(WizardFormControllers::text(p->controllers().phoneController), "(734) 555-0150");
    EXPECT_EQ(WizardFormControllers::text(p->controllers().cityController), "Ann Arbor");
    EXPECT_EQ(WizardFormControllers::text(p->controllers().stateController), "MI");
    ASSERT_NO_FATAL_FAILURE(everyControlReachedAndNamed(
        {"Back to sign in", "NPI Number", "Look up your NPI in the NPI registry", "First Name, read only, from your NPI record",
         "Last Name, read only, from your NPI record", "Update at NPPES", "Email", "Phone", "Next"}));
    shots("application-wizard-npi-professional");

    // Faculty: the teaching school from the e-mail, locked; a title and a department.
    auto* faculty = dynamic_cast<Gtk::CheckButton*>(keyed("applicationWizard.isFaculty"));
    ASSERT_NE(faculty, nullptr);
    if (!faculty->get_active()) faculty->set_active(true);
    ASSERT_TRUE(waitFor([&] { return controller->state().isFaculty && controller->state().facultyDentalSchool.has_value(); }));
    ASSERT_TRUE(waitFor([&] { return keyed("applicationWizard.facultyInstitutionLocked") != nullptr; }));
    auto* form = firstIn<AcademicAffiliationFormFields>(keyed("applicationWizard.facultySection"));
    ASSERT_NE(form, nullptr);
    std::size_t professor = 0;
    for (std::size_t i = 0; i < form->titleEntries().size(); ++i)
        if (form->titleEntries()[i].title == InviteFacultyTitle::professor) professor = i;
    form->pickTitleEntry(professor);
    ASSERT_TRUE(waitFor([&] { return controller->state().facultyTitle == InviteFacultyTitle::professor; }));
    form = firstIn<AcademicAffiliationFormFields>(keyed("applicationWizard.facultySection"));
    form->pickDepartment(form->departmentOptions().front());
    ASSERT_TRUE(waitFor([&] { return controller->state().department.has_value(); }));
    if (auto* personal = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.secondaryEmail")); personal && personal->is_visible()) {
        personal->set_text("morgan.ellis@example.com");
        ASSERT_TRUE(waitFor([&] { return controller->state().secondaryEmailAvailable; }));
    }
    ASSERT_NO_FATAL_FAILURE(everyControlReachedAndNamed({"I am dental faculty", "Next"}));
    waitFor([&] { return !controller->state().isCheckingEmail; });
    ASSERT_TRUE(controller->validateCurrentStep()) << controller->currentStepBlocker().value_or("");
    p->footer().primary().clicked();
    ASSERT_TRUE(waitFor([&] { return p->shownStep() == "education"; }));

    // Education: a school and the year.
    auto* school = dynamic_cast<DentalSchoolSelectorCompact*>(keyed("applicationWizard.dentalSchool"));
    ASSERT_NE(school, nullptr);
    school->setExpanded(true);
    ASSERT_TRUE(waitFor([&] { return !school->visibleSchools().empty(); }));
    ASSERT_TRUE(school->pick(school->visibleSchools().front().id));
    ASSERT_TRUE(waitFor([&] { return controller->state().dentalSchool.has_value(); }));
    auto* year = dynamic_cast<WizardYearDropDown*>(keyed("applicationWizard.graduationYear"));
    ASSERT_NE(year, nullptr);
    year->set_active_id(std::to_string(year->years().at(10)));
    ASSERT_TRUE(waitFor([&] { return controller->state().graduationYear.has_value(); }));
    ASSERT_TRUE(controller->validateCurrentStep()) << controller->currentStepBlocker().value_or("");
    p->footer().primary().clicked();
    ASSERT_TRUE(waitFor([&] { return p->shownStep() == "practice"; }));

    // The practice: the registry's location, chosen with a role.
    EXPECT_TRUE(shows("Select your primary practice address"));
    auto* practice = dynamic_cast<WizardPracticeInfoStep*>(p->step("practice"));
    ASSERT_NE(practice, nullptr);
    ASSERT_FALSE(practice->locations().cards().empty());
    auto* card = dynamic_cast<Gtk::CheckButton*>(keyed("applicationWizard.practiceLocation.0"));
    ASSERT_NE(card, nullptr);
    const std::string cardName = accessibleName(*card);
    EXPECT_NE(cardName.find("500 S STATE ST"), std::string::npos) << cardName;
    card->set_active(true);
    ASSERT_TRUE(waitFor([&] { return controller->state().selectedPracticeLocationIndices == std::vector<int>{0}; }));
    auto* role = dynamic_cast<Gtk::ComboBoxText*>(keyed("applicationWizard.locationRole.0"));
    ASSERT_NE(role, nullptr);
    role->set_active_id("owner");
    ASSERT_TRUE(waitFor([&] { return controller->state().locationRoleAssignments.count(0) == 1; }));
    // The card is drawn again with its role.
    role = dynamic_cast<Gtk::ComboBoxText*>(keyed("applicationWizard.locationRole.0"));
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->get_active_id(), "owner");
    {
        const std::vector<BusNode> onBus = overTheBus();
        EXPECT_TRUE(named(onBus, cardName, "check box")) << listOf(onBus);
        EXPECT_TRUE(named(onBus, accessibleName(*role), "combo box")) << listOf(onBus);
        EXPECT_FALSE(named(onBus, "NPI Number", "text")) << "the first step is still read:\n" << listOf(onBus);
    }
    ASSERT_NO_FATAL_FAILURE(everyControlReachedAndNamed({"Previous step", cardName, accessibleName(*role), "Add Home Address", "Next"}));
    shots("application-wizard-practice");
    p->footer().primary().clicked();
    ASSERT_TRUE(waitFor([&] { return p->shownStep() == "review"; }));

    // The review: the one location is the primary one, once drawn.
    ASSERT_TRUE(waitFor([&] { return controller->state().primaryLocationId.has_value(); }));
    EXPECT_EQ(controller->state().primaryLocationId, "practice_0");
    EXPECT_EQ(controller->state().selectedPracticeLocationIndex, 0);
    EXPECT_TRUE(shows("Primary Location for Map Visibility"));
    auto* radio = dynamic_cast<Gtk::RadioButton*>(keyed("applicationWizard.primaryLocation.practice_0"));
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->get_active());
    EXPECT_TRUE(shows("Faculty Information"));
    EXPECT_TRUE(shows("Currently working here"));
    ASSERT_NO_FATAL_FAILURE(everyControlReachedAndNamed({"Previous step", accessibleName(*radio), "Submit application"}));
    shots("application-wizard-dentist-review");
    p->footer().primary().clicked();
    ASSERT_TRUE(waitFor([&] { return keyed("applicationWizard.receivedMessage") != nullptr; }))
        << controller->state().submitError.value_or("(no error)");
    const std::vector<BusNode> nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Application received")) << listOf(nodes);
    dynamic_cast<Gtk::Button*>(keyed("applicationWizard.receivedOk"))->clicked();
    ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr && page() == nullptr; }));

    // The program holds it with that practice as the primary one.
    const std::string bearer = devserver_session::signIn(port, "alex.morgan@quorvane.test");
    ASSERT_FALSE(bearer.empty());
    auto listed = devserver_session::call(port, bearer, "GET", "/api/admin/waitlist?sortBy=applied_at&sortOrder=desc&limit=5");
    bool held = false;
    for (const auto& a : listed["data"]["applications"])
        if (a.value("email", "") == kDentistEmail) {
            held = true;
            const auto& data = a["applicationData"];
            EXPECT_EQ(data.value("npiNumber", ""), "1667788990");
            EXPECT_EQ(data.value("selectedPracticeLocationIndex", -2), 0) << data.dump();
            EXPECT_EQ(data.value("primaryLocationId", ""), "practice_0") << data.dump();
            EXPECT_EQ(data.value("isFaculty", false), true) << data.dump();
        }
    EXPECT_TRUE(held) << listed.dump();
}

TEST_F(ApplicationWizardJourneyTest, AResidentWithAPhonelessRecordTypesThePhoneAndLeavesTheFirstStep) {
    ASSERT_NO_FATAL_FAILURE(applyAs("dentalResident", "jordan.patel@umich.edu"));
    ApplicationWizardPage* p = page();
    auto controller = platform::notifier(*container, applicationControllerProvider);
    p->controllers().npiController->set_text("1887766552");
    ASSERT_TRUE(waitFor([&] {
        return controller->state().npiVerified && !WizardFormControllers::text(p->controllers().lastNameController).empty();
    })) << controller->state().npiError.value_or("(no error)");
    auto* phone = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.phone"));
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->get_text(), "");
    waitFor([&] { return !controller->state().isCheckingEmail; });
    EXPECT_FALSE(controller->validateCurrentStep()) << "a phone is asked for";
    phone->set_text("7345550188");
    ASSERT_TRUE(waitFor([&] { return !controller->state().phone.empty(); }));
    // A resident with a school address gives a personal one too.
    auto* personal = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.secondaryEmail"));
    ASSERT_NE(personal, nullptr);
    personal->set_text("jordan.patel@example.com");
    ASSERT_TRUE(waitFor([&] { return controller->state().secondaryEmailAvailable && !controller->state().isCheckingSecondaryEmail; }));
    ASSERT_NO_FATAL_FAILURE(everyControlReachedAndNamed({"Back to sign in", "Email", "Phone", "Next"}));
    ASSERT_TRUE(controller->validateCurrentStep()) << controller->currentStepBlocker().value_or("");
    p->footer().primary().clicked();
    ASSERT_TRUE(waitFor([&] { return p->shownStep() == "education"; }));
}

}  // namespace
