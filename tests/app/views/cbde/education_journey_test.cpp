// The course assignments tab in the application's window, built as main()
// builds it, against the local backend in this process: Helen Brooks, the
// course's professor, opens "/dev/education", opens her course, and
// creates, edits and archives an assignment through the accessibility
// tree while the list follows; Sam Okafor, a student of the course, gets
// no tab.
#include "../auth/auth_view_test_support.h"

#include <atk/atk.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/widgets/course_assignments_tab.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/snackbar_host.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class EducationJourneyTest : public AuthViewTest {
protected:
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    CourseAssignmentsTab* tab() { return dynamic_cast<CourseAssignmentsTab*>(onScreen("course-assignments-tab")); }
    std::string accessibleName(Gtk::Widget& widget) {
        AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
        const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
        return name ? name : "";
    }
    // Presses a control the way an assistive technology does: by its
    // accessible's first action, after checking the name it announces.
    void press(Gtk::Widget& widget, const std::string& expectedName) {
        AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessibleName(widget), expectedName);
        viewtest::pressAccessibly(widget, loop);
    }
    // The names the rows announce, in list order.
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        if (!tab()) return out;
        for (Gtk::Widget* row : tab()->rows()) {
            auto* box = dynamic_cast<Gtk::Box*>(row);
            if (box && !box->get_children().empty()) out.push_back(accessibleName(*box->get_children().front()));
        }
        return out;
    }
    bool listed(const std::string& prefix) {
        for (const auto& n : rowNames())
            if (n.rfind(prefix, 0) == 0) return true;
        return false;
    }
    void signInAs(const std::string& email) {
        wiredOverrides = arrivedAreaOverrides();
        addArrivedLoginHooks(loginHooks);
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
        makeContainer();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 1000);
        window->show();
        mountQuorvaneApp(*window, *container);
        window->present();
        viewtest::settle(loop);
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
        SignInForm& signIn = loginPage()->signInForm();
        signIn.emailField().setText(email);
        signIn.passwordField().setText(kDemoPassword);
        signIn.submitButton().clicked();
        ASSERT_TRUE(runAdvancing([&] { return loginPage() == nullptr; }));
    }
    void openCourse() {
        AppRouter::authenticatedRouterConfig(*container)->go("/dev/education");
        ASSERT_TRUE(runAdvancing([&] { return onScreen("education-course-" + course) != nullptr; }));
        press(*onScreen("education-course-" + course), "Fixed Prosthodontics III, open its tabs");
    }
    // Whether a label on screen reads `text`.
    bool shownText(const std::string& text) {
        std::vector<Gtk::Widget*> stack{window.get()};
        while (!stack.empty()) {
            Gtk::Widget* w = stack.back();
            stack.pop_back();
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_mapped() && l->get_text() == text) return true;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
        }
        return false;
    }
    // The snack bar showing now, or "".
    std::string snack() {
        for (platform::SnackbarHost* h : {tab() ? platform::SnackbarHost::of(*tab()) : nullptr, platform::SnackbarHost::root()})
            if (h && !h->currentMessage().empty()) return h->currentMessage();
        return "";
    }
    SpaceDetailView* spacePage() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "space-detail-view"))
            if (auto* p = dynamic_cast<SpaceDetailView*>(w); p && p->get_mapped()) return p;
        return nullptr;
    }
    // The course's own space page, as a member reaches it.
    void openCourseSpacePage() {
        AppRouter::authenticatedRouterConfig(*container)->go("/space/" + course);
        ASSERT_TRUE(runAdvancing([&] {
            SpaceDetailView* p = spacePage();
            return p && p->spaceId() == course && p->shown() == SpaceDetailView::Shown::member;
        }));
    }
    Gtk::Widget* rowActions(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "assignment-actions"))
            if (accessibleName(*w) == "Assignment actions: " + name) return w;
        return nullptr;
    }
    void pick(const std::string& rowName, const std::string& item, const std::string& itemLabel) {
        Gtk::Widget* actions = rowActions(rowName);
        ASSERT_NE(actions, nullptr) << rowName;
        press(*actions, "Assignment actions: " + rowName);
        ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-action-" + item) != nullptr; }));
        press(*onScreen("assignment-action-" + item), itemLabel);
    }

    const std::string course = devserver::demoId("space", "umich-fixed-pros-3");
};

TEST_F(EducationJourneyTest, TheProfessorCreatesEditsAndArchivesAnAssignment) {
    signInAs("helen.brooks@quorvane.test");
    openCourse();
    ASSERT_TRUE(runAdvancing([&] { return tab() != nullptr && tab()->rows().size() == 2; }));
    EXPECT_TRUE(listed("Crown Lab 1, Due "));
    EXPECT_TRUE(listed("Provisional crowns"));
    viewtest::screenshotIfAsked(*window, "education_assignments_tab");

    press(*onScreen("assignments-create"), "Create assignment");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-name") != nullptr; }));
    auto* name = dynamic_cast<Gtk::Entry*>(onScreen("assignment-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(accessibleName(*name), "Name");
    // Nothing to clear before a due date is set.
    ASSERT_EQ(viewtest::findAll(window.get(), "assignment-clear-due-date", false).size(), 1u);
    EXPECT_EQ(onScreen("assignment-clear-due-date"), nullptr);
    // A name of blanks leaves the dialog open.
    type(*name, "   ");
    press(*onScreen("assignment-save"), "Create");
    EXPECT_NE(onScreen("assignment-name"), nullptr);
    name->set_text("");
    type(*name, "Endo Lab 1");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-default-category") != nullptr; }));
    viewtest::screenshotIfAsked(*window, "education_assignment_dialog");
    press(*onScreen("assignment-save"), "Create");
    ASSERT_TRUE(runAdvancing([&] { return listed("Endo Lab 1"); }));
    EXPECT_EQ(onScreen("assignment-name"), nullptr);
    EXPECT_EQ(requestsTo("POST /spaces/" + course + "/assignments 201", 1), 1u);

    pick("Endo Lab 1", "edit", "Edit");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-name") != nullptr; }));
    name = dynamic_cast<Gtk::Entry*>(onScreen("assignment-name"));
    EXPECT_EQ(name->get_text(), "Endo Lab 1");
    name->set_text("");
    type(*name, "Endo Lab 2");
    press(*onScreen("assignment-save"), "Save");
    ASSERT_TRUE(runAdvancing([&] { return listed("Endo Lab 2") && !listed("Endo Lab 1"); }));

    pick("Endo Lab 2", "archive", "Archive");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-archive-confirm") != nullptr; }));
    press(*onScreen("assignment-archive-confirm"), "Archive");
    ASSERT_TRUE(runAdvancing([&] { return !listed("Endo Lab 2") && tab()->rows().size() == 2; }));

    // With the archived ones shown it is there, muted, and can come back.
    press(*onScreen("assignments-toggle-archived"), "Show archived assignments");
    ASSERT_TRUE(runAdvancing([&] { return listed("Endo Lab 2, Archived"); }));
    EXPECT_TRUE(listed("Wax-up (last term), Due "));
    viewtest::screenshotIfAsked(*window, "education_assignments_archived");
    pick("Endo Lab 2", "unarchive", "Unarchive");
    ASSERT_TRUE(runAdvancing([&] { return listed("Endo Lab 2") && !listed("Endo Lab 2, Archived"); }));
}

TEST_F(EducationJourneyTest, OnTheCoursesSpacePageTheProfessorRunsTheAssignmentsTab) {
    signInAs("helen.brooks@quorvane.test");
    openCourseSpacePage();
    // After Posts, for one who may manage the course.
    const std::vector<SpaceDetailTab> tabs = spacePage()->tabs();
    ASSERT_GE(tabs.size(), 2u);
    EXPECT_EQ(tabs[0], SpaceDetailTab::posts);
    EXPECT_EQ(tabs[1], SpaceDetailTab::assignments);
    ASSERT_NE(onScreen("space-tab-assignments"), nullptr);
    press(*onScreen("space-tab-assignments"), "Assignments");
    ASSERT_TRUE(runAdvancing([&] { return tab() != nullptr && tab()->get_mapped() && tab()->rows().size() == 2; }));
    EXPECT_TRUE(listed("Crown Lab 1, Due "));
    viewtest::screenshotIfAsked(*window, "space_page_assignments_tab");

    press(*onScreen("assignments-create"), "Create assignment");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-name") != nullptr; }));
    auto* name = dynamic_cast<Gtk::Entry*>(onScreen("assignment-name"));
    ASSERT_NE(name, nullptr);
    type(*name, "Post and core");
    press(*onScreen("assignment-save"), "Create");
    ASSERT_TRUE(runAdvancing([&] { return listed("Post and core"); }));

    pick("Post and core", "edit", "Edit");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-name") != nullptr; }));
    name = dynamic_cast<Gtk::Entry*>(onScreen("assignment-name"));
    name->set_text("");
    type(*name, "Post and core build-up");
    press(*onScreen("assignment-save"), "Save");
    ASSERT_TRUE(runAdvancing([&] { return listed("Post and core build-up"); }));
    EXPECT_EQ(requestsTo("PATCH /spaces/" + course + "/assignments/", 1), 1u);

    pick("Post and core build-up", "archive", "Archive");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-archive-confirm") != nullptr; }));
    press(*onScreen("assignment-archive-confirm"), "Archive");
    ASSERT_TRUE(runAdvancing([&] { return !listed("Post and core") && tab()->rows().size() == 2; }));

    // A long list scrolls inside the tab: the window keeps its height.
    std::shared_ptr<CbdeApi> api = platform::read(*container, cbdeApiProvider);
    for (int i = 1; i <= 16; ++i) {
        auto creating = api->createAssignment(course, "Extra lab " + std::to_string(i));
        ASSERT_TRUE(runAdvancing([&] { return creating.isReady(); }));
    }
    container->invalidate(assignmentsProvider(AssignmentsKey{course, false}).def());
    ASSERT_TRUE(runAdvancing([&] { return tab()->rows().size() == 18; }));
    int minimum = 0, natural = 0;
    tab()->get_preferred_height(minimum, natural);
    EXPECT_LT(minimum, natural);
    EXPECT_LE(window->get_height(), 1000);
}

TEST_F(EducationJourneyTest, AFailedListOffersRetryAndARefusedCreateSaysWhy) {
    signInAs("helen.brooks@quorvane.test");
    // Every read of the list fails, the client's retries included.
    server->faults().failNext("GET", "/spaces/:spaceId/assignments", 500, 3);
    openCourseSpacePage();
    press(*onScreen("space-tab-assignments"), "Assignments");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignments-retry") != nullptr; }));
    EXPECT_TRUE(shownText("Couldn't load assignments."));
    // The header stays usable.
    EXPECT_NE(onScreen("assignments-create"), nullptr);
    server->faults().clear();
    press(*onScreen("assignments-retry"), "Retry");
    ASSERT_TRUE(runAdvancing([&] { return tab()->rows().size() == 2; }));

    // The backend refuses the write: the answer's error text after the
    // step's prefix, and the list as it was.
    server->faults().failNext("POST", "/spaces/:spaceId/assignments", 403, 1);
    press(*onScreen("assignments-create"), "Create assignment");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("assignment-name") != nullptr; }));
    type(*dynamic_cast<Gtk::Entry*>(onScreen("assignment-name")), "Refused lab");
    press(*onScreen("assignment-save"), "Create");
    // The error text of the injected refusal is its "error": the fault's code.
    ASSERT_TRUE(runAdvancing([&] { return snack() == "Couldn't create: injected_fault"; })) << snack();
    EXPECT_FALSE(listed("Refused lab"));
    EXPECT_EQ(tab()->rows().size(), 2u);
}

TEST_F(EducationJourneyTest, AStudentOfTheCourseGetsNoTab) {
    signInAs("sam.okafor@quorvane.test");
    openCourse();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("education-dev-course-title") != nullptr; }));
    // The host's answer arrives, and it says no.
    ASSERT_TRUE(runAdvancing([&] {
        auto may = platform::read(*container, canManageSpaceProvider(course));
        return may.valueOrNull() != nullptr && !may.isLoading();
    }));
    EXPECT_FALSE(*platform::read(*container, canManageSpaceProvider(course)).valueOrNull());
    viewtest::settle(loop, 4);
    EXPECT_EQ(tab(), nullptr);
    EXPECT_EQ(onScreen("assignments-create"), nullptr);

    // Nor on the course's own space page.
    openCourseSpacePage();
    for (SpaceDetailTab t : spacePage()->tabs()) EXPECT_NE(t, SpaceDetailTab::assignments);
    EXPECT_EQ(onScreen("space-tab-assignments"), nullptr);
    EXPECT_EQ(tab(), nullptr);
}

}  // namespace
