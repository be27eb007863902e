// The application wizard through the application wired as main() wires it,
// in a real window against the local backend in this process: the progress
// header by type, a blocked "Next", the leave question only after input,
// the type chooser, the personal e-mail rule after 800 ms, the year lists,
// the school found from the e-mail with one lookup, the further-programme
// dialog, the review's lines, the received dialog's text, and consent that a
// link cannot give.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>

#include <set>

#include "app/config/router/app_router.h"
#include "app/views/auth/invite_registration/npi_identity_lock.h"
#include "app/views/auth/login/apply_hand_off.h"
#include "app/views/auth/login/profile_type.h"
#include "app/views/registration/application_wizard/application_wizard_page.h"
#include "app/views/registration/application_wizard/wizard_faculty_section.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/views/registration/application_wizard/wizard_npi_sections.h"
#include "app/views/registration/application_wizard/wizard_practice_step.h"
#include "app/views/registration/application_wizard/wizard_steps.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/views/registration/providers/application_rules.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/views/shared/widgets/profile_fields.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/location/home_address_form_widget.h"
#include "app/widgets/profile/shared/academic_affiliation_form_fields.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/registration/application_wizard/wizard_window.h"
#include "tests/app/views/visible_labels.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

template <class T>
T* firstOf(Gtk::Widget* root) {
    if (!root) return nullptr;
    if (auto* t = dynamic_cast<T*>(root)) return t;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (T* found = firstOf<T>(child)) return found;
    return nullptr;
}

bool shows(Gtk::Widget* root, const std::string& text) {
    const auto all = viewtest::visibleLabels(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

class ApplicationWizardUiTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        ExternalUrlLauncher launcher;
        launcher.canLaunch = [](const std::string&) { return platform::makeReadyFuture(true); };
        launcher.launch = [this](const std::string& url) {
            launched.push_back(url);
            return platform::makeReadyFuture(true);
        };
        openTheApp(1440, 900, {externalUrlLauncherProvider.overrideWithValue(launcher)});
        currentYear = wizardCurrentYear();
    }
    platform::Router& signedOut() { return *AppRouter::loginRouterConfig(*container); }
    std::shared_ptr<ApplicationController> controller() {
        return platform::notifier(*container, applicationControllerProvider);
    }
    // The wizard at `location`, pushed over the login page.
    ApplicationWizardPage* open(const std::string& location, std::any extra = {}) {
        EXPECT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
        signedOut().push(location, std::move(extra)).ignore();
        EXPECT_TRUE(viewtest::runUntil(loop, [&] { return page() != nullptr; }));
        viewtest::paintFrames(*window, loop, 2);
        viewtest::settle(loop);
        return page();
    }
    ApplicationWizardPage* page() { return wizardtest::shownWizard(window.get()); }
    Gtk::Widget* keyed(const std::string& key) { return wizardtest::keyedIn(window.get(), key); }
    std::string snackbar() {
        auto* host = firstOf<platform::SnackbarHost>(window.get());
        return host ? host->currentMessage() : std::string();
    }
    void type(const Glib::RefPtr<Gtk::EntryBuffer>& field, const std::string& text) {
        field->set_text(text);
        viewtest::settle(loop, 2);
    }
    // Moves the test clock on in small steps, drawing as it goes.
    void advance(std::chrono::milliseconds by) {
        for (auto done = std::chrono::milliseconds(0); done < by; done += std::chrono::milliseconds(50)) {
            loop.advance(std::chrono::milliseconds(50));
            loop.runUntilIdle();
        }
        viewtest::settle(loop, 2);
    }
    void next() {
        page()->footer().primary().clicked();
        viewtest::paintFrames(*window, loop, 2);
        viewtest::settle(loop);
    }

    // Types a seeded NPI and waits until it is verified and the registry's
    // names are in the fields.
    void verifyNpi(ApplicationWizardPage* p, const std::string& npi) {
        type(p->controllers().npiController, npi);
        advance(std::chrono::milliseconds(900));
        ASSERT_TRUE(runAdvancing([&] {
            return controller()->state().npiVerified && !WizardFormControllers::text(p->controllers().lastNameController).empty();
        })) << npi << " verified " << controller()->state().npiVerified << " error "
                << controller()->state().npiError.value_or("-") << " validating " << controller()->state().isValidatingNPI
                << " first '" << WizardFormControllers::text(p->controllers().firstNameController) << "'";
        viewtest::paintFrames(*window, loop, 2);
        viewtest::settle(loop);
    }

    std::vector<std::string> launched;
    int currentYear = 0;
};

ApplicationState npiState(ProfileType type, bool verified, bool skip) {
    ApplicationState s;
    s.profileType = type;
    s.npiNumber = "1234567893";
    s.npiVerified = verified;
    s.skipNPI = skip;
    return s;
}

TEST_F(ApplicationWizardUiTest, TheHeaderCountsTheStepsOfTheType) {
    struct Case {
        const char* query;
        int steps;
        const char* title;
    };
    const Case cases[] = {
        {"", 4, "Professional Profile"},
        {"?profileType=generalDentist", 4, "Professional Profile"},
        {"?profileType=specialist", 4, "Professional Profile"},
        {"?profileType=dentalResident", 3, "Professional Profile"},
        {"?profileType=dentalStudent", 3, "Professional Profile & Education"},
        {"?profileType=astronaut", 4, "Professional Profile"},
    };
    for (const Case& c : cases) {
        ApplicationWizardPage* p = open(std::string("/apply") + c.query);
        ASSERT_NE(p, nullptr) << c.query;
        EXPECT_EQ(p->header().stepLine().get_text(), "Step 1 of " + std::to_string(c.steps)) << c.query;
        EXPECT_EQ(accessibleName(p->header()), "Step 1 of " + std::to_string(c.steps)) << c.query;
        EXPECT_EQ(p->header().title().get_text(), c.title) << c.query;
        std::vector<int> widths(static_cast<std::size_t>(c.steps), WizardProgressHeader::kOtherWidth);
        widths[0] = WizardProgressHeader::kCurrentWidth;
        EXPECT_EQ(p->header().targetWidths(), widths) << c.query;
        // Drawn after the 300 ms of the markers' move.
        const bool drawn = waitAnsweringInRealTime([&] { return p->header().drawnWidths() == widths; });
        EXPECT_TRUE(drawn) << c.query << " " << ::testing::PrintToString(p->header().drawnWidths());
        // The chooser only when the link named no type.
        const bool named = std::string(c.query).find("astronaut") == std::string::npos && c.query[0] != '\0';
        EXPECT_EQ(keyed("applicationWizard.profileTypeChooser") != nullptr, !named) << c.query;
        EXPECT_DOUBLE_EQ(p->progress().get_fraction(), 1.0 / c.steps) << c.query;
        signedOut().go("/login");
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() == nullptr; }));
        loop.runUntilIdle();
        viewtest::settle(loop);
    }
}

TEST_F(ApplicationWizardUiTest, NextWithoutATypeSaysWhatIsMissingAndStays) {
    ApplicationWizardPage* p = open("/apply");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->footer().primary().label(), "Next");
    EXPECT_TRUE(p->footer().primary().enabled());
    next();
    EXPECT_EQ(snackbar(), "Choose your professional status to continue.");
    EXPECT_EQ(controller()->state().currentStep, 0);
    EXPECT_EQ(p->shownStep(), "professional");
}

TEST_F(ApplicationWizardUiTest, LeavingAsksOnlyOnceSomethingWasTyped) {
    // A handed-over e-mail alone is not input.
    ApplicationWizardPage* p = open("/apply?profileType=dentalStudent", ApplyHandOff{"new.student@umich.edu", true});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(WizardFormControllers::text(p->controllers().emailController), "new.student@umich.edu");
    EXPECT_TRUE(p->mayPopAtOnce());
    signedOut().backDispatcher().handleBack();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() == nullptr; }));
    EXPECT_EQ(keyed("wizard.leaveDialog"), nullptr);
    EXPECT_EQ(signedOut().location(), "/login");

    p = open("/apply?profileType=dentalStudent");
    type(p->controllers().firstNameController, "Avery");
    EXPECT_FALSE(p->mayPopAtOnce());
    signedOut().backDispatcher().handleBack();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return keyed("wizard.leaveDialog") != nullptr; }));
    EXPECT_TRUE(shows(window.get(), "Leave your application?"));
    EXPECT_TRUE(shows(window.get(), "The answers you have entered will be discarded."));
    // Both answers are reached by Tab and say what they do.
    auto* keep = dynamic_cast<Gtk::Button*>(keyed("wizard.leaveKeep"));
    ASSERT_NE(keep, nullptr);
    std::set<std::string> names;
    for (Gtk::Widget* w : viewtest::tabWalk(*window, loop, *keep, 10))
        if (w) names.insert(accessibleName(*w));
    EXPECT_TRUE(names.count("Keep editing") && names.count("Leave")) << ::testing::PrintToString(names);
    // Escape keeps editing.
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return keyed("wizard.leaveDialog") == nullptr; }));
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(WizardFormControllers::text(page()->controllers().firstNameController), "Avery");
    // "Already have an account? Sign in" asks too; "Leave" goes back.
    page()->footer().signIn().clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return keyed("wizard.leaveConfirm") != nullptr; }));
    dynamic_cast<Gtk::Button*>(keyed("wizard.leaveConfirm"))->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() == nullptr; }));
    EXPECT_EQ(signedOut().location(), "/login");
}

TEST_F(ApplicationWizardUiTest, WithNothingToGoBackToSignInGoesToTheLoginPage) {
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    signedOut().go("/apply?r=abcdefghij");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() != nullptr; }));
    viewtest::settle(loop);
    page()->footer().signIn().clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    EXPECT_EQ(signedOut().location(), "/login");
}

TEST_F(ApplicationWizardUiTest, TypingKeepsEveryEntryItsFocusAndItsCaret) {
    ApplicationWizardPage* p = open("/apply?profileType=dentalStudent");
    auto entries = [&] {
        std::vector<Gtk::Widget*> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (dynamic_cast<Gtk::Entry*>(w)) out.push_back(w);
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(p);
        return out;
    };
    const auto before = entries();
    ASSERT_FALSE(before.empty());
    auto* first = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.firstName"));
    ASSERT_NE(first, nullptr);
    window->present();
    first->grab_focus();
    for (const char* c : {"A", "v", "e", "r", "y"}) {
        int at = first->get_position();
        first->insert_text(c, 1, at);
        first->set_position(0);
        viewtest::settle(loop, 2);
    }
    EXPECT_EQ(window->get_focus(), first) << "the focus stays in the field";
    EXPECT_EQ(first->get_position(), 0) << "the caret stays where it was put";
    auto* email = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.email"));
    for (const char* c : {"a", "@", "u", "m", "i", "c", "h", ".", "e", "d", "u"}) {
        int at = email->get_text_length();
        email->insert_text(c, 1, at);
        viewtest::settle(loop, 2);
    }
    advance(std::chrono::milliseconds(900));
    EXPECT_EQ(controller()->state().firstName, "yrevA");
    EXPECT_EQ(controller()->state().email, "a@umich.edu");
    EXPECT_EQ(entries(), before) << "no entry was built again";
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.firstName")), first);
}

TEST_F(ApplicationWizardUiTest, TheChooserCannotBeUnchosenAndAnotherTypeClearsTheNpi) {
    ApplicationWizardPage* p = open("/apply");
    auto* student = dynamic_cast<Gtk::ToggleButton*>(keyed("applicationWizard.profileType.dentalStudent"));
    ASSERT_NE(student, nullptr);
    EXPECT_TRUE(shows(window.get(), "Which best describes you?"));
    EXPECT_TRUE(shows(window.get(), " *"));
    type(p->controllers().npiController, "1234567890");
    student->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().profileType, ProfileType::dentalStudent);
    // The first choice clears nothing.
    EXPECT_EQ(WizardFormControllers::text(p->controllers().npiController), "1234567890");
    EXPECT_EQ(p->header().stepLine().get_text(), "Step 1 of 3");
    // Clicking the chosen chip again leaves it chosen.
    student->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().profileType, ProfileType::dentalStudent);
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(keyed("applicationWizard.profileType.dentalStudent"))->get_active());
    dynamic_cast<Gtk::ToggleButton*>(keyed("applicationWizard.profileType.generalDentist"))->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().profileType, ProfileType::generalDentist);
    EXPECT_EQ(WizardFormControllers::text(p->controllers().npiController), "");
    EXPECT_EQ(controller()->state().position, JobPosition::other);
    EXPECT_EQ(p->header().stepLine().get_text(), "Step 1 of 4");
}

TEST_F(ApplicationWizardUiTest, APersonalEmailLikeTheSchoolEmailIsRefusedAfter800Milliseconds) {
    ApplicationWizardPage* p = open("/apply?profileType=dentalStudent");
    type(p->controllers().emailController, "avery@umich.edu");
    ASSERT_NE(keyed("applicationWizard.secondaryEmail"), nullptr) << "shown to a student";
    const std::size_t asked = requestsTo("POST /public/waitlist");
    type(p->controllers().secondaryEmailController, "AVERY@UMICH.EDU");
    advance(std::chrono::milliseconds(700));
    EXPECT_FALSE(controller()->state().secondaryEmailError.has_value());
    advance(std::chrono::milliseconds(150));
    EXPECT_EQ(controller()->state().secondaryEmailError, "Personal email must be different from your .edu email");
    EXPECT_TRUE(shows(window.get(), "Personal email must be different from your .edu email"));
    EXPECT_FALSE(controller()->state().secondaryEmailAvailable);
    // Asked locally: no further lookup than the application e-mail's own.
    EXPECT_LE(requestsTo("POST /public/waitlist"), asked + 1);
    // A different address is looked up and found free.
    type(p->controllers().secondaryEmailController, "avery.personal@example.com");
    EXPECT_FALSE(controller()->state().secondaryEmailError.has_value());
    advance(std::chrono::milliseconds(850));
    ASSERT_TRUE(runAdvancing([&] { return !controller()->state().isCheckingSecondaryEmail; }));
    EXPECT_FALSE(controller()->state().secondaryEmailError.has_value());
    EXPECT_TRUE(controller()->state().secondaryEmailAvailable);
}

TEST_F(ApplicationWizardUiTest, TheStudentEmailFieldTakesASchoolDomainInAnyCase) {
    open("/apply?profileType=dentalStudent");
    auto* email = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.email"));
    ASSERT_NE(email, nullptr);
    // What the field says once it loses the focus.
    auto leave = [&](const std::string& text) {
        email->set_text(text);
        GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
        event->focus_change.in = FALSE;
        event->focus_change.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
        gboolean handled = FALSE;
        g_signal_emit_by_name(email->gobj(), "focus-out-event", event, &handled);
        gdk_event_free(event);
        viewtest::settle(loop, 2);
        return shows(window.get(), "Dental students must use a .edu email address");
    };
    const std::pair<const char*, bool> cases[] = {
        {"avery@umich.edu", false}, {"AVERY@UMICH.EDU", false}, {"Avery@Umich.Edu", false},
        {"avery@gmail.com", true},  {"avery@umich.edu.com", true},
    };
    for (const auto& [text, refused] : cases) EXPECT_EQ(leave(text), refused) << text;
}

TEST_F(ApplicationWizardUiTest, TheYearListsFollowTheTypeAndAnEmptyListShowsItsNotice) {
    ApplicationWizardPage* p = open("/apply?profileType=dentalStudent");
    auto* studentYears = dynamic_cast<WizardYearDropDown*>(keyed("applicationWizard.graduationYear"));
    ASSERT_NE(studentYears, nullptr);
    EXPECT_EQ(studentYears->years(), generateDentalSchoolYearRange(ProfileType::dentalStudent, currentYear));
    EXPECT_EQ(studentYears->get_active_text(), "Year");
    studentYears->set_active_id(std::to_string(studentYears->years().front()));
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().graduationYear, studentYears->years().front());
    signedOut().go("/login");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() == nullptr; }));
    loop.runUntilIdle();

    p = open("/apply?profileType=generalDentist");
    ApplicationController::ProfessionalProfile graduated;
    graduated.graduationYear = currentYear;
    controller()->updateProfessionalProfile(graduated);
    controller()->updateBasicInfo({.residencyProgram = ResidencyProgram::values().front()});
    controller()->nextStep();
    viewtest::paintFrames(*window, loop, 2);
    ASSERT_EQ(p->shownStep(), "education");
    auto* years = dynamic_cast<WizardYearDropDown*>(keyed("applicationWizard.graduationYear"));
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(years->years().front(), currentYear);
    EXPECT_EQ(years->years().size(), 51u);
    EXPECT_NE(keyed("applicationWizard.completionNotice"), nullptr);
    EXPECT_TRUE(shows(window.get(), "Please select a dental school graduation year first"));
    EXPECT_EQ(keyed("applicationWizard.residencyGraduationYear"), nullptr);
    // A year ten back offers completion years again; a later choice of the
    // same year clears the completion year.
    years->set_active_id(std::to_string(currentYear - 10));
    viewtest::settle(loop);
    auto* completion = dynamic_cast<WizardYearDropDown*>(keyed("applicationWizard.residencyGraduationYear"));
    ASSERT_NE(completion, nullptr);
    EXPECT_EQ(completion->years().front(), currentYear);
    EXPECT_EQ(completion->years().back(), currentYear - 9);
    completion->set_active_id(std::to_string(currentYear - 5));
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().residencyGraduationYear, currentYear - 5);
    years->set_active_id(std::to_string(currentYear - 5));
    viewtest::settle(loop);
    EXPECT_FALSE(controller()->state().residencyGraduationYear.has_value());
}

TEST_F(ApplicationWizardUiTest, TheSchoolOfTheEmailIsFoundWithOneLookupAndLocked) {
    ApplicationWizardPage* p = open("/apply?profileType=dentalStudent");
    const std::size_t before = requestsTo("GET /public/dental-schools");
    type(p->controllers().emailController, "avery@umich.edu");
    advance(std::chrono::milliseconds(900));
    ASSERT_TRUE(runAdvancing([&] { return controller()->state().detectedDentalSchoolDomain.has_value(); }));
    ASSERT_TRUE(runAdvancing([&] { return keyed("applicationWizard.dentalSchool") != nullptr && shows(window.get(), "Dental school automatically detected"); }));
    EXPECT_TRUE(shows(window.get(), "From email domain: umich.edu"));
    ASSERT_TRUE(runAdvancing([&] {
        return controller()->state().dentalSchool && controller()->state().dentalSchool->id.rfind("auto-select-", 0) != 0;
    })) << "the real record replaces the placeholder";
    auto* picker = dynamic_cast<DentalSchoolSelectorCompact*>(keyed("applicationWizard.dentalSchool"));
    ASSERT_NE(picker, nullptr);
    picker->header()->clicked();
    viewtest::settle(loop);
    EXPECT_FALSE(picker->expanded()) << "locked";
    const std::size_t afterFetch = requestsTo("GET /public/dental-schools");
    // Further changes show what was stored and look nothing up again.
    for (const char* first : {"A", "Av", "Ave", "Aver"}) type(p->controllers().firstNameController, first);
    advance(std::chrono::milliseconds(200));
    EXPECT_EQ(requestsTo("GET /public/dental-schools"), afterFetch);
    EXPECT_GT(afterFetch, before);
    // A record stored under another name than the domain table's is shown
    // as stored, and still nothing is looked up again.
    DentalSchoolModel renamed = *controller()->state().dentalSchool;
    renamed.name = "Michigan Dentistry";
    ApplicationController::ProfessionalProfile stored;
    stored.dentalSchool = renamed;
    controller()->updateProfessionalProfile(stored);
    for (const char* last : {"E", "El", "Ell"}) type(p->controllers().lastNameController, last);
    advance(std::chrono::milliseconds(200));
    EXPECT_EQ(requestsTo("GET /public/dental-schools"), afterFetch);
    EXPECT_EQ(controller()->state().dentalSchool->name, "Michigan Dentistry");
    EXPECT_TRUE(shows(window.get(), "Michigan Dentistry"));
}

TEST_F(ApplicationWizardUiTest, AFurtherProgrammeAddedWithTheDialogKeepsItsYearShown) {
    ApplicationWizardPage* p = open("/apply?profileType=dentalResident");
    controller()->nextStep();
    viewtest::paintFrames(*window, loop, 2);
    ASSERT_EQ(p->shownStep(), "education");
    auto* education = dynamic_cast<WizardEducationStep*>(p->step("education"));
    ASSERT_NE(education, nullptr);
    auto* further = firstOf<WizardAdditionalResidencyPrograms>(education);
    ASSERT_NE(further, nullptr);
    ASSERT_NE(keyed("applicationWizard.addResidencyProgram"), nullptr);
    further->openAddDialog();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return keyed("applicationWizard.addProgramDialog") != nullptr; }));
    EXPECT_TRUE(shows(window.get(), "Add Additional Residency Program"));
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "application-wizard-add-program-1440");
    auto* add = dynamic_cast<Gtk::Button*>(keyed("applicationWizard.addProgramConfirm"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->is_sensitive());
    auto* selector = firstOf<ResidencyProgramSelector>(keyed("applicationWizard.addProgramDialog"));
    ASSERT_NE(selector, nullptr);
    const ResidencyProgram chosen = ResidencyProgram::values().front();
    if (selector->searchable()) {
        selector->searchable()->pick(chosen);
    } else {
        selector->dropDown()->set_active(0);
    }
    viewtest::settle(loop);
    ASSERT_TRUE(add->is_sensitive());
    add->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return keyed("applicationWizard.addProgramDialog") == nullptr; }));
    const ApplicationState& s = controller()->state();
    ASSERT_EQ(s.additionalResidencyPrograms.size(), 1u);
    EXPECT_EQ(s.additionalResidencyGraduationYears.at(s.additionalResidencyPrograms[0]), currentYear + 1);
    ASSERT_EQ(further->rowYears().size(), 1u);
    EXPECT_EQ(further->rowYears()[0]->shownYear(), currentYear + 1) << "the row offers the dialog's years";
    EXPECT_TRUE(shows(window.get(), std::string(s.additionalResidencyPrograms[0].label())));
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "application-wizard-education-1440");
    window->resize(600, 900);
    viewtest::paintFrames(*window, loop, 3);
    viewtest::screenshotIfAsked(*window, "application-wizard-education-600");
}

TEST_F(ApplicationWizardUiTest, TheReviewListsOnlyRealValues) {
    ApplicationState s;
    s.profileType = ProfileType::dentalResident;
    s.email = "avery@umich.edu";
    s.phone = "";
    s.residencyProgram = ResidencyProgram::values()[0];
    s.residencyGraduationYear = 2027;
    s.additionalResidencyPrograms = {ResidencyProgram::values()[1], ResidencyProgram::values()[2]};
    s.additionalResidencyGraduationYears[ResidencyProgram::values()[1]] = 2029;
    auto sections = WizardReviewStep::sections(s, WizardStepSlots{});
    ASSERT_GE(sections.size(), 2u);
    EXPECT_EQ(WizardReviewSection::shownLines(sections[0].second), (std::vector<std::string>{"Email: avery@umich.edu"}));
    EXPECT_EQ(WizardReviewSection::shownLines(sections[1].second),
              (std::vector<std::string>{"Primary Residency: " + std::string(ResidencyProgram::values()[0].label()),
                                        "  Graduation Year: 2027",
                                        "Additional Program #1: " + std::string(ResidencyProgram::values()[1].label()),
                                        "  Graduation Year: 2029",
                                        "Additional Program #2: " + std::string(ResidencyProgram::values()[2].label())}));
    const std::pair<std::vector<std::string>, std::vector<std::string>> filtered[] = {
        {{"Practice: N/A", "Location: Not specified", "Years in Practice: 12"}, {"Years in Practice: 12"}},
        {{"Phone: ", "Email:  ", "no separator"}, {}},
        {{"Time: 10: 30"}, {"Time: 10: 30"}},
        {{"Note: N/A: more"}, {}},
    };
    for (const auto& [lines, kept] : filtered) EXPECT_EQ(WizardReviewSection::shownLines(lines), kept);
    // A general dentist with nothing typed for the practice gets no section.
    ApplicationState dentist;
    dentist.profileType = ProfileType::generalDentist;
    for (const auto& [title, lines] : WizardReviewStep::sections(dentist, WizardStepSlots{}))
        EXPECT_NE(title, "Practice Information");
    dentist.practiceName = "Rowan Dental";
    bool listed = false;
    for (const auto& [title, lines] : WizardReviewStep::sections(dentist, WizardStepSlots{}))
        listed = listed || (title == "Practice Information" && lines == std::vector<std::string>{"Practice: Rowan Dental"});
    EXPECT_TRUE(listed);

    // On screen: the resident's review with the badge and the sections.
    ApplicationWizardPage* p = open("/apply?profileType=dentalResident");
    ApplicationController::ProfessionalProfile more;
    more.residencyGraduationYear = std::optional<int>(2027);
    controller()->updateBasicInfo({.residencyProgram = s.residencyProgram});
    controller()->updateProfessionalProfile(more);
    controller()->addAdditionalResidencyProgram(ResidencyProgram::values()[1], 2029);
    controller()->addAdditionalResidencyProgram(ResidencyProgram::values()[2], 2030);
    type(p->controllers().emailController, "avery@umich.edu");
    controller()->nextStep();
    controller()->nextStep();
    viewtest::paintFrames(*window, loop, 2);
    ASSERT_EQ(p->shownStep(), "review");
    EXPECT_TRUE(shows(window.get(), "Dental Resident"));
    EXPECT_TRUE(shows(window.get(), std::string(ResidencyProgram::values()[0].label()) + " + 2 more"));
    EXPECT_TRUE(shows(window.get(), "Primary Residency"));
    EXPECT_FALSE(shows(window.get(), "Phone"));
    EXPECT_EQ(p->footer().primary().label(), "Submit application");
    viewtest::shotLightAndDark(*window, loop, "application-wizard-review-resident");
}

TEST_F(ApplicationWizardUiTest, ALinkWithTermsAcceptedStillAsksForConsent) {
    ApplicationWizardPage* p = open("/apply?profileType=dentalStudent&termsAccepted=true");
    EXPECT_FALSE(controller()->state().termsAccepted);
    controller()->nextStep();
    controller()->nextStep();
    viewtest::paintFrames(*window, loop, 2);
    ASSERT_EQ(p->shownStep(), "review");
    auto* terms = dynamic_cast<Gtk::CheckButton*>(keyed("applicationWizard.termsCheckbox"));
    ASSERT_NE(terms, nullptr);
    EXPECT_FALSE(terms->get_active());
    EXPECT_EQ(accessibleName(*terms), "I agree to the Terms of Service and Privacy Policy");
    EXPECT_EQ(p->footer().primary().label(), "Submit application");
    EXPECT_FALSE(p->footer().primary().enabled());
    // The link opens the terms page and leaves the box alone.
    auto* review = dynamic_cast<WizardReviewStep*>(p->step("review"));
    gboolean handled = FALSE;
    g_signal_emit_by_name(review->terms()->sentence().gobj(), "activate-link", "terms", &handled);
    viewtest::settle(loop);
    EXPECT_EQ(launched, std::vector<std::string>{termsOfServiceUrl()});
    EXPECT_FALSE(terms->get_active());
    terms->set_active(true);
    viewtest::settle(loop);
    EXPECT_TRUE(controller()->state().termsAccepted);
    EXPECT_TRUE(p->footer().primary().enabled());
    signedOut().go("/login");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() == nullptr; }));
    loop.runUntilIdle();

    // The login page's own box hands consent over: no checkbox then.
    p = open("/apply?profileType=dentalStudent&termsAccepted=true", ApplyHandOff{"avery@umich.edu", true});
    EXPECT_TRUE(controller()->state().termsAccepted);
    controller()->nextStep();
    controller()->nextStep();
    viewtest::paintFrames(*window, loop, 2);
    EXPECT_EQ(keyed("applicationWizard.termsCheckbox"), nullptr);
    EXPECT_TRUE(p->footer().primary().enabled());
}

TEST_F(ApplicationWizardUiTest, TheLinksReferralCodeIsKeptAndReportedOnceARun) {
    open("/apply?profileType=dentalStudent&r=%20DanaRey3s0%20");
    ASSERT_TRUE(runAdvancing([&] { return store->getString("share_referral_code").has_value(); }));
    EXPECT_EQ(store->getString("share_referral_code"), "danarey3s0");
    const auto storedAt = store->getString("share_referral_code_at");
    ASSERT_TRUE(storedAt);
    EXPECT_EQ(requestsTo("POST /public/share/events", 1), 1u);
    signedOut().go("/login");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() == nullptr; }));

    // Opened again from the same link: kept afresh, not reported again.
    advance(std::chrono::milliseconds(1200));
    open("/apply?r=danarey3s0");
    ASSERT_TRUE(runAdvancing([&] { return store->getString("share_referral_code_at") != storedAt; }));
    EXPECT_EQ(requestsTo("POST /public/share/events"), 1u);
    signedOut().go("/login");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() == nullptr; }));
    // A link without a code leaves the kept one alone.
    open("/apply?r=abc");
    EXPECT_EQ(store->getString("share_referral_code"), "danarey3s0");
    EXPECT_EQ(requestsTo("POST /public/share/events"), 1u);
}

TEST_F(ApplicationWizardUiTest, TheReceivedDialogNamesTheEmailWhenThereIsOneAndStaysUntilOk) {
    for (const std::string& email : {std::string("avery@umich.edu"), std::string()}) {
        ApplicationWizardPage* p = open("/apply?profileType=dentalStudent");
        ASSERT_NE(p, nullptr);
        int ok = 0;
        ApplicationReceivedDialog::show(*p, email, [&] { ++ok; });
        viewtest::settle(loop);
        auto* message = dynamic_cast<Gtk::Label*>(keyed("applicationWizard.receivedMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->get_text(), applicationReceivedMessage(email));
        if (email.empty())
            EXPECT_EQ(message->get_text().raw().rfind("We'll review it and email you, usually within 1 business day.", 0), 0u);
        else
            EXPECT_EQ(message->get_text().raw().rfind("We'll review it and email you at avery@umich.edu, usually", 0), 0u);
        EXPECT_TRUE(shows(window.get(), "Application received"));
        // Escape leaves it open.
        viewtest::sendKey(*window, loop, GDK_KEY_Escape);
        EXPECT_NE(keyed("applicationWizard.receivedMessage"), nullptr);
        dynamic_cast<Gtk::Button*>(keyed("applicationWizard.receivedOk"))->clicked();
        viewtest::settle(loop);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(keyed("applicationWizard.receivedMessage"), nullptr);
        signedOut().go("/login");
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() == nullptr; }));
        loop.runUntilIdle();
    }
}

// A student's application filled in and sent from the review.
class ApplicationWizardSubmitTest : public ApplicationWizardUiTest {
protected:
    void applyAs(const std::string& email) {
        ApplicationWizardPage* p = open("/apply?profileType=dentalStudent", ApplyHandOff{email, true});
        ASSERT_NE(p, nullptr);
        type(p->controllers().firstNameController, "Rowan");
        type(p->controllers().lastNameController, "Ellery");
        type(p->controllers().phoneController, "7345550100");
        type(p->controllers().secondaryEmailController, "rowan.personal@example.com");
        ASSERT_TRUE(runAdvancing([&] {
            const ApplicationState& s = controller()->state();
            return s.dentalSchool && s.dentalSchool->id.rfind("auto-select-", 0) != 0 && !s.isCheckingEmail &&
                   !s.isCheckingSecondaryEmail;
        }));
        auto* year = dynamic_cast<WizardYearDropDown*>(keyed("applicationWizard.graduationYear"));
        ASSERT_NE(year, nullptr);
        year->set_active_id(std::to_string(year->years().back()));
        viewtest::settle(loop);
        next();
        ASSERT_EQ(p->shownStep(), "interests") << controller()->currentStepBlocker().value_or("");
        next();
        ASSERT_EQ(p->shownStep(), "review");
        ASSERT_TRUE(p->footer().primary().enabled());
        p->footer().primary().clicked();
        ASSERT_TRUE(runAdvancing([&] { return !controller()->state().isSubmitting; }));
    }
};

TEST_F(ApplicationWizardSubmitTest, ASecondApplicationForTheAddressShowsTheBannerWithSignIn) {
    const std::string email = "rowan.twice@umich.edu";
    ASSERT_NO_FATAL_FAILURE(applyAs(email));
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("applicationWizard.receivedOk") != nullptr; }))
        << controller()->state().submitError.value_or("(no error)");
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(keyed("applicationWizard.receivedMessage"))->get_text(),
              applicationReceivedMessage(email));
    dynamic_cast<Gtk::Button*>(keyed("applicationWizard.receivedOk"))->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr && page() == nullptr; }));
    EXPECT_EQ(signedOut().location(), "/login");
    loop.runUntilIdle();
    EXPECT_FALSE(controller()->state().applicationSubmitted) << "the next visit starts empty";

    ASSERT_NO_FATAL_FAILURE(applyAs(email));
    EXPECT_EQ(controller()->state().submitError, kAlreadyRegisteredSubmitError);
    EXPECT_FALSE(controller()->state().applicationSubmitted);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return keyed("application.submitError") != nullptr; }));
    EXPECT_TRUE(shows(window.get(), kAlreadyRegisteredSubmitError));
    auto* signIn = dynamic_cast<Gtk::Button*>(keyed("application.submitError.signIn"));
    ASSERT_NE(signIn, nullptr);
    viewtest::paintFrames(*window, loop, 2);
    EXPECT_GE(signIn->get_allocated_width(), 48);
    EXPECT_GE(signIn->get_allocated_height(), 48);
    signIn->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return keyed("loginModal") != nullptr; }));
}

}  // namespace

TEST(WizardNpiBlocks, TheBlockShownFollowsTheTypeTheVerificationAndTheSkip) {
    struct Case {
        ProfileType type;
        bool verified;
        bool skip;
        bool credentials;
        const char* first;
        bool contactLeftEmpty;
        WizardNpiBlock block;
    };
    using B = WizardNpiBlock;
    const Case cases[] = {
        {ProfileType::generalDentist, false, false, true, "Dana", false, B::none},
        {ProfileType::generalDentist, true, false, true, "Dana", false, B::professionalInfo},
        {ProfileType::specialist, true, true, true, "Dana", false, B::professionalInfo},
        // Names only count for a resident.
        {ProfileType::generalDentist, true, false, false, "Dana", false, B::none},
        {ProfileType::dentalResident, true, false, false, "Dana", false, B::professionalInfo},
        // A record that left the phone or a name empty still brings the fields.
        {ProfileType::generalDentist, false, false, false, "Dana", true, B::none},
        {ProfileType::generalDentist, true, false, false, "Dana", true, B::professionalInfo},
        {ProfileType::specialist, true, false, false, "", true, B::professionalInfo},
        {ProfileType::dentalResident, true, false, false, "", true, B::professionalInfo},
        {ProfileType::dentalResident, false, false, true, "Dana", false, B::npiEntry},
        {ProfileType::dentalResident, false, true, true, "Dana", false, B::manualEntry},
        {ProfileType::dentalResident, true, true, true, "Dana", false, B::professionalInfo},
        {ProfileType::dentalStudent, true, false, true, "Dana", true, B::none},
    };
    for (const Case& c : cases) {
        ApplicationState s = npiState(c.type, c.verified, c.skip);
        if (c.credentials) s.credentials = "DDS";
        EXPECT_EQ(wizardNpiBlockFor(s, c.first, "Reyes", c.contactLeftEmpty), c.block)
            << profileTypeName(c.type) << " verified " << c.verified << " skip " << c.skip << " first '" << c.first
            << "' contact left empty " << c.contactLeftEmpty;
    }
}

TEST(WizardNpiBlocks, WhatCountsAsShownDataByType) {
    struct Case {
        ProfileType type;
        std::function<void(ApplicationState&)> record;
        const char* first;
        bool shown;
    };
    const Case cases[] = {
        {ProfileType::generalDentist, [](ApplicationState&) {}, "", false},
        {ProfileType::generalDentist, [](ApplicationState&) {}, "Dana", false},
        {ProfileType::generalDentist, [](ApplicationState& s) { s.credentials = "DDS"; }, "", true},
        {ProfileType::specialist, [](ApplicationState& s) { s.licenseNumber = "D-1"; }, "", true},
        {ProfileType::specialist, [](ApplicationState& s) { s.licenseState = "MI"; }, "", true},
        {ProfileType::generalDentist, [](ApplicationState& s) { s.licenses = {{"D-1", "MI", std::nullopt, true}}; }, "", true},
        {ProfileType::dentalResident, [](ApplicationState&) {}, "", false},
        {ProfileType::dentalResident, [](ApplicationState&) {}, "  ", false},
        {ProfileType::dentalResident, [](ApplicationState&) {}, "Dana", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        ApplicationState s = npiState(c.type, true, false);
        c.record(s);
        EXPECT_EQ(wizardRecordCountsAsShownData(s, c.first, ""), c.shown) << "case " << n;
        ++n;
    }
    ApplicationState resident = npiState(ProfileType::dentalResident, true, false);
    EXPECT_TRUE(wizardRecordCountsAsShownData(resident, "", "Reyes"));
}

TEST(WizardPrimaryLocations, TheOptionsFollowTheSelectionAndSkipAnIndexBeyondTheList) {
    ApplicationState s;
    s.practiceLocations = {{.address1 = std::string("1200 5TH AVE"), .city = std::string("SEATTLE"), .state = std::string("WA")},
                           {.address1 = std::string("2101 N NORTHLAKE WAY"), .city = std::string("SEATTLE"), .state = std::string("WA")}};
    s.selectedPracticeLocationIndices = {1, 7, 0};
    s.enhancedLocationData[1]["google_name"] = "Northlake Dental";
    s.enhancedLocationData[0]["google_name"] = 42;
    auto options = wizardPrimaryLocationOptions(s, "  Liu Family Dentistry ");
    ASSERT_EQ(options.size(), 2U);
    EXPECT_EQ(options[0].id, "practice_1");
    EXPECT_EQ(options[0].title, "Northlake Dental");
    EXPECT_EQ(options[0].addressLine, s.practiceLocations[1].formattedAddress());
    EXPECT_EQ(options[0].icon, "business");
    // A place name that is not text gives way to the practice name typed.
    EXPECT_EQ(options[1].id, "practice_0");
    EXPECT_EQ(options[1].title, "Liu Family Dentistry");
    EXPECT_EQ(wizardPrimaryLocationOptions(s, "")[1].title, "Practice");
    UserLocationModel home;
    home.addressLine1 = "9 Pine St";
    home.city = "Seattle";
    home.state = "WA";
    s.homeAddress = home;
    options = wizardPrimaryLocationOptions(s, "");
    ASSERT_EQ(options.size(), 3U);
    EXPECT_EQ(options[2].id, "home");
    EXPECT_EQ(options[2].title, "Home");
    EXPECT_EQ(options[2].addressLine, "9 Pine St, Seattle, WA");
    EXPECT_EQ(wizardPracticeIndexOf("practice_12"), 12);
    EXPECT_EQ(wizardPracticeIndexOf("home"), std::nullopt);
    EXPECT_EQ(wizardPracticeIndexOf("practice_"), std::nullopt);
    EXPECT_EQ(wizardPracticeIndexOf("practice_1x"), std::nullopt);
}

TEST_F(ApplicationWizardUiTest, TheRequiredNpiNoticeThenTheRegistryCardWithTheLockedNamesAndTheLicence) {
    ApplicationWizardPage* p = open("/apply?profileType=generalDentist");
    ASSERT_NE(keyed("applicationWizard.requiredNpi"), nullptr);
    EXPECT_TRUE(shows(window.get(), "All practicing dentists in the United States are required to have an NPI. Please "
                                    "enter your NPI number to continue."));
    EXPECT_EQ(keyed("applicationWizard.npiProfessionalCard"), nullptr);
    // The lookup link opens the registry's search page.
    auto* lookup = dynamic_cast<Gtk::Button*>(keyed("applicationWizard.npiLookupLink"));
    ASSERT_NE(lookup, nullptr);
    EXPECT_GE(lookup->get_allocated_height(), 48);
    lookup->clicked();
    viewtest::settle(loop);
    ASSERT_FALSE(launched.empty());
    EXPECT_EQ(launched.back(), WizardNpiLookupHelp::searchPage());
    EXPECT_NE(launched.back().find("/search"), std::string::npos);

    verifyNpi(p, "1234567893");
    ASSERT_NE(keyed("applicationWizard.npiProfessionalCard"), nullptr);
    EXPECT_TRUE(shows(window.get(), "Professional Information"));
    EXPECT_TRUE(shows(window.get(), "DDS"));
    EXPECT_TRUE(shows(window.get(), "Professional Licenses"));
    EXPECT_TRUE(shows(window.get(), "License #D-10442"));
    EXPECT_FALSE(shows(window.get(), "License Number"));
    EXPECT_TRUE(shows(window.get(), NpiRegistryExplanationLine::copyFor("1234567893")));
    // The registry's names are locked with their note; the phone is filled.
    auto* first = firstOf<NpiLockedNameField>(keyed("applicationWizard.npiProfessionalCard"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->locked());
    EXPECT_FALSE(first->entry().get_editable());
    EXPECT_EQ(first->entry().get_text(), "Dana");
    EXPECT_NE(accessibleName(first->entry()).find("read only"), std::string::npos);
    EXPECT_TRUE(shows(window.get(), "From your NPI record"));
    EXPECT_FALSE(WizardFormControllers::text(p->controllers().phoneController).empty());
    EXPECT_EQ(WizardFormControllers::text(p->controllers().cityController), "Ann Arbor");
    // "Update at NPPES" opens the NPPES sign-in page once it may be opened.
    auto* card = firstOf<WizardNpiProfessionalCard>(window.get());
    ASSERT_NE(card, nullptr);
    card->nppesLink().clicked();
    viewtest::settle(loop);
    ASSERT_FALSE(launched.empty());
    EXPECT_EQ(launched.back().substr(launched.back().size() - 6), "/login");
    EXPECT_EQ(launched.back().rfind(npiLinkConfig().nppesUrl.substr(0, 8), 0), 0U);
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "application-wizard-npi-professional-1440");
    window->resize(600, 900);
    viewtest::paintFrames(*window, loop, 3);
    viewtest::screenshotIfAsked(*window, "application-wizard-npi-professional-600");
    window->resize(1440, 900);
    // Another NPI clears what the registry filled.
    type(p->controllers().npiController, "1234567890");
    viewtest::settle(loop);
    EXPECT_FALSE(controller()->state().npiVerified);
    EXPECT_EQ(WizardFormControllers::text(p->controllers().firstNameController), "");
    EXPECT_EQ(WizardFormControllers::text(p->controllers().lastNameController), "");
    EXPECT_EQ(keyed("applicationWizard.npiProfessionalCard"), nullptr);
}

TEST_F(ApplicationWizardUiTest, ARecordWithoutCredentialsOrPhoneStillGivesTheContactFieldsUnlockedWhereEmpty) {
    ApplicationWizardPage* p = open("/apply?profileType=generalDentist");
    verifyNpi(p, "1776655445");
    EXPECT_TRUE(controller()->state().credentials.empty());
    EXPECT_TRUE(controller()->state().licenses.empty());
    ASSERT_NE(keyed("applicationWizard.npiProfessionalCard"), nullptr)
        << "the step asks for a phone it has no field for; phone '" << WizardFormControllers::text(p->controllers().phoneController)
        << "' state phone '" << controller()->state().phone << "' licence state '" << controller()->state().licenseState << "'";
    auto* phone = dynamic_cast<Gtk::Entry*>(keyed("applicationWizard.phone"));
    ASSERT_NE(phone, nullptr);
    EXPECT_TRUE(phone->get_editable());
    EXPECT_EQ(phone->get_text(), "");
    auto* first = firstOf<NpiLockedNameField>(keyed("applicationWizard.npiProfessionalCard"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->locked()) << "the record gave the first name";
    // The phone typed stays and the block stays.
    type(p->controllers().phoneController, "3135550123");
    viewtest::settle(loop);
    EXPECT_FALSE(controller()->state().phone.empty());
    EXPECT_NE(keyed("applicationWizard.npiProfessionalCard"), nullptr);
}

TEST_F(ApplicationWizardUiTest, TheResidentSwitchesBetweenItsThreeBlocks) {
    ApplicationWizardPage* p = open("/apply?profileType=dentalResident");
    auto* section = firstOf<WizardDentalResidentNpiSection>(window.get());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->shownBlock(), WizardNpiBlock::npiEntry);
    EXPECT_TRUE(shows(window.get(), "Dental residents can optionally provide their NPI to auto-fill information"));
    EXPECT_TRUE(shows(window.get(), " (Optional)"));
    type(p->controllers().npiController, "12345");
    section->noNpiButton().clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(controller()->state().skipNPI);
    EXPECT_EQ(section->shownBlock(), WizardNpiBlock::manualEntry);
    EXPECT_TRUE(shows(window.get(), "Personal Information"));
    EXPECT_TRUE(section->haveNpiButton().is_visible());
    EXPECT_FALSE(section->noNpiButton().is_visible());
    // The manual block takes only a .edu address.
    auto says = [](InputField& field, const std::string& text) {
        field.setText(text);
        field.validate();
        return field.errorText();
    };
    EXPECT_EQ(says(section->manualEmail(), "avery@gmail.com"), "Dental residents must use a .edu email address");
    EXPECT_EQ(says(section->manualEmail(), "avery@umich.edu"), std::nullopt);
    section->haveNpiButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(section->shownBlock(), WizardNpiBlock::npiEntry);
    EXPECT_EQ(WizardFormControllers::text(p->controllers().npiController), "12345");
    // A verified record: the information fields, whose e-mail has no .edu rule.
    verifyNpi(p, "1887766552");
    EXPECT_EQ(section->shownBlock(), WizardNpiBlock::professionalInfo);
    ASSERT_NE(section->info(), nullptr);
    EXPECT_EQ(says(section->info()->email(), "avery@gmail.com"), std::nullopt);
    EXPECT_FALSE(section->noNpiButton().is_visible());
    // The record has no phone: the resident types it.
    EXPECT_EQ(WizardFormControllers::text(p->controllers().phoneController), "");
    type(p->controllers().phoneController, "7345550188");
    EXPECT_FALSE(controller()->state().phone.empty());
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "application-wizard-npi-resident-1440");
    window->resize(600, 900);
    viewtest::paintFrames(*window, loop, 3);
    viewtest::screenshotIfAsked(*window, "application-wizard-npi-resident-600");
}

TEST_F(ApplicationWizardUiTest, TheSinglePrimaryOptionIsChosenByItselfAndAChosenPracticeIsTheSubmittedOne) {
    ApplicationWizardPage* p = open("/apply?profileType=generalDentist");
    ApplicationController::PracticeInfo info;
    info.practiceLocations = std::vector<NPIPracticeLocation>{
        {.address1 = std::string("1200 5TH AVE"), .city = std::string("SEATTLE"), .state = std::string("WA")},
        {.address1 = std::string("2101 N NORTHLAKE WAY"), .city = std::string("SEATTLE"), .state = std::string("WA")}};
    info.selectedPracticeLocationIndices = std::vector<int>{1};
    controller()->updatePracticeInfo(info);
    WizardStepContext ctx;
    ctx.container = container.get();
    ctx.controller = controller();
    ctx.controllers = &p->controllers();
    auto* selector = Gtk::make_managed<WizardPrimaryLocationSelector>(ctx);
    p->pack_start(*selector, Gtk::PACK_SHRINK);
    selector->update(controller()->state());
    selector->show_all();
    ASSERT_EQ(selector->radios().size(), 1U);
    EXPECT_TRUE(selector->radios()[0]->get_active());
    EXPECT_EQ(accessibleName(*selector->radios()[0]), "Practice, " + info.practiceLocations->at(1).formattedAddress());
    // Stored once drawn, not while building.
    EXPECT_FALSE(controller()->state().primaryLocationId.has_value());
    viewtest::paintFrames(*window, loop, 2);
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().primaryLocationId, "practice_1");
    EXPECT_EQ(controller()->state().selectedPracticeLocationIndex, 1);
    // With two options the one chosen is the submitted primary practice.
    ApplicationController::PracticeInfo more;
    more.selectedPracticeLocationIndices = std::vector<int>{1, 0};
    controller()->updatePracticeInfo(more);
    selector->update(controller()->state());
    ASSERT_EQ(selector->radios().size(), 2U);
    selector->radios()[1]->set_active(true);
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().primaryLocationId, "practice_0");
    EXPECT_EQ(controller()->state().selectedPracticeLocationIndex, 0);
    EXPECT_EQ(ApplicationRules::applicationForm(controller()->state(), "").selectedPracticeLocationIndex, 0);
}

TEST(WizardPracticeLocations, SelectionRoleAndStatusAreKeptInStep) {
    ApplicationState s;
    s.practiceLocations.resize(3);
    auto apply = [&s](const ApplicationController::PracticeInfo& p) {
        s.selectedPracticeLocationIndices = *p.selectedPracticeLocationIndices;
        s.locationRoleAssignments = *p.locationRoleAssignments;
        s.locationTemporalStatus = *p.locationTemporalStatus;
    };
    apply(wizardToggledLocation(s, 2));
    apply(wizardToggledLocation(s, 0));
    EXPECT_EQ(s.selectedPracticeLocationIndices, (std::vector<int>{2, 0}));
    EXPECT_EQ(s.locationTemporalStatus, (std::map<int, bool>{{2, true}, {0, true}}));
    s.locationRoleAssignments.insert_or_assign(2, PracticeRelationType::owner);
    s.locationTemporalStatus[2] = false;
    apply(wizardToggledLocation(s, 2));
    EXPECT_EQ(s.selectedPracticeLocationIndices, (std::vector<int>{0}));
    EXPECT_TRUE(s.locationRoleAssignments.empty());
    EXPECT_EQ(s.locationTemporalStatus, (std::map<int, bool>{{0, true}}));
    // Selected again: current, and no role.
    apply(wizardToggledLocation(s, 2));
    EXPECT_EQ(s.selectedPracticeLocationIndices, (std::vector<int>{0, 2}));
    EXPECT_EQ(s.locationTemporalStatus.at(2), true);
    EXPECT_EQ(s.locationRoleAssignments.count(2), 0U);
    apply(wizardToggledLocation(s, 0));
    apply(wizardToggledLocation(s, 2));
    EXPECT_TRUE(s.selectedPracticeLocationIndices.empty());
    EXPECT_TRUE(s.locationTemporalStatus.empty());
    std::vector<std::string> labels;
    for (PracticeRelationType r : wizardLocationRoles()) labels.emplace_back(r.displayName());
    EXPECT_EQ(labels, (std::vector<std::string>{"Owner", "Partner", "Associate", "Employee", "Past Employee", "Interested In"}));
}

TEST(WizardPracticeLocations, TheMailingAddressAgainstThePracticesAfterNormalising) {
    struct Case {
        const char* street;
        const char* city;
        bool differs;
    };
    const Case cases[] = {
        {"120 Main St.", "Ann Arbor", false},
        {"  120   MAIN ST ", "ANN  ARBOR", false},
        {"120 Main St #2", "Ann Arbor", true},
        {"400 Broad St", "Ann Arbor", true},
        {"120 Main St", "Ypsilanti", true},
    };
    for (const Case& c : cases) {
        ApplicationState s;
        s.practiceLocations = {{.address1 = std::string("120 MAIN ST"), .city = std::string("ANN ARBOR"), .state = std::string("MI")}};
        s.primaryMailingAddress = NPIPracticeLocation{.address1 = std::string(c.street), .city = std::string(c.city),
                                                      .state = std::string("mi")};
        EXPECT_EQ(mailingAddressDiffersFromPractices(s), c.differs) << c.street << " / " << c.city;
    }
}

TEST_F(ApplicationWizardUiTest, PracticeLocationsTakeARoleAndAStatusAndTheHomeAddressIsImportedOnce) {
    ApplicationWizardPage* p = open("/apply?profileType=generalDentist");
    ApplicationController::PracticeInfo info;
    info.practiceLocations = std::vector<NPIPracticeLocation>{
        {.address1 = std::string("500 S STATE ST"), .city = std::string("ANN ARBOR"), .state = std::string("MI"),
         .phone = std::string("(734) 555-0150")},
        {.address1 = std::string("3900 JACKSON RD"), .city = std::string("ANN ARBOR"), .state = std::string("MI")},
        {.address1 = std::string("1 CAMPUS DR"), .city = std::string(""), .state = std::string("MI")}};
    info.primaryMailingAddress = NPIPracticeLocation{.address1 = std::string("PO BOX 2200"), .city = std::string("ANN ARBOR"),
                                                     .state = std::string("MI"), .postalCode = std::string("48106")};
    controller()->updatePracticeInfo(info);
    WizardStepContext ctx;
    ctx.container = container.get();
    ctx.controller = controller();
    ctx.controllers = &p->controllers();
    auto* step = Gtk::make_managed<WizardPracticeInfoStep>(ctx);
    platform::ProviderSubscription following = platform::listen(
        *container, applicationControllerProvider,
        [step](const ApplicationState*, const ApplicationState& next) { step->update(next); });
    p->pack_start(*step, Gtk::PACK_SHRINK);
    step->show_all();
    step->update(controller()->state());
    EXPECT_FALSE(controller()->state().homeAddress.has_value()) << "not while building";
    EXPECT_TRUE(shows(window.get(), "Your mailing address above will be used by default. You can optionally select a "
                                    "different practice location below if you prefer."));
    EXPECT_TRUE(shows(window.get(), "CURRENT PRIMARY"));
    ASSERT_EQ(step->locations().cards().size(), 3U);
    // Tapping a card selects it, fills the location field and offers role and status.
    step->locations().cards()[1]->checkbox().set_active(true);
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().selectedPracticeLocationIndices, (std::vector<int>{1}));
    EXPECT_EQ(WizardFormControllers::text(p->controllers().practiceLocationController), "ANN ARBOR, MI");
    ASSERT_NE(step->locations().cards()[1]->role(), nullptr);
    EXPECT_EQ(step->locations().cards()[0]->role(), nullptr);
    step->locations().cards()[1]->role()->set_active_id("associate");
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().locationRoleAssignments.at(1), PracticeRelationType::associate);
    ASSERT_NE(step->locations().cards()[1]->status(), nullptr);
    EXPECT_EQ(step->locations().cards()[1]->status()->selected(), "current");
    step->locations().cards()[1]->status()->segment("previous")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().locationTemporalStatus.at(1), false);
    // A location without a city leaves the field as it was.
    step->locations().cards()[2]->checkbox().set_active(true);
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().selectedPracticeLocationIndices, (std::vector<int>{1, 2}));
    EXPECT_EQ(WizardFormControllers::text(p->controllers().practiceLocationController), "ANN ARBOR, MI");

    // The mailing address differs from every practice: imported once drawn.
    viewtest::paintFrames(*window, loop, 2);
    viewtest::settle(loop);
    ASSERT_TRUE(controller()->state().homeAddress.has_value());
    EXPECT_TRUE(controller()->state().homeAddressFromNPI);
    EXPECT_EQ(controller()->state().homeAddress->addressLine1, "PO BOX 2200");
    ASSERT_NE(step->home().saved(), nullptr);
    EXPECT_TRUE(shows(window.get(), "Imported from NPI"));
    EXPECT_TRUE(shows(window.get(), "Your NPI mailing address was imported as your home address. You can edit or remove it."));
    viewtest::screenshotIfAsked(*window, "application-wizard-practice-1440");
    window->resize(600, 900);
    viewtest::paintFrames(*window, loop, 3);
    viewtest::screenshotIfAsked(*window, "application-wizard-practice-600");
    window->resize(1440, 900);
    // Edited and saved, it keeps its mark.
    step->home().saved()->edit().clicked();
    viewtest::settle(loop);
    ASSERT_NE(step->home().form(), nullptr);
    step->home().form()->street()->set_text("12 Oak Ave");
    step->home().form()->save();
    ASSERT_TRUE(runAdvancing([&] { return controller()->state().homeAddress->addressLine1 == "12 Oak Ave"; }));
    EXPECT_TRUE(controller()->state().homeAddressFromNPI);
    ASSERT_NE(step->home().saved(), nullptr);
    // Removed, it stays removed.
    step->home().saved()->remove().clicked();
    viewtest::settle(loop);
    EXPECT_FALSE(controller()->state().homeAddress.has_value());
    EXPECT_FALSE(controller()->state().homeAddressFromNPI);
    viewtest::paintFrames(*window, loop, 3);
    viewtest::settle(loop);
    EXPECT_FALSE(controller()->state().homeAddress.has_value());
    ASSERT_NE(step->home().addButton(), nullptr);
    // Unselecting leaves the first selection still held in the field.
    step->locations().cards()[1]->checkbox().set_active(false);
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().selectedPracticeLocationIndices, (std::vector<int>{2}));
    EXPECT_EQ(controller()->state().locationRoleAssignments.count(1), 0U);
    // "Use Mailing Address as Primary" after a practice was primary.
    controller()->updatePracticeInfo({.selectedPracticeLocationIndex = 1});
    viewtest::settle(loop);
    ASSERT_NE(step->mailing(), nullptr);
    ASSERT_NE(step->mailing()->useAsPrimary(), nullptr);
    step->mailing()->useAsPrimary()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(controller()->state().selectedPracticeLocationIndex, -1);
    EXPECT_EQ(WizardFormControllers::text(p->controllers().practiceLocationController), "");
    following.close();
}

TEST(WizardFaculty, ATitleOfTheOtherKindClearsTheDepartment) {
    using T = InviteFacultyTitle;
    struct Case {
        std::optional<InviteFacultyTitle> current;
        std::optional<InviteFacultyTitle> picked;
        bool clears;
    };
    const Case cases[] = {
        {T::professor, T::assistantProfessor, false},
        {T::professor, T::dean, true},
        {T::dean, T::associateDean, false},
        {T::assistantDean, T::professor, true},
        {std::nullopt, T::professor, false},
        {std::nullopt, T::dean, true},
    };
    for (const Case& c : cases) {
        const auto p = wizardFacultyTitleChange(c.current, c.picked);
        EXPECT_EQ(p.facultyTitle, c.picked);
        EXPECT_EQ(p.department.has_value(), c.clears)
            << (c.current ? std::string(c.current->label()) : "none") << " to " << std::string(c.picked->label());
        if (c.clears) EXPECT_FALSE(p.department->has_value());
    }
}

TEST(WizardFaculty, TheReviewLinesLeaveOutTheEndDateWhileStillThere) {
    ApplicationState s;
    s.isFaculty = true;
    DentalSchoolModel school;
    school.name = "University of Michigan School of Dentistry";
    s.facultyDentalSchool = school;
    s.facultyTitle = InviteFacultyTitle::professor;
    s.department = "Periodontics";
    s.facultyIsPrimary = true;
    s.facultyEndDate = platform::DateTime::fromWallTime(platform::WallTime{});
    s.facultyIsCurrent = true;
    auto lines = wizardFacultyLines(s);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0], "Academic Affiliation: University of Michigan School of Dentistry");
    EXPECT_EQ(lines[1], "Faculty Title: " + std::string(InviteFacultyTitle(InviteFacultyTitle::professor).label()));
    EXPECT_EQ(lines[2], "Department: Periodontics");
    EXPECT_EQ(lines[3], "Primary Affiliation: Yes");
    EXPECT_EQ(lines[4], "Status: Currently working here");
    s.facultyIsCurrent = false;
    lines = wizardFacultyLines(s);
    EXPECT_EQ(lines.back().rfind("End Date: ", 0), 0U);
}

TEST_F(ApplicationWizardUiTest, AFacultyDentistGetsTheTeachingSchoolFromTheEmailLocked) {
    ApplicationWizardPage* p = open("/apply?profileType=generalDentist", ApplyHandOff{"morgan.ellis@umich.edu", true});
    verifyNpi(p, "1667788990");
    auto* info = firstOf<WizardProfessionalInfoFields>(window.get());
    ASSERT_NE(info, nullptr);
    WizardFacultyRoleSection& faculty = info->faculty();
    ASSERT_TRUE(faculty.is_visible());
    if (!controller()->state().isFaculty) faculty.facultyBox().set_active(true);
    viewtest::settle(loop);
    EXPECT_TRUE(controller()->state().isFaculty);
    ASSERT_TRUE(controller()->state().detectedDentalSchoolDomain.has_value());
    // Stored once drawn, then shown locked in place of a picker.
    viewtest::paintFrames(*window, loop, 3);
    ASSERT_TRUE(runAdvancing([&] { return controller()->state().facultyDentalSchool.has_value(); }));
    viewtest::paintFrames(*window, loop, 2);
    viewtest::settle(loop);
    EXPECT_NE(keyed("applicationWizard.facultyInstitutionLocked"), nullptr);
    EXPECT_EQ(faculty.schoolSelector(), nullptr);
    ASSERT_NE(faculty.form(), nullptr);
    // "I currently work here" hides the end date.
    EXPECT_FALSE(faculty.form()->endDateShown());
    ApplicationController::ProfessionalProfile previous;
    previous.facultyIsCurrent = false;
    controller()->updateProfessionalProfile(previous);
    viewtest::settle(loop);
    EXPECT_TRUE(faculty.form()->endDateShown());
    // Unticked, the form goes and the values stay.
    faculty.facultyBox().set_active(false);
    viewtest::settle(loop);
    EXPECT_FALSE(controller()->state().isFaculty);
    EXPECT_TRUE(controller()->state().facultyDentalSchool.has_value());
}
