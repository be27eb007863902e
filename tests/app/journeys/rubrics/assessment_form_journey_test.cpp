// The rubric form in the application built as main() builds it, against the
// local backend in this process. Helen Brooks opens Sam's crown from "To
// grade", answers the critical asepsis item with a breach, reads the
// banner and finds "Signed off" disabled through the accessibility tree,
// records Needs work and submits; Sam's self-assessment shows no sign-off
// rule.
#include <atk/atk.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "app/config/theme/theme_provider.h"
#include "app/config/theme/theme_style.h"
#include "app/db/db_helper.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/admin.h"
#include "app/views/cbde/rubrics/rubric_editor_page.h"
#include "app/views/cbde/rubrics/rubric_field_editors.h"
#include "app/views/cbde/rubrics/rubric_providers.h"
#include "app/views/cbde/rubrics/school_rubrics_tab.h"
#include "app/views/cbde/views/case_assessment_sheet.h"
#include "app/views/cbde/views/grading_queue_page.h"
#include "app/views/cbde/widgets/faculty_grading_sheet.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/reorderable_items.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/config/quorvane_app/app_journey.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using Json = nlohmann::ordered_json;

namespace {

class AssessmentFormJourneyTest : public AppJourneyTest {
protected:
    void signIn(const std::string& email, int width, int height, std::vector<platform::ProviderOverride> extra = {}) {
        wireAsTheStartUp();
        LocalDatabaseSettings settings;
        settings.directory = dir;
        extra.push_back(localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings)));
        openTheApp(width, height, std::move(extra));
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, kDemoPassword));
    }
    template <class W>
    W* shown(const std::string& name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    // Without `settle` the loop is left alone (an answer the backend holds would keep it busy).
    void press(Gtk::Widget& widget, bool settle = true) {
        AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
        ASSERT_TRUE(ATK_IS_ACTION(accessible));
        EXPECT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
        if (settle) viewtest::settle(loop, 2);
    }
    // The names of every node under `node` in the accessibility tree.
    static void names(AtkObject* node, std::vector<std::string>& out, int depth = 0) {
        if (!node || depth > 60) return;
        if (const char* n = atk_object_get_name(node)) out.emplace_back(n);
        const int count = atk_object_get_n_accessible_children(node);
        for (int i = 0; i < count; ++i) {
            AtkObject* child = atk_object_ref_accessible_child(node, i);
            names(child, out, depth + 1);
            if (child) g_object_unref(child);
        }
    }
    bool treeHas(const std::string& prefix) {
        std::vector<std::string> all;
        names(gtk_widget_get_accessible(GTK_WIDGET(window->gobj())), all);
        for (const auto& n : all)
            if (n.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Scrolls the nearest scrolled window above `w` so `w` is at its top.
    void scrollTo(Gtk::Widget& w) {
        for (Gtk::Widget* up = w.get_parent(); up; up = up->get_parent())
            if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up)) {
                int x = 0, y = 0;
                if (scroller->get_child() && w.translate_coordinates(*scroller->get_child(), 0, 0, x, y))
                    scroller->get_vadjustment()->set_value(y);
                viewtest::settle(loop);
                return;
            }
    }
    void shoot(const std::string& name) {
        if (!std::getenv("QUORVANE_SCREENSHOT_DIR")) return;
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, name + "_light");
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            platform::notifier(*container, themeProvider)->setThemeWithCallback(mode, nullptr);
            viewtest::settle(loop);
            ThemeStyle::instance().stepCrossFades(
                std::chrono::duration_cast<std::chrono::microseconds>(ThemeStyle::kCrossFade));
            viewtest::paintFrames(*window, loop, 2);
            if (mode == ThemeMode::dark) viewtest::screenshotIfAsked(*window, name + "_dark");
        }
    }
    FacultyGradingSheet* openSamsCrown() {
        EXPECT_TRUE(runAdvancing([&] { return shown<CNavItemWithBadge>("nav-to-grade") != nullptr; }));
        auto* item = shown<CNavItemWithBadge>("nav-to-grade");
        if (!item) return nullptr;
        item->activate();
        EXPECT_TRUE(runAdvancing([&] { return shown<GradingQueuePage>("grading-queue-page") != nullptr; }));
        auto* page = shown<GradingQueuePage>("grading-queue-page");
        if (!page) return nullptr;
        const std::string id = devserver::demoId("submission", "student-crown-sam");
        auto row = [&]() -> GradingQueueRow* {
            for (auto* r : page->rows())
                if (r->submission().id == id && r->hasCase() && r->get_sensitive()) return r;
            return nullptr;
        };
        EXPECT_TRUE(runAdvancing([&] { return row() != nullptr; }));
        if (!row()) return nullptr;
        press(*row());
        auto sheet = [&] { return shown<FacultyGradingSheet>("faculty-grading-sheet"); };
        EXPECT_TRUE(runAdvancing([&] {
            return sheet() && sheet()->form() && sheet()->formEnabled() && !sheet()->form()->restoring();
        }));
        return sheet();
    }
};

TEST_F(AssessmentFormJourneyTest, HelenFailsACriticalItemReadsTheRuleAndRecordsNeedsWork) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    FacultyGradingSheet* sheet = openSamsCrown();
    ASSERT_NE(sheet, nullptr);
    DynamicAssessmentForm* form = sheet->form();
    // Every editor of the demo rubric is drawn.
    for (const char* key : {"competency_signoff", "asepsis", "preparation", "infection_control", "techniques",
                            "completed_on", "comments"})
        EXPECT_NE(form->inputOf(key), nullptr) << key;
    EXPECT_FALSE(treeHas("Sign-off disabled"));
    shoot("rubric_grading_sheet_1440");

    auto* asepsis = dynamic_cast<Gtk::ComboBox*>(form->inputOf("asepsis"));
    ASSERT_NE(asepsis, nullptr);
    asepsis->set_active_id("Breached");
    viewtest::settle(loop, 2);
    EXPECT_TRUE(treeHas("Sign-off disabled: a critical item failed"));
    EXPECT_FALSE(form->optionEnabled("competency_signoff", "signed_off"));
    EXPECT_TRUE(form->optionEnabled("competency_signoff", "needs_work"));
    auto* signoff = dynamic_cast<Gtk::ComboBox*>(form->inputOf("competency_signoff"));
    ASSERT_NE(signoff, nullptr);
    signoff->set_active_id("signed_off");
    EXPECT_NE(form->response().value("competency_signoff", ""), "signed_off");
    signoff->set_active_id("needs_work");
    EXPECT_EQ(form->response().value("competency_signoff", ""), "needs_work");
    if (form->response().value("preparation", 0) == 0) press(*form->scaleButtons("preparation")[1]);
    if (!form->response().value("infection_control", false)) press(*form->inputOf("infection_control"));
    scrollTo(*form->questionOf("competency_signoff"));
    shoot("rubric_grading_sheet_banner_1440");
    scrollTo(*form->questionOf("preparation"));
    shoot("rubric_grading_sheet_editors_1440");

    const std::string caseId = devserver::demoId("case", "student-crown-sam");
    const std::string sent = "POST /cases/" + caseId + "/assessments 2";
    const std::size_t before = requestsTo(sent);
    ASSERT_NE(form->submitButton(), nullptr);
    press(*form->submitButton());
    EXPECT_TRUE(runAdvancing([&] { return requestsTo(sent) > before; }));
}

TEST_F(AssessmentFormJourneyTest, TheGradingSheetAtTheWindowsMinimum) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 900, 600));
    FacultyGradingSheet* sheet = openSamsCrown();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->form()->inputOf("preparation"), nullptr);
    scrollTo(*sheet->form()->questionOf("preparation"));
    shoot("rubric_grading_sheet_900");
}

TEST_F(AssessmentFormJourneyTest, SamsSelfAssessmentHasNoSignOffRule) {
    ASSERT_NO_FATAL_FAILURE(signIn("sam.okafor@quorvane.test", 1440, 900));
    CaseSubmissionModel submission;
    submission.id = devserver::demoId("submission", "student-crown-sam");
    submission.caseId = devserver::demoId("case", "student-crown-sam");
    submission.status = CaseSubmissionStatus::draft;
    CaseAssessmentSheet::show(*onScreen("main-page"), *container, submission.caseId,
                              devserver::demoId("organization", "umich-dentistry"), "crown_prep", submission)
        .ignore();
    auto form = [&]() -> DynamicAssessmentForm* {
        auto* sheet = shown<CaseAssessmentSheet>("case-assessment-sheet");
        return sheet ? sheet->form() : nullptr;
    };
    ASSERT_TRUE(runAdvancing([&] { return form() && !form()->restoring(); }));
    EXPECT_EQ(form()->inputOf("competency_signoff"), nullptr);
    EXPECT_NE(form()->inputOf("asepsis"), nullptr);
    dynamic_cast<Gtk::ComboBox*>(form()->inputOf("asepsis"))->set_active_id("Breached");
    viewtest::settle(loop, 2);
    EXPECT_FALSE(form()->bannerText());
    EXPECT_FALSE(treeHas("Sign-off disabled"));
    shoot("rubric_self_assessment_1440");
}

// The school rubrics tab, from Helen's administration page of the school.
class SchoolRubricsJourneyTest : public AssessmentFormJourneyTest {
protected:
    SchoolRubricsTab* openTab(const std::string& space) {
        AdminSpaceDetailPageRoute route;
        route.spaceId = devserver::demoId("space", space);
        route.tab = "rubrics";
        AppRouter::authenticatedRouterConfig(*container)->push(route.location()).ignore();
        EXPECT_TRUE(runAdvancing([&] { return shown<SchoolRubricsTab>("school-rubrics-tab") != nullptr; }));
        return shown<SchoolRubricsTab>("school-rubrics-tab");
    }
    static bool has(Gtk::Widget* root, const std::string& text) {
        if (auto* l = dynamic_cast<Gtk::Label*>(root); l && l->get_text() == text) return true;
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (has(child, text)) return true;
        return false;
    }
    Gtk::Widget* named(Gtk::Widget* root, const std::string& name) {
        auto all = viewtest::findAll(root, name);
        return all.empty() ? nullptr : all.front();
    }
public:
    void pressLabelled(const std::string& text, bool settle = true) {
        Gtk::Button* hit = nullptr;
        std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* w) {
            if (!w->is_visible() || !w->get_mapped()) return;
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_sensitive() && (b->get_label() == text || has(b, text)))
                hit = b;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) find(child);
        };
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) find(top);
        ASSERT_NE(hit, nullptr) << text;
        press(*hit, settle);
    }

protected:
    std::string snack() {
        Gtk::Widget* main = onScreen("main-page");
        for (platform::SnackbarHost* h : {main ? platform::SnackbarHost::of(*main) : nullptr, platform::SnackbarHost::root()})
            if (h && !h->currentMessage().empty()) return h->currentMessage();
        return "";
    }
};

TEST_F(SchoolRubricsJourneyTest, HelenCustomisesADefaultSeesTheSlotTakenAndRetiresIt) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    SchoolRubricsTab* tab = openTab("umich-dentistry");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "lists"; })) << tab->shown();
    EXPECT_TRUE(has(tab, "Your school's rubrics"));
    EXPECT_TRUE(has(tab, "Quorvane defaults"));
    EXPECT_EQ(tab->schoolTiles().size(), 2u);
    ASSERT_EQ(tab->defaultTiles().size(), 3u);
    // The composite defaults are free slots; none is customised yet.
    EXPECT_FALSE(has(tab, "✓ Customized"));
    const std::string subtitle = "Crown preparation · 2-23 · EPA: 2. Plan care · Faculty · v1 · 7 questions";
    EXPECT_TRUE(has(tab, subtitle)) << subtitle;
    shoot("school_rubrics_tab_1440");

    // Customise the endodontics default: the dialog, then the copy.
    Gtk::Widget* endo = tab->defaultTiles().back();
    auto* customize = named(endo, "school-rubric-customize");
    ASSERT_NE(customize, nullptr);
    const std::size_t clones = requestsTo("POST /case_review_templates/");
    press(*customize);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("rubric-clone-dialog") != nullptr; }));
    auto* name = dynamic_cast<Gtk::Entry*>(onScreen("rubric-clone-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_text(), "Molar endodontics grading");
    auto* create = dynamic_cast<MButton*>(onScreen("rubric-clone-create"));
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->enabled());
    // A taken slot disables the button and says why.
    dynamic_cast<Gtk::ComboBoxText*>(onScreen("rubric-clone-category"))->set_active_id("crown_prep");
    viewtest::settle(loop, 2);
    EXPECT_FALSE(dynamic_cast<MButton*>(onScreen("rubric-clone-create"))->enabled());
    EXPECT_TRUE(onScreen("rubric-clone-slot-error") && onScreen("rubric-clone-slot-error")->get_visible());
    dynamic_cast<Gtk::ComboBoxText*>(onScreen("rubric-clone-category"))->set_active_id("endo_molar");
    name->set_text("  ");
    viewtest::settle(loop, 2);
    EXPECT_FALSE(dynamic_cast<MButton*>(onScreen("rubric-clone-create"))->enabled());
    name->set_text("Endo at Michigan");
    viewtest::settle(loop, 2);
    shoot("school_rubrics_clone_dialog_1440");
    press(*dynamic_cast<MButton*>(onScreen("rubric-clone-create")));
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "lists" && tab->schoolTiles().size() == 3u; }));
    EXPECT_EQ(requestsTo("POST /case_review_templates/") - clones, 1u);
    EXPECT_TRUE(has(tab, "✓ Customized"));
    EXPECT_TRUE(has(tab, "Endo at Michigan"));

    // Retire it: the confirmation, then the lists follow.
    Gtk::Widget* mine = nullptr;
    for (Gtk::Widget* t : tab->schoolTiles())
        if (has(t, "Endo at Michigan")) mine = t;
    ASSERT_NE(mine, nullptr);
    std::optional<bool> done;
    const std::string endoName = "Endo at Michigan";
    CaseReviewTemplate copy;
    for (const auto& t : platform::read(*container, schoolRubricsProvider(devserver::demoId("organization", "umich-dentistry"))).valueOrNull()
                             ? *platform::read(*container, schoolRubricsProvider(devserver::demoId("organization", "umich-dentistry"))).valueOrNull()
                             : std::vector<CaseReviewTemplate>{})
        if (t.name == endoName) copy = t;
    ASSERT_FALSE(copy.id.empty());
    tab->retire(copy).then([&] { done = true; }).catchError([&](std::exception_ptr) { done = false; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return has(window.get(), "Retire \"Endo at Michigan\"?"); }));
    shoot("school_rubrics_retire_1440");
    Gtk::Widget* confirm = nullptr;
    std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && has(b, "Retire")) confirm = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) find(child);
    };
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) find(top);
    ASSERT_NE(confirm, nullptr);
    press(*confirm);
    ASSERT_TRUE(runAdvancing([&] { return done.has_value(); }));
    EXPECT_TRUE(*done);
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "lists" && tab->schoolTiles().size() == 2u; }));
    EXPECT_FALSE(has(tab, "✓ Customized"));
}

// Presses the button labelled `text` in any window (dialogs stand in their own).
void pressButton(SchoolRubricsJourneyTest& t, const std::string& text);

TEST_F(SchoolRubricsJourneyTest, HelenCustomisesAddsAQuestionAndPublishesVersionTwo) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    SchoolRubricsTab* tab = openTab("umich-dentistry");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "lists"; })) << tab->shown();
    press(*named(tab->defaultTiles().back(), "school-rubric-customize"));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("rubric-clone-dialog") != nullptr; }));
    dynamic_cast<Gtk::Entry*>(onScreen("rubric-clone-name"))->set_text("Endo at Michigan");
    viewtest::settle(loop, 2);
    press(*dynamic_cast<MButton*>(onScreen("rubric-clone-create")));

    // The copy opens in the editor, clean: "Publish" waits for an edit.
    auto editor = [&] { return shown<RubricEditorPage>("rubric-editor-page"); };
    ASSERT_TRUE(runAdvancing([&] { return editor() != nullptr; }));
    RubricEditorPage* page = editor();
    EXPECT_TRUE(page->sideBySide());
    EXPECT_FALSE(page->dirty());
    const std::size_t questions = page->draft().fields.size();
    shoot("rubric_editor_1440");

    page->addQuestion(CbdeFieldType::text);
    viewtest::settle(loop, 2);
    const int id = page->draft().fields.back().localId;
    EXPECT_EQ(page->expandedLocalId(), id);
    auto* question = dynamic_cast<Gtk::Entry*>(onScreen("rubric_" + std::to_string(id) + "_label"));
    ASSERT_NE(question, nullptr);
    question->grab_focus();
    question->set_text("Rubber dam placed before access");
    viewtest::settle(loop, 2);
    // Typing keeps the same input, with focus, while the draft changes.
    EXPECT_EQ(onScreen("rubric_" + std::to_string(id) + "_label"), question);
    EXPECT_TRUE(question->has_focus());
    EXPECT_TRUE(page->dirty());
    // Moving the question up keeps its input too.
    pressButton(*this, "Move up");
    viewtest::settle(loop, 2);
    EXPECT_EQ(page->draft().fields[questions - 1].localId, id);
    EXPECT_EQ(question->get_text(), "Rubber dam placed before access");

    const std::size_t publishes = requestsTo("POST /case_review_templates/");
    page->publish().ignore();
    ASSERT_TRUE(runAdvancing([&] { return has(window.get(), "Publish version 2?") || treeHas("Publish version 2?"); }));
    pressButton(*this, "Publish");
    ASSERT_TRUE(runAdvancing([&] { return editor() == nullptr; }));
    EXPECT_EQ(snack(), "Published version 2.");
    EXPECT_GT(requestsTo("POST /case_review_templates/"), publishes);
    // The lists follow: the school's copy of the endodontics default is now version 2.
    CaseReviewTemplate current;
    ASSERT_TRUE(runAdvancing([&] {
        const auto list = platform::read(*container, schoolRubricsProvider(devserver::demoId("organization", "umich-dentistry")));
        if (!list.valueOrNull()) return false;
        for (const auto& t : *list.valueOrNull())
            if (t.procedureCategoryId == "endo_molar") current = t;
        return current.version == 2;
    })) << current.name << " v" << current.version;
    EXPECT_EQ(tab->schoolTiles().size(), 3u);
    EXPECT_TRUE(has(tab, current.name));
    bool found = false;
    for (const auto& f : current.schemaJson.fields) found = found || f.label == "Rubber dam placed before access";
    EXPECT_TRUE(found);
}

TEST_F(SchoolRubricsJourneyTest, TheEditorShowsTabsBelowAThousandPixelsAndAsksBeforeDiscarding) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 999, 800));
    SchoolRubricsTab* tab = openTab("umich-dentistry");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "lists" && !tab->schoolTiles().empty(); }));
    CaseReviewTemplate rubric;
    const auto list = platform::read(*container, schoolRubricsProvider(devserver::demoId("organization", "umich-dentistry")));
    ASSERT_TRUE(list.valueOrNull() && !list.valueOrNull()->empty());
    rubric = list.valueOrNull()->front();
    std::optional<std::optional<CaseReviewTemplate>> closed;
    RubricEditorPage::push(*tab, rubric).then([&](std::optional<CaseReviewTemplate> r) { closed = r; }).ignore();
    auto editor = [&] { return shown<RubricEditorPage>("rubric-editor-page"); };
    ASSERT_TRUE(runAdvancing([&] { return editor() != nullptr; }));
    viewtest::settle(loop, 3);
    EXPECT_FALSE(editor()->sideBySide());
    shoot("rubric_editor_999");

    // Blanks around a question's text alone leave the page clean.
    RubricFieldDraft first = editor()->draft().fields.front();
    RubricFieldDraft::Changes padded;
    padded.label = "  " + first.label + " ";
    editor()->update(editor()->draft().replaceField(first.copyWith(padded)));
    EXPECT_FALSE(editor()->dirty());

    // A real edit: back asks first; "Keep editing" stays, "Discard" leaves with nothing.
    RubricDraft::Changes renamed;
    renamed.name = "Renamed";
    editor()->update(editor()->draft().copyWith(renamed));
    EXPECT_TRUE(editor()->dirty());
    AppRouter::authenticatedRouterConfig(*container)->pop();
    ASSERT_TRUE(runAdvancing([&] { return has(window.get(), "Discard changes?") || treeHas("Discard changes?"); }));
    pressButton(*this, "Keep editing");
    viewtest::settle(loop, 3);
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(closed.has_value());
    AppRouter::authenticatedRouterConfig(*container)->pop();
    ASSERT_TRUE(runAdvancing([&] { return has(window.get(), "Discard changes?") || treeHas("Discard changes?"); }));
    pressButton(*this, "Discard");
    ASSERT_TRUE(runAdvancing([&] { return closed.has_value(); }));
    EXPECT_FALSE(closed->has_value());
    EXPECT_EQ(editor(), nullptr);
}

void pressButton(SchoolRubricsJourneyTest& t, const std::string& text) { t.pressLabelled(text); }

TEST_F(SchoolRubricsJourneyTest, AnEditorClosedWithoutAResultRefreshesNothing) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    SchoolRubricsTab* tab = openTab("umich-dentistry");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "lists" && !tab->schoolTiles().empty(); }));
    const auto list = platform::read(*container, schoolRubricsProvider(devserver::demoId("organization", "umich-dentistry")));
    ASSERT_TRUE(list.valueOrNull() && !list.valueOrNull()->empty());
    // The real editor, left at once without an edit.
    const std::size_t reads = requestsTo("GET /case_review_templates");
    std::optional<bool> done;
    tab->edit(list.valueOrNull()->front()).then([&] { done = true; }).ignore();
    auto editor = [&] { return shown<RubricEditorPage>("rubric-editor-page"); };
    ASSERT_TRUE(runAdvancing([&] { return editor() != nullptr; }));
    AppRouter::authenticatedRouterConfig(*container)->pop();
    ASSERT_TRUE(runAdvancing([&] { return done.has_value(); }));
    viewtest::settle(loop, 3);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(requestsTo("GET /case_review_templates"), reads);
    EXPECT_EQ(tab->shown(), "lists");
}

TEST_F(SchoolRubricsJourneyTest, AStudentSeesTheLockMessage) {
    ASSERT_NO_FATAL_FAILURE(signIn("sam.okafor@quorvane.test", 900, 700));
    CaseSubmissionModel none;
    auto* tab = Gtk::make_managed<SchoolRubricsTab>(*container, devserver::demoId("space", "umich-dentistry"));
    auto* host = dynamic_cast<Gtk::Box*>(onScreen("main-page"));
    Gtk::Window probe;
    probe.add(*tab);
    probe.show_all();
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "locked"; })) << tab->shown();
    EXPECT_TRUE(has(tab, "Only this school's admins can edit grading rubrics. Faculty fill in the published rubric when grading."));
    (void)host;
}


TEST_F(SchoolRubricsJourneyTest, AnEditorWithoutAnOrganizationSeesTheLockMessage) {
    // The member may edit rubrics, but the space names no school to edit them for.
    const std::string space = devserver::demoId("space", "umich-dentistry");
    RubricAccess access;
    access.canEdit = true;
    ASSERT_NO_FATAL_FAILURE(
        signIn("helen.brooks@quorvane.test", 900, 700, {rubricAccessProvider(space).overrideWithValue(access)}));
    SchoolRubricsTab* tab = openTab("umich-dentistry");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "locked"; })) << tab->shown();
    EXPECT_TRUE(has(tab, "Only this school's admins can edit grading rubrics. Faculty fill in the published rubric when grading."));
    EXPECT_EQ(requestsTo("GET /case_review_templates?"), 0u);
}

// The rubric editor itself, opened on the school's faculty crown rubric; the
// backend hands over each publish body it receives.
class RubricEditorJourneyTest : public SchoolRubricsJourneyTest {
protected:
    RubricEditorJourneyTest() {
        tuneBackend = [this](devserver::DevServerOptions& o) {
            o.bodyTap = [this](const std::string& method, const std::string& path, const std::string& body) {
                if (method != "POST" || path.find("/version") == std::string::npos) return;
                std::lock_guard lock(logMutex);
                publishBodies.push_back(body);
            };
        };
    }
    std::string org() const { return devserver::demoId("organization", "umich-dentistry"); }
    CaseReviewTemplate schoolRubric(const std::string& category, CbdeTemplateKind kind = CbdeTemplateKind::faculty) {
        CaseReviewTemplate found;
        if (!openLists()) return found;
        runAdvancing([&] {
            const auto list = platform::read(*container, schoolRubricsProvider(org()));
            if (!list.valueOrNull()) return false;
            for (const auto& t : *list.valueOrNull())
                if (t.procedureCategoryId == category && t.kind == kind) found = t;
            return true;
        });
        return found;
    }
    // Opens the rubrics tab, where the school's lists load.
    bool openLists() {
        if (!tab) tab = openTab("umich-dentistry");
        return tab && runAdvancing([&] { return tab->shown() == "lists"; });
    }
    // Opens the editor over the rubrics tab.
    RubricEditorPage* open(const CaseReviewTemplate& rubric) {
        if (!openLists()) return nullptr;
        RubricEditorPage::push(*tab, rubric).then([this](std::optional<CaseReviewTemplate> r) { closed = r; }).ignore();
        EXPECT_TRUE(runAdvancing([&] { return editor() != nullptr; }));
        viewtest::settle(loop, 2);
        return editor();
    }
    RubricEditorPage* editor() { return shown<RubricEditorPage>("rubric-editor-page"); }
    template <class W>
    W* input(int localId, const std::string& name) {
        return dynamic_cast<W*>(onScreen("rubric_" + std::to_string(localId) + "_" + name));
    }
    std::string lastBody() {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard lock(logMutex);
                if (!publishBodies.empty()) return publishBodies.back();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    // Asks to publish and answers the version dialog with "Publish".
    void publishAndConfirm(int nextVersion, bool settle = true) {
        editor()->publish().ignore();
        const std::string title = "Publish version " + std::to_string(nextVersion) + "?";
        ASSERT_TRUE(runAdvancing([&] { return has(window.get(), title) || treeHas(title); })) << title;
        pressLabelled("Publish", settle);
    }
    // A label with exactly `text` that is drawn (every container up to `root` shown).
    static bool labelShown(Gtk::Widget* root, const std::string& text) {
        if (!root || !root->is_visible()) return false;
        if (auto* l = dynamic_cast<Gtk::Label*>(root)) {
            const std::string shown = l->get_text();
            for (std::size_t at = 0; at <= shown.size();) {
                const std::size_t end = std::min(shown.find('\n', at), shown.size());
                if (shown.substr(at, end - at) == text) return true;
                at = end + 1;
            }
            return false;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (labelShown(child, text)) return true;
        return false;
    }

    // Runs the loop while the backend holds an answer back (idling the loop
    // would wait for that answer).
    bool runWhileHeld(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(30)) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done() && std::chrono::steady_clock::now() < until) {
            if (loop.runUntil(done, std::chrono::milliseconds(20))) break;
            loop.advanceOpen(std::chrono::milliseconds(20));
            const gint64 stop = g_get_monotonic_time() + 20 * 1000;
            while (gtk_events_pending() && g_get_monotonic_time() < stop) gtk_main_iteration_do(false);
        }
        return done();
    }

    SchoolRubricsTab* tab = nullptr;
    std::optional<std::optional<CaseReviewTemplate>> closed;
    std::vector<std::string> publishBodies;
};

TEST_F(RubricEditorJourneyTest, AtExactlyAThousandPixelsThePanesStandSideBySide) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1000, 800));
    RubricEditorPage* page = open(schoolRubric("crown_prep"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->sideBySide());
    Gtk::Widget* editorPane = onScreen("rubric-editor-pane");
    Gtk::Widget* previewPane = onScreen("rubric-preview-pane");
    ASSERT_TRUE(editorPane && previewPane);
    EXPECT_TRUE(editorPane->get_mapped());
    EXPECT_TRUE(previewPane->get_mapped());
    // The editor takes three parts of the width to the preview's two.
    const double share = static_cast<double>(editorPane->get_allocated_width()) /
                         (editorPane->get_allocated_width() + previewPane->get_allocated_width());
    EXPECT_NEAR(share, 0.6, 0.05);
    shoot("rubric_editor_1000");
}

TEST_F(RubricEditorJourneyTest, PublishingCountsEveryIssueAndOpensTheFirstQuestionOnlyForAQuestionsIssue) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    RubricEditorPage* page = open(schoolRubric("crown_prep"));
    ASSERT_NE(page, nullptr);
    const std::size_t before = page->draft().fields.size();
    page->addQuestion(CbdeFieldType::text);
    page->addQuestion(CbdeFieldType::text);
    const int first = page->draft().fields[before].localId;
    page->toggle(page->draft().fields.back().localId);
    ASSERT_FALSE(page->expandedLocalId());
    auto* name = dynamic_cast<Gtk::Entry*>(onScreen("rubric-name"));
    ASSERT_NE(name, nullptr);
    type(*name, "");
    const std::size_t dialogs = requestsTo("POST /case_review_templates/");

    // Changed, so "Publish" may be pressed: the checks run then.
    ASSERT_NE(onScreen("rubric-publish"), nullptr);
    EXPECT_TRUE(onScreen("rubric-publish")->get_sensitive());
    page->publish().ignore();
    viewtest::settle(loop, 2);
    EXPECT_EQ(snack(), "Fix 3 issue(s) to publish.");
    EXPECT_TRUE(onScreen("rubric-publish")->get_sensitive());
    EXPECT_FALSE(page->expandedLocalId());
    EXPECT_TRUE(labelShown(page, "Name the rubric."));
    // Each question's card is outlined and its messages wait in its editor.
    auto* card = onScreen("rubric_field_" + std::to_string(first));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->get_style_context()->has_class("rubric-field-card-error"));
    shoot("rubric_editor_issues_1440");

    type(*name, "Crown grading");
    EXPECT_FALSE(labelShown(page, "Name the rubric."));
    page->publish().ignore();
    EXPECT_TRUE(runAdvancing([&] { return snack() == "Fix 2 issue(s) to publish."; })) << snack();
    EXPECT_EQ(page->expandedLocalId(), first);
    EXPECT_TRUE(labelShown(page, "Q" + std::to_string(before + 1) + ": Enter the question text."));
    EXPECT_EQ(requestsTo("POST /case_review_templates/"), dialogs);
    EXPECT_FALSE(has(window.get(), "Publish version 2?"));
}

TEST_F(RubricEditorJourneyTest, ThePublishBodySendsOnlyWhatChangedAndNullForNoEpa) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    const CaseReviewTemplate rubric = schoolRubric("crown_prep");
    ASSERT_FALSE(rubric.id.empty());
    RubricEditorPage* page = open(rubric);
    ASSERT_NE(page, nullptr);
    // Blanks around the same name, and the rubric's EPA cleared.
    auto* name = dynamic_cast<Gtk::Entry*>(onScreen("rubric-name"));
    type(*name, "  " + rubric.name + " ");
    auto* epa = dynamic_cast<Gtk::ComboBox*>(onScreen("rubric-epa-picker"));
    ASSERT_NE(epa, nullptr);
    epa->set_active_id(RubricEpaDropdown::kNone);
    viewtest::settle(loop, 2);
    EXPECT_FALSE(page->draft().epaDomain);
    EXPECT_TRUE(page->dirty());

    page->publish().ignore();
    ASSERT_TRUE(runAdvancing([&] { return has(window.get(), "Publish version 2?") || treeHas("Publish version 2?"); }));
    EXPECT_TRUE(has(window.get(),
                    "New assessments will use version 2. Assessments already graded keep version 1, so their scores and "
                    "answers do not change.") ||
                treeHas("New assessments will use version 2."));
    pressLabelled("Publish");
    ASSERT_TRUE(runAdvancing([&] { return closed.has_value(); }));
    ASSERT_TRUE(closed->has_value());
    EXPECT_EQ((*closed)->version, 2);
    const Json body = Json::parse(lastBody(), nullptr, false);
    ASSERT_TRUE(body.is_object()) << lastBody();
    EXPECT_FALSE(body.contains("name"));
    EXPECT_FALSE(body.contains("procedure_category_id"));
    ASSERT_TRUE(body.contains("epa_domain"));
    EXPECT_TRUE(body["epa_domain"].is_null());
    EXPECT_EQ(body["schema_json"]["fields"].size(), rubric.schemaJson.fields.size());
}

TEST_F(RubricEditorJourneyTest, BothRefusalsKeepThePageAndTheDraft) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    const CaseReviewTemplate rubric = schoolRubric("crown_prep");
    RubricEditorPage* page = open(rubric);
    ASSERT_NE(page, nullptr);
    // Someone else publishes version 2 while this page edits version 1.
    std::optional<bool> elsewhere;
    platform::read(*container, cbdeApiProvider)
        ->publishTemplateVersion(rubric.id, rubric.schemaJson, rubric.epaDomain)
        .then([&](CaseReviewTemplate) { elsewhere = true; })
        .catchError([&](std::exception_ptr) { elsewhere = false; })
        .ignore();
    ASSERT_TRUE(runAdvancing([&] { return elsewhere.has_value(); }));
    ASSERT_TRUE(*elsewhere);
    auto* name = dynamic_cast<Gtk::Entry*>(onScreen("rubric-name"));
    type(*name, "Crown grading, revised");
    ASSERT_NO_FATAL_FAILURE(publishAndConfirm(2));
    ASSERT_TRUE(runAdvancing([&] { return !page->publishing() && !snack().empty(); }));
    EXPECT_EQ(snack(), "Someone published a newer version. Go back and reopen the rubric to edit the latest version.");
    EXPECT_EQ(editor(), page);
    EXPECT_EQ(page->draft().name, "Crown grading, revised");
    EXPECT_FALSE(closed.has_value());
    EXPECT_TRUE(page->dirty());

    // A school copy of the endodontics default moved onto crown preparation,
    // which the school already has a faculty rubric for.
    std::optional<CaseReviewTemplate> copy;
    platform::read(*container, cbdeApiProvider)
        ->cloneTemplate(devserver::demoId("rubric", "faculty-endo-default"), "Endo copy", org(), "endo_molar")
        .then([&](CaseReviewTemplate t) { copy = t; })
        .ignore();
    ASSERT_TRUE(runAdvancing([&] { return copy.has_value(); }));
    AppRouter::authenticatedRouterConfig(*container)->pop();
    ASSERT_TRUE(runAdvancing([&] { return has(window.get(), "Discard changes?") || treeHas("Discard changes?"); }));
    pressLabelled("Discard");
    ASSERT_TRUE(runAdvancing([&] { return closed.has_value() && editor() == nullptr; }));
    closed.reset();
    RubricEditorPage::push(*tab, *copy).then([this](std::optional<CaseReviewTemplate> r) { closed = r; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return editor() != nullptr; }));
    page = editor();
    auto* category = dynamic_cast<Gtk::ComboBox*>(onScreen("rubric-category"));
    ASSERT_NE(category, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return category->set_active_id("crown_prep"); }));
    viewtest::settle(loop, 2);
    EXPECT_EQ(page->draft().procedureCategoryId, "crown_prep");
    EXPECT_TRUE(has(page, "CODA: 2-23"));
    ASSERT_NO_FATAL_FAILURE(publishAndConfirm(2));
    ASSERT_TRUE(runAdvancing([&] { return !page->publishing() && snack() == "Your school already has a rubric of this type for that category."; }))
        << snack();
    EXPECT_EQ(editor(), page);
    EXPECT_EQ(page->draft().procedureCategoryId, "crown_prep");
    EXPECT_FALSE(closed.has_value());
}

TEST_F(RubricEditorJourneyTest, DraggingACardMovesTheQuestionAndKeepsItsTypedTextAndFocus) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    RubricEditorPage* page = open(schoolRubric("crown_prep"));
    ASSERT_NE(page, nullptr);
    page->addQuestion(CbdeFieldType::text);
    viewtest::settle(loop, 2);
    const int id = page->draft().fields.back().localId;
    auto* question = input<Gtk::Entry>(id, "label");
    ASSERT_NE(question, nullptr);
    question->grab_focus();
    question->set_text("Isolation kept");
    question->set_position(4);
    viewtest::settle(loop, 2);

    // Held on its card and dropped on the second question's place.
    platform::ReorderableItems& list = page->questionList();
    const std::string key = "rubric_field_" + std::to_string(id);
    const std::string target = list.keys()[1];
    Gtk::Widget* onto = list.itemWidget(target);
    ASSERT_NE(onto, nullptr);
    int x = 0, y = 0;
    onto->translate_coordinates(list, onto->get_allocated_width() / 2, onto->get_allocated_height() / 2, x, y);
    ASSERT_TRUE(list.pickUp(key));
    list.dragTo(x, y);
    list.drop();
    viewtest::settle(loop, 2);
    EXPECT_EQ(page->draft().fields[1].localId, id);
    EXPECT_EQ(list.keys()[1], key);
    EXPECT_EQ(input<Gtk::Entry>(id, "label"), question);
    EXPECT_EQ(question->get_text(), "Isolation kept");
    EXPECT_TRUE(question->has_focus());
    EXPECT_EQ(question->get_position(), 4);
    // Its title follows its new place.
    EXPECT_TRUE(has(page, "2. Isolation kept"));
}

TEST_F(RubricEditorJourneyTest, OptionsCriticalItemsAndScalesFollowTheirRules) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    RubricEditorPage* page = open(schoolRubric("crown_prep"));
    ASSERT_NE(page, nullptr);
    page->addQuestion(CbdeFieldType::select);
    viewtest::settle(loop, 2);
    const int id = page->draft().fields.back().localId;
    auto field = [&] { return page->draft().fields.back(); };
    auto* add = input<Gtk::Entry>(id, "add_option");
    ASSERT_NE(add, nullptr);
    for (const char* option : {" Yes ", "Yes"}) {
        add->set_text(option);
        add->activate();
        viewtest::settle(loop, 2);
    }
    EXPECT_EQ(snack(), "\"Yes\" is already an option.");
    EXPECT_EQ(add->get_text(), "Yes");
    EXPECT_EQ(field().options, (std::vector<std::string>{"Option 1", "Yes"}));
    add->set_text("No");
    add->activate();
    viewtest::settle(loop, 2);
    EXPECT_EQ(add->get_text(), "");
    // Removing by the chip's button, named by what it removes.
    RubricOptionsEditor* options = nullptr;
    for (Gtk::Widget* w = add->get_parent(); w && !options; w = w->get_parent()) options = dynamic_cast<RubricOptionsEditor*>(w);
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->removeButton("Option 1"), nullptr);
    EXPECT_EQ(options->removeButton("Option 1")->get_tooltip_text(), "Remove Option 1");
    press(*options->removeButton("Option 1"));
    EXPECT_EQ(field().options, (std::vector<std::string>{"Yes", "No"}));

    // Critical: No fails, Required is forced on and locked.
    auto* critical = input<Gtk::Switch>(id, "critical");
    ASSERT_NE(critical, nullptr);
    critical->set_active(true);
    viewtest::settle(loop, 2);
    EXPECT_TRUE(field().critical);
    EXPECT_EQ(field().effectiveFailValues(), (std::vector<std::string>{"No"}));
    auto* required = input<Gtk::Switch>(id, "required");
    EXPECT_TRUE(required->get_active());
    EXPECT_FALSE(required->get_sensitive());
    EXPECT_TRUE(has(page, "Critical items are always required."));
    // The critical badge follows the card's title.
    auto* card = onScreen("rubric_field_" + std::to_string(id));
    bool badge = false;
    for (Gtk::Widget* w : viewtest::findAll(card, "cbde-critical-badge")) badge = badge || w->is_visible();
    EXPECT_TRUE(badge);
    // Marking Yes as failing too leaves no passing answer.
    RubricCriticalEditor* criticalEditor = nullptr;
    for (Gtk::Widget* w = critical->get_parent(); w && !criticalEditor; w = w->get_parent())
        criticalEditor = dynamic_cast<RubricCriticalEditor*>(w);
    ASSERT_NE(criticalEditor, nullptr);
    ASSERT_NE(criticalEditor->chips(), nullptr);
    press(*criticalEditor->chips()->chip("Yes"));
    EXPECT_EQ(field().effectiveFailValues(), (std::vector<std::string>{"No", "Yes"}));
    bool noPass = false;
    for (const auto& issue : page->issues()) noPass = noPass || issue.message.find("at least one passing answer") != std::string::npos;
    EXPECT_TRUE(noPass);
    scrollTo(*critical);
    shoot("rubric_editor_critical_1440");

    // A rating scale with one empty label becomes an entrustment scale with the default levels.
    page->addQuestion(CbdeFieldType::likert5);
    viewtest::settle(loop, 2);
    const int scaleId = page->draft().fields.back().localId;
    for (int k = 0; k < 4; ++k) input<Gtk::Entry>(scaleId, "scale_" + std::to_string(k))->set_text("L" + std::to_string(k));
    viewtest::settle(loop, 2);
    EXPECT_EQ(page->draft().fields.back().scaleLabels, (std::vector<std::string>{"L0", "L1", "L2", "L3", ""}));
    input<Gtk::ComboBoxText>(scaleId, "type")->set_active_id("entrustment");
    viewtest::settle(loop, 2);
    EXPECT_TRUE(page->draft().fields.back().isEntrustment());
    EXPECT_EQ(page->draft().fields.back().scaleLabels, rubricEntrustmentLevels());
    EXPECT_EQ(input<Gtk::Entry>(scaleId, "scale_0")->get_text(), rubricEntrustmentLevels()[0]);
    EXPECT_TRUE(has(page, "Entrustment levels (all five required)"));

    // A paragraph's character limit takes digits only; emptied, there is none.
    page->addQuestion(CbdeFieldType::longtext);
    viewtest::settle(loop, 2);
    const int paragraphId = page->draft().fields.back().localId;
    auto* limit = input<Gtk::Entry>(paragraphId, "max");
    ASSERT_NE(limit, nullptr);
    limit->grab_focus();
    for (const char* typed : {"1", "2", "a", "3"}) {
        int at = limit->get_position();
        limit->insert_text(typed, 1, at);
        limit->set_position(at);
        viewtest::settle(loop);
    }
    EXPECT_EQ(limit->get_text(), "123");
    EXPECT_EQ(page->draft().fields.back().maxChars, std::optional<int>(123));
    limit->set_text("");
    viewtest::settle(loop, 2);
    EXPECT_FALSE(page->draft().fields.back().maxChars);

    // The sign-off question keeps its two answers.
    const RubricFieldDraft signoff = page->draft().fields.front();
    ASSERT_TRUE(signoff.isSignoff());
    page->toggle(signoff.localId);
    viewtest::settle(loop, 2);
    RubricOptionsEditor* signoffOptions = nullptr;
    for (Gtk::Widget* w = input<Gtk::Entry>(signoff.localId, "add_option"); w && !signoffOptions; w = w->get_parent())
        signoffOptions = dynamic_cast<RubricOptionsEditor*>(w);
    ASSERT_NE(signoffOptions, nullptr);
    EXPECT_EQ(signoffOptions->removeButton("signed_off"), nullptr);
    EXPECT_EQ(signoffOptions->removeButton("needs_work"), nullptr);
    EXPECT_NE(signoffOptions->removeButton("honors"), nullptr);
    EXPECT_FALSE(input<Gtk::ComboBoxText>(signoff.localId, "type")->get_sensitive());
    EXPECT_TRUE(has(page, "Answer key: competency_signoff"));
}

TEST_F(RubricEditorJourneyTest, AQuestionsEpaOffersGroupsAndMarksALegacyKey) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    CaseReviewTemplate rubric = schoolRubric("crown_prep");
    // A question mapped to an EPA the framework no longer has.
    Json fields = rubric.schemaJson.toJson()["fields"];
    fields[1]["epa_domain"] = "epa_retired_9";
    rubric.schemaJson = CbdeFormSchema::fromJson(Json{{"version", 1}, {"fields", fields}});
    RubricEditorPage* page = open(rubric);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return page->framework().isNested(); }));
    const RubricFieldDraft asked = page->draft().fields[1];
    page->toggle(asked.localId);
    viewtest::settle(loop, 2);
    RubricEpaDropdown* epa = nullptr;
    for (Gtk::Widget* w = input<Gtk::Widget>(asked.localId, "epa"); w && !epa; w = w->get_parent())
        epa = dynamic_cast<RubricEpaDropdown*>(w);
    ASSERT_NE(epa, nullptr);
    EXPECT_EQ(epa->shownText(), "epa_retired_9 (legacy)");
    const auto entries = epa->entries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].second, "None");
    EXPECT_EQ(entries[1].first, "epa_retired_9");
    bool heading = false;
    for (const auto& [id, text] : entries) heading = heading || (id.rfind("#epa-group:", 0) == 0 && text.rfind("EPA ", 0) == 0);
    EXPECT_TRUE(heading);
    // A heading is no choice.
    for (const auto& [id, text] : entries)
        if (id.rfind("#epa-group:", 0) == 0) {
            epa->combo().set_active_id(id);
            break;
        }
    viewtest::settle(loop, 2);
    EXPECT_EQ(page->draft().fields[1].epaDomain, std::optional<std::string>("epa_retired_9"));
    bool flagged = false;
    for (const auto& issue : page->issues()) flagged = flagged || issue.message == "Q2: Choose a valid EPA.";
    EXPECT_TRUE(flagged);
}

TEST_F(RubricEditorJourneyTest, HelenPublishesTheCrownRubricAndTheGradingSheetAsksTheNewQuestion) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    tab = openTab("umich-dentistry");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return tab->shown() == "lists"; }));
    const CaseReviewTemplate rubric = schoolRubric("crown_prep");
    std::optional<bool> edited;
    tab->edit(rubric).then([&] { edited = true; }).ignore();
    ASSERT_TRUE(runAdvancing([&] { return editor() != nullptr; }));
    RubricEditorPage* page = editor();
    page->addQuestion(CbdeFieldType::boolean);
    viewtest::settle(loop, 2);
    const int id = page->draft().fields.back().localId;
    type(*input<Gtk::Entry>(id, "label"), "Rubber dam placed");
    ASSERT_NO_FATAL_FAILURE(publishAndConfirm(2));
    ASSERT_TRUE(runAdvancing([&] { return edited.has_value() && editor() == nullptr; }));
    EXPECT_EQ(snack(), "Published version 2.");
    EXPECT_EQ(schoolRubric("crown_prep").version, 2);
    // Back from the administration page to the main page.
    AppRouter::authenticatedRouterConfig(*container)->pop();
    viewtest::settle(loop, 2);

    // Grading Sam's crown now asks the new question.
    FacultyGradingSheet* sheet = openSamsCrown();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->form()->inputOf("rubber_dam_placed"), nullptr);
    EXPECT_NE(sheet->form()->inputOf("asepsis"), nullptr);
}

TEST_F(RubricEditorJourneyTest, BackWhilePublishingWaitsAndThePageClosesWithTheNewVersion) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    RubricEditorPage* page = open(schoolRubric("crown_prep"));
    ASSERT_NE(page, nullptr);
    type(*dynamic_cast<Gtk::Entry*>(onScreen("rubric-name")), "Crown grading, held");
    const std::string route = "/case_review_templates/:templateId/version";
    server->faults().holdNext("POST", route);
    ASSERT_NO_FATAL_FAILURE(publishAndConfirm(2, false));
    ASSERT_TRUE(runWhileHeld([&] { return server->faults().holding("POST", route) && page->publishing(); }));
    // The button spins and cannot be pressed again.
    bool spinning = false;
    std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* w) {
        if (auto* sp = dynamic_cast<Gtk::Spinner*>(w); sp && sp->is_visible() && sp->property_active()) spinning = true;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) find(child);
    };
    find(page);
    EXPECT_TRUE(spinning);

    AppRouter::authenticatedRouterConfig(*container)->pop();
    runWhileHeld([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(editor(), page);
    EXPECT_FALSE(has(window.get(), "Discard changes?"));
    EXPECT_FALSE(closed.has_value());
    server->faults().release("POST", route);
    ASSERT_TRUE(runAdvancing([&] { return closed.has_value(); }));
    ASSERT_TRUE(closed->has_value());
    EXPECT_EQ((*closed)->version, 2);
    EXPECT_EQ((*closed)->name, "Crown grading, held");
    EXPECT_EQ(editor(), nullptr);
}

}  // namespace
