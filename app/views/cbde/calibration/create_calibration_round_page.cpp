#include "app/views/cbde/calibration/create_calibration_round_page.h"

#include <glibmm/main.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

using platform::CivilDate;
using platform::DateTime;
using platform::Future;

const platform::Provider<const platform::Clock*> calibrationCreateClockProvider(
    "calibrationCreateClockProvider", [](platform::Ref) { return &platform::Clock::system(); });

namespace {

constexpr int kNameLimit = 200;

Gtk::Box* headingWithNote(Gtk::Label* heading, const std::optional<std::string>& note) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->pack_start(*heading, Gtk::PACK_SHRINK);
    if (note) {
        auto* line = calibrationSmallText(*note);
        line->get_style_context()->add_class("dim-label");
        box->pack_start(*line, Gtk::PACK_SHRINK);
    }
    return box;
}

// A check box row: the box leads, then the title and any subtitle lines.
Gtk::Box* checkRow(Gtk::CheckButton* box, const std::string& title, std::vector<Gtk::Widget*> lines) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_border_width(6);
    box->set_valign(Gtk::ALIGN_START);
    row->pack_start(*box, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    t->set_line_wrap(true);
    text->pack_start(*t, Gtk::PACK_SHRINK);
    for (Gtk::Widget* line : lines) text->pack_start(*line, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

Gtk::Box* switchRow(Gtk::Switch* toggle, const std::string& title, const std::string& subtitle) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_border_width(6);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    t->set_line_wrap(true);
    text->pack_start(*t, Gtk::PACK_SHRINK);
    auto* sub = calibrationSmallText(subtitle);
    sub->get_style_context()->add_class("dim-label");
    text->pack_start(*sub, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    toggle->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*toggle, title);
    a11y::setDescription(*toggle, subtitle);
    row->pack_start(*toggle, Gtk::PACK_SHRINK);
    return row;
}

std::string casesHeadingText(std::size_t chosen) {
    return "Cases (" + std::to_string(chosen) + " of " + std::to_string(CalibrationCreateForm::kMinCases) + "-" +
           std::to_string(CalibrationCreateForm::kMaxCases) + ")";
}

}  // namespace

std::string calibrationRubricText(const CalibrationRubricOption& rubric) {
    return rubric.name + " (v" + std::to_string(rubric.version) + (rubric.isDefault ? ", Quorvane default" : "") +
           ")";
}

platform::DatePickerOptions calibrationDuePickerOptions(CivilDate today, const std::optional<DateTime>& current) {
    platform::DatePickerOptions options;
    options.firstDate = today;
    options.lastDate = today.addDays(365);
    options.initialDate = current ? CivilDate::fromDateTime(*current) : today.addDays(14);
    options.helpText = "Due date";
    return options;
}

DateTime calibrationDueAt(CivilDate day) { return DateTime::local(day.year(), day.month(), day.day(), 23, 59); }

bool CalibrationChosenIds::contains(const std::string& id) const {
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void CalibrationChosenIds::add(const std::string& id) {
    if (!contains(id)) ids_.push_back(id);
}

void CalibrationChosenIds::remove(const std::string& id) { std::erase(ids_, id); }

std::optional<std::string> CalibrationCreateForm::problem() const {
    if (platform::asciiTrim(name).empty()) return "Name the round.";
    if (!rubricId) return "Choose a rubric.";
    if (cases.size() < kMinCases || cases.size() > kMaxCases) return "Choose 3 to 10 cases.";
    if (graders.size() < 2) return "Invite at least two graders.";
    return std::nullopt;
}

CreateCalibrationRoundPage::CreateCalibrationRoundPage(platform::ProviderContainer& container,
                                                       std::string schoolSpaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), schoolId_(std::move(schoolSpaceId)) {
    set_name("calibration-create-page");
    bar_ = PageBar::withBack("New calibration round", *this);
    pack_start(*bar_, Gtk::PACK_SHRINK);
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);

    // The bottom bar stays whatever the candidates do.
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    bottom->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    submit_ = Gtk::make_managed<Gtk::Button>();
    submit_->set_name("calibration-create-submit");
    submit_->set_size_request(-1, 48);
    submit_->get_style_context()->add_class("suggested-action");
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    face->set_halign(Gtk::ALIGN_CENTER);
    submitLabel_ = Gtk::make_managed<Gtk::Label>("Create round and notify graders");
    face->pack_start(*submitLabel_, Gtk::PACK_SHRINK);
    auto* spinner = calibrationSpinner();
    spinner->set_size_request(20, 20);
    spinner->set_no_show_all(true);
    submitSpinner_ = spinner;
    face->pack_start(*spinner, Gtk::PACK_SHRINK);
    submit_->add(*face);
    a11y::setName(*submit_, "Create round and notify graders");
    auto alive = lifetime_.token();
    submit_->signal_clicked().connect([this, alive] {
        if (alive) create().ignore();
    });
    auto* padded = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    padded->set_border_width(12);
    padded->pack_start(*submit_, Gtk::PACK_SHRINK);
    bottom->pack_start(*Gtk::make_managed<MPageWidth>(960, padded), Gtk::PACK_SHRINK);
    pack_end(*bottom, Gtk::PACK_SHRINK);

    platform::ProviderBinding::watch(*this, container_, calibrationCandidatesProvider(schoolId_),
                                     [this, alive](const auto&) {
                                         Glib::signal_idle().connect_once([this, alive] {
                                             if (alive) render();
                                         });
                                     });
    show_all();
    render();
}

CreateCalibrationRoundPage::~CreateCalibrationRoundPage() { lifetime_.end(); }

std::string CreateCalibrationRoundPage::title() const { return bar_->title().get_text(); }

std::string CreateCalibrationRoundPage::messageText() const {
    auto* m = dynamic_cast<CalibrationMessage*>(message_);
    return m ? m->message() : "";
}

Gtk::CheckButton* CreateCalibrationRoundPage::caseBox(const std::string& submissionId) const {
    auto it = caseBoxes_.find(submissionId);
    return it == caseBoxes_.end() ? nullptr : it->second;
}

Gtk::CheckButton* CreateCalibrationRoundPage::graderBox(const std::string& facultyId) const {
    auto it = graderBoxes_.find(facultyId);
    return it == graderBoxes_.end() ? nullptr : it->second;
}

void CreateCalibrationRoundPage::render() {
    const auto state = platform::read(container_, calibrationCandidatesProvider(schoolId_));
    const CalibrationCandidates* candidates = state.valueOrNull();
    // A reload keeps the shown form; the choices are kept either way.
    if (candidates && state.isLoading() && state_ == "form") return;
    if (shown_) {
        platform::discardChild(frame_, *shown_);
        shown_ = nullptr;
    }
    message_ = nullptr;
    name_ = nullptr;
    rubric_ = nullptr;
    caseBoxes_.clear();
    graderBoxes_.clear();
    casesHeading_ = gradersHeading_ = dueText_ = nullptr;
    dueButton_ = nullptr;
    hideResults_ = showCaseText_ = nullptr;
    auto alive = lifetime_.token();
    if (state.hasError() && !state.isLoading()) {
        state_ = "error";
        message_ = Gtk::make_managed<CalibrationMessage>("error_outline", calibrationErrorText(state.error()),
                                                         [this, alive] {
                                                             if (alive)
                                                                 platform::invalidate(
                                                                     container_, calibrationCandidatesProvider(schoolId_));
                                                         });
        shown_ = message_;
    } else if (candidates) {
        state_ = "form";
        auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scrolled->add(*calibrationTopAligned(Gtk::make_managed<MPageWidth>(960, buildForm(*candidates))));
        shown_ = scrolled;
    } else {
        state_ = "loading";
        shown_ = calibrationSpinner();
    }
    frame_.pack_start(*shown_, Gtk::PACK_EXPAND_WIDGET);
    shown_->show_all();
}

Gtk::Widget* CreateCalibrationRoundPage::buildForm(const CalibrationCandidates& candidates) {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    body->set_name("calibration-create-form");
    body->set_border_width(16);
    body->set_valign(Gtk::ALIGN_START);
    auto alive = lifetime_.token();

    name_ = Gtk::make_managed<MTextField>(MTextField::Params{
        .label = "Round name",
        .initialValue = form_.name,
        .hint = "e.g. Fall endo calibration",
        .maxLength = kNameLimit,
        .onChanged = [this, alive](const std::string& text) {
            if (alive) form_.name = text;
        }});
    name_->entry().set_name("calibration-name");
    body->pack_start(*name_, Gtk::PACK_SHRINK);

    body->pack_start(*headingWithNote(calibrationHeading("Rubric"), "The round keeps this exact version."),
                     Gtk::PACK_SHRINK);
    if (candidates.rubrics.empty()) {
        body->pack_start(*Gtk::make_managed<MEmptyState>(
                             MEmptyState::Params{.title = "No faculty rubrics available.", .compact = true}),
                         Gtk::PACK_SHRINK);
    } else {
        rubric_ = Gtk::make_managed<Gtk::ComboBoxText>();
        rubric_->set_name("calibration-rubric");
        rubric_->set_hexpand(true);
        for (const CalibrationRubricOption& r : candidates.rubrics) rubric_->append(r.id, calibrationRubricText(r));
        for (Gtk::CellRenderer* cell : rubric_->get_cells())
            if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
                text->property_ellipsize() = Pango::ELLIPSIZE_END;
                text->property_width_chars() = 20;
            }
        if (form_.rubricId) rubric_->set_active_id(*form_.rubricId);
        a11y::setName(*rubric_, "Rubric");
        rubric_->signal_changed().connect([this, alive] {
            if (!alive || !rubric_) return;
            const Glib::ustring id = rubric_->get_active_id();
            if (!id.empty()) form_.rubricId = id.raw();
        });
        body->pack_start(*rubric_, Gtk::PACK_SHRINK);
    }

    casesHeading_ = calibrationHeading(casesHeadingText(form_.cases.size()));
    body->pack_start(*headingWithNote(casesHeading_, "Graders see these as Case A, Case B, ... without the student."),
                     Gtk::PACK_SHRINK);
    if (candidates.cases.empty())
        body->pack_start(*Gtk::make_managed<MEmptyState>(
                             MEmptyState::Params{.title = "No submitted cases in this school yet.", .compact = true}),
                         Gtk::PACK_SHRINK);
    for (const CalibrationCandidateCase& c : candidates.cases) {
        auto* box = Gtk::make_managed<Gtk::CheckButton>();
        box->set_name("calibration-case-" + c.submissionId);
        box->get_style_context()->add_class("calibration-check");
        box->set_active(form_.cases.contains(c.submissionId));
        a11y::setName(*box, c.title);
        const std::string id = c.submissionId;
        box->signal_toggled().connect([this, alive, box, id] {
            if (!alive) return;
            if (!box->get_active()) {
                form_.cases.remove(id);
            } else if (form_.cases.size() >= CalibrationCreateForm::kMaxCases && !form_.cases.contains(id)) {
                // At the cap a tick is ignored: the box goes back to clear.
                box->set_active(false);
                return;
            } else {
                form_.cases.add(id);
            }
            refreshLabels();
        });
        std::string source;
        if (c.courseName) source = *c.courseName;
        if (c.submittedAt) source += (source.empty() ? "" : " · ") + calibrationShortDate(c.submittedAt);
        auto* sourceLine = calibrationSmallText(source);
        sourceLine->set_name("calibration-case-source");
        auto* categories = Gtk::make_managed<CalibrationCategoryText>(container_, c.procedureCategoryIds);
        if (!source.empty()) a11y::setDescription(*box, source);
        body->pack_start(*checkRow(box, c.title, {sourceLine, categories}), Gtk::PACK_SHRINK);
        caseBoxes_[c.submissionId] = box;
    }

    gradersHeading_ = calibrationHeading("Graders (" + std::to_string(form_.graders.size()) + ")");
    body->pack_start(*headingWithNote(gradersHeading_, "Course and school admins of this school."), Gtk::PACK_SHRINK);
    for (const CalibrationFacultyMember& f : candidates.faculty) {
        auto* box = Gtk::make_managed<Gtk::CheckButton>();
        box->set_name("calibration-faculty-" + f.id);
        box->get_style_context()->add_class("calibration-check");
        box->set_active(form_.graders.contains(f.id));
        a11y::setName(*box, f.name);
        const std::string id = f.id;
        box->signal_toggled().connect([this, alive, box, id] {
            if (!alive) return;
            if (box->get_active())
                form_.graders.add(id);
            else
                form_.graders.remove(id);
            refreshLabels();
        });
        body->pack_start(*checkRow(box, f.name, {}), Gtk::PACK_SHRINK);
        graderBoxes_[f.id] = box;
    }

    body->pack_start(*headingWithNote(calibrationHeading("Options"), std::nullopt), Gtk::PACK_SHRINK);
    auto* due = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    due->set_border_width(6);
    auto* icon = Gtk::make_managed<MIcon>("event", 22);
    a11y::exclude(*icon);
    due->pack_start(*icon, Gtk::PACK_SHRINK);
    dueText_ = Gtk::make_managed<Gtk::Label>();
    dueText_->set_xalign(0);
    dueText_->set_name("calibration-due-text");
    due->pack_start(*dueText_, Gtk::PACK_EXPAND_WIDGET);
    dueButton_ = Gtk::make_managed<Gtk::Button>();
    dueButton_->set_name("calibration-due-set");
    dueButton_->set_relief(Gtk::RELIEF_NONE);
    dueButton_->signal_clicked().connect([this, alive] {
        if (alive) pickDue().ignore();
    });
    due->pack_start(*dueButton_, Gtk::PACK_SHRINK);
    body->pack_start(*due, Gtk::PACK_SHRINK);

    hideResults_ = Gtk::make_managed<Gtk::Switch>();
    hideResults_->set_name("calibration-hide-results");
    hideResults_->set_active(form_.hideResults);
    hideResults_->property_active().signal_changed().connect([this, alive] {
        if (alive && hideResults_) form_.hideResults = hideResults_->get_active();
    });
    body->pack_start(*switchRow(hideResults_, "Hide results until I close the round",
                                "Off: each grader sees the anonymized group results right after submitting their own "
                                "grades."),
                     Gtk::PACK_SHRINK);
    showCaseText_ = Gtk::make_managed<Gtk::Switch>();
    showCaseText_->set_name("calibration-show-case-text");
    showCaseText_->set_active(form_.showCaseText);
    showCaseText_->property_active().signal_changed().connect([this, alive] {
        if (alive && showCaseText_) form_.showCaseText = showCaseText_->get_active();
    });
    body->pack_start(*switchRow(showCaseText_, "Show case title and description to graders",
                                "Off by default. The student is never shown either way."),
                     Gtk::PACK_SHRINK);
    refreshLabels();
    return body;
}

void CreateCalibrationRoundPage::refreshLabels() {
    if (casesHeading_) casesHeading_->set_text(casesHeadingText(form_.cases.size()));
    if (gradersHeading_) gradersHeading_->set_text("Graders (" + std::to_string(form_.graders.size()) + ")");
    if (dueText_) dueText_->set_text(form_.dueAt ? "Due " + calibrationShortDate(form_.dueAt) : "No due date");
    if (dueButton_) {
        const std::string label = form_.dueAt ? "Change" : "Set";
        dueButton_->set_label(label);
        a11y::setName(*dueButton_, form_.dueAt ? "Change due date" : "Set due date");
    }
}

void CreateCalibrationRoundPage::setBusy(bool on) {
    busy_ = on;
    submit_->set_sensitive(!on);
    submitLabel_->set_visible(!on);
    submitSpinner_->set_visible(on);
}

Future<void> CreateCalibrationRoundPage::pickDue() {
    auto alive = lifetime_.token();
    const CivilDate today = CivilDate::fromDateTime(platform::read(container_, calibrationCreateClockProvider)->now());
    auto picking = platform::showDatePicker(*this, calibrationDuePickerOptions(today, form_.dueAt));
    const std::optional<CivilDate> day = co_await std::move(picking);
    if (!alive || !day) co_return;
    form_.dueAt = calibrationDueAt(*day);
    refreshLabels();
}

Future<void> CreateCalibrationRoundPage::create() {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    WidgetSnackBarContext messenger(*this);
    if (auto problem = form_.problem()) {
        SnackBarMessenger::showWarning(messenger, *problem);
        co_return;
    }
    NewCalibrationRound round;
    round.schoolId = schoolId_;
    round.name = platform::asciiTrim(form_.name);
    round.templateId = *form_.rubricId;
    round.submissionIds = form_.cases.ids();
    round.participantIds = form_.graders.ids();
    round.dueAt = form_.dueAt;
    round.revealPolicy = form_.hideResults ? "after_close" : "after_submit";
    round.showCaseText = form_.showCaseText;
    platform::ProviderContainer& container = container_;
    const std::string school = schoolId_;
    std::shared_ptr<CalibrationApi> api = platform::read(container_, calibrationApiProvider);
    setBusy(true);
    std::exception_ptr failure;
    std::string created;
    try {
        auto pending = api->createRound(std::move(round));
        created = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        platform::invalidate(container, schoolCalibrationRoundsProvider(school));
        platform::invalidate(container, myCalibrationRoundsProvider);
        if (alive) {
            SnackBarMessenger::showSuccess(messenger, "Round created. Graders have been notified.");
            setBusy(false);
            if (platform::Router* router = platform::routerOf(*this)) router->pushReplacement(CalibrationPaths::round(created)).ignore();
        }
        co_return;
    }
    if (alive) {
        SnackBarMessenger::showError(messenger, calibrationErrorText(failure));
        setBusy(false);
    }
}

}  // namespace quorvane
