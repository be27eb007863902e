#include "app/views/cbde/views/start_submission_flow.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/cases.h"
#include "app/models/cases/case_model.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/views/case_assessment_sheet.h"
#include "app/views/cbde/views/cbde_form_frame.h"
#include "app/views/cbde/widgets/assignment_picker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/widget_watch.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

constexpr const char* kStartFailed = "Could not start the submission. Please try again.";

void flowClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

Gtk::Label* flowLine(const std::string& text, const char* cssClass, const char* name = "") {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass && *cssClass) l->get_style_context()->add_class(cssClass);
    if (name && *name) l->set_name(name);
    return l;
}

template <class T>
int flowState(const platform::AsyncValue<T>& v) {
    return v.when([](const T& list) { return list.empty() ? 2 : 3; }, [](std::exception_ptr) { return 1; },
                  [] { return 0; });
}

}  // namespace

StartSubmissionForm::StartSubmissionForm(platform::ProviderContainer& container, std::string caseId,
                                         std::string studentUserId, std::function<void()> close, Next next)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      caseId_(std::move(caseId)),
      studentUserId_(std::move(studentUserId)),
      close_(std::move(close)),
      next_(std::move(next)) {
    set_name("start-submission-form");
    set_border_width(4);
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(*flowLine("Pick the course and procedure, then self-assess.", "dim-label"), Gtk::PACK_SHRINK);
    pack_start(courseSlot_, Gtk::PACK_SHRINK);
    pack_start(pickerSlot_, Gtk::PACK_SHRINK);
    pack_start(categorySlot_, Gtk::PACK_SHRINK);
    pack_start(errorSlot_, Gtk::PACK_SHRINK);
    buttons_.set_halign(Gtk::ALIGN_END);
    pack_start(buttons_, Gtk::PACK_SHRINK);
    coursesWatch_ = platform::listen(container_, enrolledCoursesProvider, [this](const auto*, const auto&) { render(); });
    categoriesWatch_ =
        platform::listen(container_, procedureCategoriesProvider, [this](const auto*, const auto&) { render(); });
    // The form is the member's who opened it: it closes when he is gone.
    memberWatch_ = platform::listen(container_, currentUserIdProvider,
                                    [this, opener = platform::read(container_, currentUserIdProvider)](const auto*,
                                                                                                      const auto& now) {
                                        if (now == opener) return;
                                        auto alive = lifetime_.token();
                                        Glib::signal_idle().connect_once([this, alive] {
                                            if (alive && close_) close_();
                                        });
                                    });
    render();
    show_all();
}

StartSubmissionForm::~StartSubmissionForm() {
    coursesWatch_.close();
    categoriesWatch_.close();
    memberWatch_.close();
    lifetime_.end();
}

bool StartSubmissionForm::canContinue() const { return course_.has_value() && category_.has_value() && !busy_; }

void StartSubmissionForm::selectCourse(std::optional<std::string> courseId) {
    if (courseId == course_) return;
    course_ = std::move(courseId);
    assignment_.reset();
    render();
}

void StartSubmissionForm::selectAssignment(std::optional<std::string> assignmentId) {
    assignment_ = std::move(assignmentId);
    render();
}

void StartSubmissionForm::selectCategory(std::optional<std::string> categoryId) {
    category_ = std::move(categoryId);
    render();
}

void StartSubmissionForm::render() {
    flowClear(title_);
    auto* title = Gtk::make_managed<Gtk::Label>("Submit case for review");
    title->set_xalign(0);
    title->get_style_context()->add_class("title");
    title_.pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_name("start-submission-close");
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    a11y::setName(*close, "Close");
    close->set_sensitive(!busy_);
    close->signal_clicked().connect([this] {
        if (!busy_ && close_) close_();
    });
    title_.pack_start(*close, Gtk::PACK_SHRINK);
    title_.show_all();

    renderCourses();
    const bool listed = courseState_ == 3;
    if (listed && course_) {
        if (!picker_ || pickerCourse_ != *course_) {
            flowClear(pickerSlot_);
            auto alive = lifetime_.token();
            picker_ = Gtk::make_managed<AssignmentPicker>(
                container_, *course_, assignment_,
                [this, alive](std::optional<std::string> id) {
                    if (alive) selectAssignment(std::move(id));
                },
                "Leave blank if this isn't for a specific assignment.");
            pickerCourse_ = *course_;
            pickerSlot_.pack_start(*picker_, Gtk::PACK_SHRINK);
            pickerSlot_.show_all();
        } else {
            picker_->setSelected(assignment_);
        }
    } else if (picker_) {
        flowClear(pickerSlot_);
        picker_ = nullptr;
        pickerCourse_.clear();
    }
    if (listed) {
        renderCategories();
    } else {
        flowClear(categorySlot_);
        categoryState_ = -1;
        categoryCombo_ = nullptr;
    }

    flowClear(errorSlot_);
    if (error_) {
        auto* e = flowLine(*error_, "error", "start-submission-error");
        a11y::setLiveRegion(*e);
        errorSlot_.pack_start(*e, Gtk::PACK_SHRINK);
        errorSlot_.show_all();
    }
    renderButtons();
}

void StartSubmissionForm::renderCourses() {
    const auto v = platform::read(container_, enrolledCoursesProvider);
    const int state = flowState(v);
    if (state != courseState_ || (state == 3 && courseCombo_ == nullptr)) {
        courseState_ = state;
        flowClear(courseSlot_);
        courseCombo_ = nullptr;
        if (state == 0) {
            auto* spin = Gtk::make_managed<Gtk::Spinner>();
            spin->set_name("start-submission-courses-loading");
            spin->start();
            a11y::setName(*spin, "Loading your courses");
            courseSlot_.pack_start(*spin, Gtk::PACK_SHRINK);
        } else if (state == 1) {
            courseSlot_.pack_start(*flowLine("Could not load your courses. Please try again.", "error",
                                             "start-submission-courses-error"),
                                   Gtk::PACK_SHRINK);
        } else if (state == 2) {
            courseSlot_.pack_start(*flowLine("You can only submit cases to courses you're enrolled in as a student.",
                                             "dim-label", "start-submission-not-enrolled"),
                                   Gtk::PACK_SHRINK);
        } else {
            auto* label = flowLine("Course", "");
            courseSlot_.pack_start(*label, Gtk::PACK_SHRINK);
            courseCombo_ = Gtk::make_managed<Gtk::ComboBoxText>();
            courseCombo_->set_name("start-submission-course");
            a11y::setName(*courseCombo_, "Course");
            for (const SpaceModel& s : *v.valueOrNull()) courseCombo_->append(s.id, s.name);
            auto alive = lifetime_.token();
            courseCombo_->signal_changed().connect([this, alive] {
                if (!alive || setting_ || !courseCombo_) return;
                const std::string id = courseCombo_->get_active_id();
                // Chosen after the deferred render, so the combo is not torn down under its own signal.
                Glib::signal_idle().connect_once([this, alive, id] {
                    if (alive) selectCourse(id.empty() ? std::nullopt : std::optional(id));
                });
            });
            courseSlot_.pack_start(*courseCombo_, Gtk::PACK_SHRINK);
        }
        courseSlot_.show_all();
    }
    if (courseCombo_) {
        setting_ = true;
        if (course_) courseCombo_->set_active_id(*course_);
        else courseCombo_->set_active(-1);
        setting_ = false;
        courseCombo_->set_sensitive(!busy_);
    }
}

void StartSubmissionForm::renderCategories() {
    const auto v = platform::read(container_, procedureCategoriesProvider);
    const int state = v.when([](const auto&) { return 3; }, [](std::exception_ptr) { return 1; }, [] { return 0; });
    if (state != categoryState_ || (state == 3 && categoryCombo_ == nullptr)) {
        categoryState_ = state;
        flowClear(categorySlot_);
        categoryCombo_ = nullptr;
        if (state == 0) {
            auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
            bar->set_name("start-submission-categories-loading");
            bar->pulse();
            a11y::setName(*bar, "Loading procedure categories");
            categorySlot_.pack_start(*bar, Gtk::PACK_SHRINK);
        } else if (state == 1) {
            categorySlot_.pack_start(
                *flowLine("Could not load procedure categories.", "error", "start-submission-categories-error"),
                Gtk::PACK_SHRINK);
        } else {
            categorySlot_.pack_start(*flowLine("Procedure category", ""), Gtk::PACK_SHRINK);
            categoryCombo_ = Gtk::make_managed<Gtk::ComboBoxText>();
            categoryCombo_->set_name("start-submission-category");
            a11y::setName(*categoryCombo_, "Procedure category");
            for (const ProcedureCategoryModel& c : *v.valueOrNull()) categoryCombo_->append(c.id, c.displayName);
            auto alive = lifetime_.token();
            categoryCombo_->signal_changed().connect([this, alive] {
                if (!alive || setting_ || !categoryCombo_) return;
                const std::string id = categoryCombo_->get_active_id();
                category_ = id.empty() ? std::nullopt : std::optional(id);
                renderButtons();
            });
            categorySlot_.pack_start(*categoryCombo_, Gtk::PACK_SHRINK);
        }
        categorySlot_.show_all();
    }
    if (categoryCombo_) {
        setting_ = true;
        if (category_) categoryCombo_->set_active_id(*category_);
        else categoryCombo_->set_active(-1);
        setting_ = false;
        categoryCombo_->set_sensitive(!busy_);
    }
}

void StartSubmissionForm::renderButtons() {
    flowClear(buttons_);
    auto alive = lifetime_.token();
    std::function<void()> cancel;
    if (!busy_)
        cancel = [this, alive] {
            if (alive && close_) close_();
        };
    buttons_.pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                                     .onPressed = cancel,
                                                                     .variant = MButtonVariant::tertiary,
                                                                     .key = "start-submission-cancel"}),
                        Gtk::PACK_SHRINK);
    std::function<void()> go;
    if (canContinue())
        go = [this, alive] {
            if (alive) continueSubmission().ignore();
        };
    continue_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Continue",
                                                          .onPressed = go,
                                                          .variant = MButtonVariant::primary,
                                                          .loading = busy_,
                                                          .key = "start-submission-continue"});
    buttons_.pack_start(*continue_, Gtk::PACK_SHRINK);
    buttons_.show_all();
}

Future<void> StartSubmissionForm::continueSubmission() {
    const auto courses = platform::read(container_, enrolledCoursesProvider);
    const SpaceModel* course = nullptr;
    if (const auto* list = courses.valueOrNull())
        for (const SpaceModel& s : *list)
            if (course_ && s.id == *course_) course = &s;
    if (course == nullptr || !category_ || busy_) co_return;
    const std::string courseId = course->id;
    const std::optional<std::string> organizationId = course->ownerOrganizationId;
    const std::string categoryId = *category_;
    auto alive = lifetime_.token();
    // Closed meanwhile: out of the window, even while its widgets wait to be
    // destroyed.
    const platform::WidgetWatch shown(*this);
    platform::ProviderContainer& container = container_;
    const std::string caseId = caseId_;
    const std::string studentId = studentUserId_;
    Next next = next_;
    busy_ = true;
    error_.reset();
    render();
    std::shared_ptr<CbdeApi> api = platform::read(container, cbdeApiProvider);
    bool failed = false;
    try {
        auto tagging = api->addProcedureTag(caseId, categoryId);
        co_await std::move(tagging);
        std::optional<CaseSubmissionModel> submission;
        std::exception_ptr createFailure;
        try {
            // The assignment is the one selected when the request goes out.
            const std::optional<std::string> assignmentId = alive ? assignment_ : std::nullopt;
            auto creating = api->createSubmission(caseId, courseId, assignmentId);
            submission = co_await std::move(creating);
        } catch (...) {
            createFailure = std::current_exception();
        }
        if (!submission) {
            auto listing = api->listSubmissions(caseId);
            CaseSubmissionList existing = co_await std::move(listing);
            for (const CaseSubmissionModel& s : existing)
                if (!submission && s.courseSpaceId && *s.courseSpaceId == courseId) submission = s;
            if (!submission) std::rethrow_exception(createFailure);
        }
        if (!shown.mounted()) co_return;
        container.invalidate(caseSubmissionsProvider(caseId).def());
        container.invalidate(competencyProgressProvider(studentId).def());
        if (close_) close_();
        if (next) {
            auto assessing = next(organizationId, categoryId, *submission);
            co_await std::move(assessing);
        }
    } catch (...) {
        failed = true;
    }
    if (failed && alive) {
        busy_ = false;
        error_ = kStartFailed;
        render();
    }
}

Future<void> StartSubmissionFlow::show(Gtk::Widget& context, platform::ProviderContainer& container, std::string caseId,
                                       std::string studentUserId) {
    int w = 0, h = 0;
    cbdeWindowSize(context, w, h);
    const CbdeFormFrame frame = startSubmissionFlowFrame(w, h);
    platform::ProviderContainer* c = &container;
    platform::WidgetWatch opener(context);
    platform::DialogBuilder<bool> build = [c, caseId, studentUserId, frame,
                                           opener](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        const std::string id = caseId;
        auto next = [c, opener, id](std::optional<std::string> org, std::string category,
                                    CaseSubmissionModel submission) -> Future<void> {
            // The sheet opens over the page the form was opened from.
            Gtk::Widget* page = opener.get();
            if (page == nullptr || !opener.mounted()) return Future<void>::ready({});
            return CaseAssessmentSheet::show(*page, *c, id, std::move(org), std::move(category), std::move(submission));
        };
        auto* form = Gtk::make_managed<StartSubmissionForm>(
            *c, caseId, studentUserId,
            [weak] {
                if (auto h = weak.lock()) h->dismiss();
            },
            next);
        if (frame.sheet) {
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_size_request(-1, frame.height);
            scroller->add(*form);
            return scroller;
        }
        form->set_size_request(frame.width, -1);
        return form;
    };
    auto opened = platform::showDialogOrSheet<bool>(context, build, {}, frame.sheet);
    co_await std::move(opened);
}

namespace {

struct PickedCase {
    std::string id;
};

}  // namespace

Future<void> pickCaseAndSubmit(Gtk::Widget& context, platform::ProviderContainer& container, std::string studentUserId) {
    platform::ProviderContainer* c = &container;
    platform::WidgetWatch opener(context);
    platform::DialogBuilder<PickedCase> build = [c, opener](std::shared_ptr<platform::DialogHandle<PickedCase>> handle)
        -> Gtk::Widget* {
        std::weak_ptr<platform::DialogHandle<PickedCase>> weak = handle;
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        box->set_name("case-picker-sheet");
        auto* title = flowLine("Choose a case", "title");
        box->pack_start(*title, Gtk::PACK_SHRINK);
        box->pack_start(*flowLine("Pick the case you want to submit for faculty review.", "dim-label"), Gtk::PACK_SHRINK);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        box->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
        auto fill = [body, weak, opener](const CaseList& cases) {
            flowClear(*body);
            cases.when(
                [&](const PostableList& list) {
                    if (list.empty()) {
                        body->pack_start(*flowLine("You don't have any cases yet. Create one first, then submit it for "
                                                   "review.",
                                                   "dim-label"),
                                         Gtk::PACK_SHRINK);
                        auto* create = Gtk::make_managed<MButton>(MButton::Params{
                            .label = "Create a case",
                            .onPressed =
                                [weak, opener] {
                                    Gtk::Widget* page = opener.get();
                                    if (auto h = weak.lock()) h->dismiss();
                                    if (page)
                                        if (auto* r = platform::routerOf(*page)) CreateCasePageRoute{}.push(*r).ignore();
                                },
                            .variant = MButtonVariant::primary,
                            .icon = std::string("add"),
                            .key = "case-picker-create"});
                        create->set_halign(Gtk::ALIGN_START);
                        body->pack_start(*create, Gtk::PACK_SHRINK);
                        return 0;
                    }
                    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
                    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
                    scroller->set_propagate_natural_height(true);
                    scroller->set_max_content_height(420);
                    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
                    for (const PostablePtr& p : list) {
                        const auto* theCase = dynamic_cast<const CaseModel*>(p.get());
                        if (theCase == nullptr) continue;
                        std::string name = theCase->fields().title;
                        if (name.find_first_not_of(" \t\r\n") == std::string::npos) name = "Untitled case";
                        auto* row = Gtk::make_managed<Gtk::Button>();
                        row->set_name("case-picker-row");
                        row->set_relief(Gtk::RELIEF_NONE);
                        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
                        auto* icon = Gtk::make_managed<Gtk::Image>();
                        icon->set_from_icon_name("folder-symbolic", Gtk::ICON_SIZE_BUTTON);
                        content->pack_start(*icon, Gtk::PACK_SHRINK);
                        auto* label = Gtk::make_managed<Gtk::Label>(name);
                        label->set_xalign(0);
                        label->set_ellipsize(Pango::ELLIPSIZE_END);
                        content->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
                        row->add(*content);
                        a11y::setName(*row, name + ", tap to submit");
                        const std::string id = theCase->id();
                        row->signal_clicked().connect([weak, id] {
                            if (auto h = weak.lock()) h->close(PickedCase{id});
                        });
                        rows->pack_start(*row, Gtk::PACK_SHRINK);
                    }
                    scroller->add(*rows);
                    body->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
                    return 0;
                },
                [&](std::exception_ptr) {
                    body->pack_start(*flowLine("Could not load your cases.", "error", "case-picker-error"),
                                     Gtk::PACK_SHRINK);
                    return 0;
                },
                [&] {
                    auto* spin = Gtk::make_managed<Gtk::Spinner>();
                    spin->start();
                    a11y::setName(*spin, "Loading your cases");
                    body->pack_start(*spin, Gtk::PACK_SHRINK);
                    return 0;
                });
            body->show_all();
        };
        fill(platform::read(*c, personalCasesProvider));
        platform::ProviderBinding::keep(
            *box, platform::listen(*c, personalCasesProvider, [fill](const auto*, const CaseList& next) { fill(next); }));
        return box;
    };
    auto picking = platform::showBottomSheet<PickedCase>(context, build);
    std::optional<PickedCase> picked = co_await std::move(picking);
    if (!picked) co_return;
    Gtk::Widget* page = opener.get();
    if (page == nullptr || !opener.mounted()) co_return;
    auto flow = StartSubmissionFlow::show(*page, container, picked->id, studentUserId);
    co_await std::move(flow);
}

}  // namespace quorvane
