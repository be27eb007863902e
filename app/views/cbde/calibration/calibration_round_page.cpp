#include "app/views/cbde/calibration/calibration_round_page.h"

#include <glibmm/main.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

using platform::Future;

namespace {

// A row of a list: leading widget, title, subtitle and, for a tile, a chevron.
Gtk::Box* rowOf(Gtk::Widget* leading, const std::string& title, Gtk::Widget* subtitle, bool chevron) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_border_width(8);
    if (leading) row->pack_start(*leading, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    t->set_line_wrap(true);
    text->pack_start(*t, Gtk::PACK_SHRINK);
    if (subtitle) text->pack_start(*subtitle, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    if (chevron) {
        auto* c = Gtk::make_managed<MIcon>("chevron_right", 20);
        a11y::exclude(*c);
        row->pack_start(*c, Gtk::PACK_SHRINK);
    }
    return row;
}

}  // namespace

std::string calibrationRoundSummaryLine(const CalibrationRoundSummary& r) {
    std::string line = r.templateName + " v" + std::to_string(r.templateVersion);
    if (r.dueAt) line += " · due " + calibrationShortDate(r.dueAt);
    line += r.revealPolicy == "after_close" ? " · results after close" : " · results after you submit";
    return line;
}

std::string calibrationSubmitLabel(const CalibrationRoundDetail& d) {
    if (d.allGraded()) return "Submit my grades";
    return "Grade all " + std::to_string(d.cases.size()) + " cases to submit";
}

std::string calibrationCloseBody(int participants, int submitted) {
    const int open = participants - submitted;
    std::string body;
    if (open >= 1)
        body = std::to_string(open) + " grader" + (open == 1 ? " hasn't" : "s haven't") +
               " submitted; their grades will not be counted. ";
    return body + "Grading stops, results open to every participant, and you can record anchors.";
}

CalibrationGradeStatusIcon::CalibrationGradeStatusIcon(const CalibrationMyGrade* grade)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    std::string icon = "radio_button_unchecked";
    label_ = "Not graded";
    const char* tone = "dim-label";
    if (grade && grade->locked) {
        icon = "lock";
        label_ = "Locked";
        tone = "calibration-primary";
    } else if (grade) {
        icon = "check_circle_outline";
        label_ = "Saved";
        tone = "calibration-primary";
    }
    auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
    glyph->get_style_context()->add_class(tone);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    set_name("calibration-grade-status");
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, label_);
    set_tooltip_text(label_);
}

CalibrationRoundBody::CalibrationRoundBody(platform::ProviderContainer& container, std::string roundId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), roundId_(std::move(roundId)) {
    set_name("calibration-round-body");
    set_valign(Gtk::ALIGN_START);
    set_border_width(16);
}

CalibrationRoundBody::~CalibrationRoundBody() { lifetime_.end(); }

void CalibrationRoundBody::update(const CalibrationRoundDetail& detail) {
    detail_ = detail;
    render();
}

std::optional<std::string> CalibrationRoundBody::warningText() const {
    if (!warning_) return std::nullopt;
    return warning_->get_text();
}

void CalibrationRoundBody::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    submit_ = close_ = exportCsv_ = exportPdf_ = adminReport_ = groupResults_ = nullptr;
    progress_ = nullptr;
    warning_ = nullptr;
    tiles_.clear();
    if (!detail_) return;
    const CalibrationRoundDetail& d = *detail_;
    auto* summary = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* line = calibrationSmallText(calibrationRoundSummaryLine(d.round));
    line->set_name("calibration-round-summary");
    summary->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
    auto* chip = Gtk::make_managed<CalibrationStatusChip>(d.round.isClosed());
    chip->set_valign(Gtk::ALIGN_CENTER);
    summary->pack_start(*chip, Gtk::PACK_SHRINK);
    pack_start(*summary, Gtk::PACK_SHRINK);
    auto* progress = calibrationSmallText(std::to_string(d.submittedCount) + " of " + std::to_string(d.participantCount) +
                               " graders submitted");
    progress->set_name("calibration-round-progress");
    pack_start(*progress, Gtk::PACK_SHRINK);
    if (d.isParticipant) pack_start(*graderSection(), Gtk::PACK_SHRINK);
    if (d.isAdmin()) pack_start(*adminSection(), Gtk::PACK_SHRINK);
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_size_request(-1, 24);
    pack_start(*gap, Gtk::PACK_SHRINK);
    applyBusy();
    show_all();
}

Gtk::Widget* CalibrationRoundBody::graderSection() {
    const CalibrationRoundDetail& d = *detail_;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("calibration-grader-section");
    box->pack_start(*calibrationHeading("Your grading"), Gtk::PACK_SHRINK);
    box->pack_start(*calibrationSmallText(d.mySubmittedAt ? "Submitted " + calibrationShortDate(d.mySubmittedAt) +
                                                     ". Your grades are locked."
                                               : "Grade each case on its own. You will not see anyone else's "
                                                 "grades until you submit yours."),
                    Gtk::PACK_SHRINK);
    if (!d.mySubmittedAt && !d.cases.empty()) {
        progress_ = Gtk::make_managed<Gtk::ProgressBar>();
        progress_->set_name("calibration-grading-progress");
        progress_->set_fraction(static_cast<double>(d.gradedCount()) / static_cast<double>(d.cases.size()));
        a11y::setName(*progress_, std::to_string(d.gradedCount()) + " of " + std::to_string(d.cases.size()) +
                                      " cases graded");
        box->pack_start(*progress_, Gtk::PACK_SHRINK);
    }
    auto alive = lifetime_.token();
    for (const CalibrationCase& c : d.cases) {
        auto* subtitle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        if (c.title && !c.title->empty()) {
            auto* t = calibrationSmallText(*c.title);
            subtitle->pack_start(*t, Gtk::PACK_SHRINK);
        }
        subtitle->pack_start(*Gtk::make_managed<CalibrationCategoryText>(container_, c.procedureCategoryIds),
                             Gtk::PACK_SHRINK);
        const CalibrationMyGrade* grade = d.gradeFor(c.slotId);
        auto* icon = Gtk::make_managed<CalibrationGradeStatusIcon>(grade);
        auto* tile = Gtk::make_managed<Gtk::Button>();
        tile->set_name("calibration-case-tile-" + c.slotId);
        tile->set_relief(Gtk::RELIEF_NONE);
        tile->get_style_context()->add_class("calibration-tile");
        tile->add(*rowOf(icon, c.label, subtitle, true));
        a11y::setName(*tile, c.label + ", " + icon->label());
        const std::string path = CalibrationPaths::gradeCase(roundId_, c.slotId);
        tile->signal_clicked().connect([this, alive, path] {
            if (alive) openPath(path, true);
        });
        box->pack_start(*tile, Gtk::PACK_SHRINK);
        tiles_.push_back(tile);
    }
    if (d.canGrade) {
        submit_ = Gtk::make_managed<Gtk::Button>(calibrationSubmitLabel(d));
        submit_->set_name("calibration-submit");
        submit_->set_size_request(-1, 48);
        submit_->get_style_context()->add_class("suggested-action");
        submit_->signal_clicked().connect([this, alive] {
            if (alive) submit().ignore();
        });
        box->pack_start(*submit_, Gtk::PACK_SHRINK);
    }
    if (d.reportAllowed && !d.isAdmin()) {
        groupResults_ = calibrationActionButton("calibration-open-report", "insights", "See group results", false);
        const std::string path = CalibrationPaths::report(roundId_);
        groupResults_->signal_clicked().connect([this, alive, path] {
            if (alive) openPath(path, false);
        });
        groupResults_->set_halign(Gtk::ALIGN_START);
        box->pack_start(*groupResults_, Gtk::PACK_SHRINK);
    } else if (!d.isAdmin() && d.mySubmittedAt && d.reportReason == std::string("after_close")) {
        box->pack_start(*calibrationSmallText("Group results open when the round is closed."), Gtk::PACK_SHRINK);
    }
    return box;
}

Gtk::Widget* CalibrationRoundBody::adminSection() {
    const CalibrationRoundDetail& d = *detail_;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("calibration-admin-section");
    box->pack_start(*calibrationHeading("Graders"), Gtk::PACK_SHRINK);
    for (const CalibrationParticipant& p : d.participants) {
        auto* icon = Gtk::make_managed<MIcon>(p.submittedAt ? "check_circle_outline" : "radio_button_unchecked", 22);
        a11y::exclude(*icon);
        const std::string sub = p.submittedAt ? "Submitted " + calibrationShortDate(p.submittedAt)
                                              : std::to_string(p.graded) + " of " + std::to_string(d.cases.size()) +
                                                    " cases saved";
        auto* row = rowOf(icon, p.name, calibrationSmallText(sub), false);
        row->set_name("calibration-grader-row");
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    box->pack_start(*calibrationHeading("Cases"), Gtk::PACK_SHRINK);
    for (const CalibrationCase& c : d.cases) {
        std::string title = c.label;
        if (c.title && !platform::asciiTrim(*c.title).empty()) title += ": " + *c.title;
        std::string source;
        if (c.courseName) source = *c.courseName;
        if (c.submittedAt) source += (source.empty() ? "" : " · ") + calibrationShortDate(c.submittedAt);
        auto* row = rowOf(nullptr, title, source.empty() ? nullptr : calibrationSmallText(source), false);
        row->set_name("calibration-admin-case-" + c.slotId);
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    auto* wrap = Gtk::make_managed<Gtk::FlowBox>();
    wrap->set_selection_mode(Gtk::SELECTION_NONE);
    wrap->set_homogeneous(false);
    wrap->set_max_children_per_line(4);
    wrap->set_column_spacing(8);
    wrap->set_row_spacing(8);
    auto alive = lifetime_.token();
    const bool closed = d.round.isClosed();
    adminReport_ = calibrationActionButton("calibration-admin-report", "insights", closed ? "Report and anchors" : "Live report",
                                true);
    const std::string report = CalibrationPaths::report(roundId_);
    adminReport_->signal_clicked().connect([this, alive, report] {
        if (alive) openPath(report, false);
    });
    std::vector<Gtk::Button*> buttons{adminReport_};
    if (!closed) {
        close_ = calibrationActionButton("calibration-close", "lock", "Close round", false);
        close_->signal_clicked().connect([this, alive] {
            if (alive) close().ignore();
        });
        buttons.push_back(close_);
    }
    exportCsv_ = calibrationActionButton("calibration-export-csv", "table_chart", "Export CSV", false);
    exportCsv_->signal_clicked().connect([this, alive] {
        if (alive) exportAs("csv").ignore();
    });
    exportPdf_ = calibrationActionButton("calibration-export-pdf", "picture_as_pdf", "Export PDF", false);
    exportPdf_->signal_clicked().connect([this, alive] {
        if (alive) exportAs("pdf").ignore();
    });
    buttons.push_back(exportCsv_);
    buttons.push_back(exportPdf_);
    for (Gtk::Button* b : buttons) {
        wrap->add(*b);
        // The flow box's children take no focus of their own: Tab goes to the buttons.
        if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(b->get_parent())) child->set_can_focus(false);
    }
    box->pack_start(*wrap, Gtk::PACK_SHRINK);
    box->pack_start(*calibrationSmallText("Exports contain no student information and are logged."), Gtk::PACK_SHRINK);
    if (d.isParticipant && !d.mySubmittedAt && !closed) {
        warning_ = calibrationSmallText(
            "You are also grading this round: submit your own grades before opening the live report, or your "
            "grading is no longer blind.");
        warning_->set_name("calibration-blind-warning");
        warning_->get_style_context()->add_class("calibration-error-text");
        box->pack_start(*warning_, Gtk::PACK_SHRINK);
    }
    return box;
}

void CalibrationRoundBody::applyBusy() {
    if (submit_) submit_->set_sensitive(detail_ && detail_->allGraded() && !busy_);
    for (Gtk::Button* b : {close_, exportCsv_, exportPdf_})
        if (b) b->set_sensitive(!busy_);
}

void CalibrationRoundBody::setBusy(bool on) {
    busy_ = on;
    applyBusy();
}

void CalibrationRoundBody::openPath(const std::string& path, bool reloadAfter) {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    auto closed = router->push(path);
    if (!reloadAfter) {
        closed.ignore();
        return;
    }
    platform::ProviderContainer* container = &container_;
    const std::string round = roundId_;
    auto alive = lifetime_.token();
    closed.onResult([container, round, alive](const std::any*, std::exception_ptr) {
        if (alive) platform::invalidate(*container, calibrationRoundProvider(round));
    });
}

Future<void> CalibrationRoundBody::submit() {
    auto alive = lifetime_.token();
    auto asked = platform::showConfirmationDialog(
        *this, {.title = "Submit your grades?",
                .message = "You won't be able to change them afterwards. Your grades are only compared anonymously "
                           "with the other graders.",
                .confirmLabel = "Submit"});
    const bool yes = co_await std::move(asked);
    if (!yes || !alive) co_return;
    std::shared_ptr<CalibrationApi> api = platform::read(container_, calibrationApiProvider);
    const std::string round = roundId_;
    auto done = run([api, round] { return api->submit(round); }, "Grades submitted.");
    co_await std::move(done);
}

Future<void> CalibrationRoundBody::close() {
    if (!detail_) co_return;
    auto alive = lifetime_.token();
    auto asked = platform::showConfirmationDialog(
        *this, {.title = "Close this round?",
                .message = calibrationCloseBody(detail_->participantCount, detail_->submittedCount),
                .confirmLabel = "Close round"});
    const bool yes = co_await std::move(asked);
    if (!yes || !alive) co_return;
    std::shared_ptr<CalibrationApi> api = platform::read(container_, calibrationApiProvider);
    const std::string round = roundId_;
    auto done = run([api, round] { return api->close(round); }, "Round closed.");
    co_await std::move(done);
}

Future<void> CalibrationRoundBody::run(std::function<Future<void>()> action, std::string successText) {
    auto alive = lifetime_.token();
    platform::ProviderContainer& container = container_;
    const std::string round = roundId_;
    const std::optional<std::string> school = detail_ ? detail_->round.schoolSpaceId : std::nullopt;
    // The messenger is the one above the page now, before the wait.
    WidgetSnackBarContext messenger(*this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        auto pending = action();
        co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (alive) SnackBarMessenger::showSuccess(messenger, successText);
        platform::invalidate(container, calibrationRoundProvider(round));
        platform::invalidate(container, calibrationReportProvider(round));
        platform::invalidate(container, myCalibrationRoundsProvider);
        if (school) platform::invalidate(container, schoolCalibrationRoundsProvider(*school));
    } else if (alive) {
        SnackBarMessenger::showError(messenger, calibrationErrorText(failure));
    }
    if (alive) setBusy(false);
}

Future<void> CalibrationRoundBody::exportAs(std::string format) {
    auto alive = lifetime_.token();
    WidgetSnackBarContext messenger(*this);
    std::shared_ptr<CalibrationApi> api = platform::read(container_, calibrationApiProvider);
    std::shared_ptr<ExportFileSaver> saver = platform::read(container_, exportFileSaverProvider);
    setBusy(true);
    std::exception_ptr failure;
    try {
        auto pending = api->exportRound(roundId_, format);
        CalibrationExport file = co_await std::move(pending);
        if (alive) {
            std::optional<platform::ShareOrigin> origin;
            int x = 0, y = 0;
            Gtk::Widget* top = get_toplevel();
            if (get_allocated_width() > 0 && top && translate_coordinates(*top, 0, 0, x, y))
                origin = platform::ShareOrigin{x, y, get_allocated_width(), get_allocated_height()};
            auto delivered = saver->deliver(*this, std::move(file.bytes),
                                            file.fileName, origin, format == "pdf" ? "application/pdf" : "text/csv",
                                            std::string("Faculty calibration evidence"));
            co_await std::move(delivered);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive) SnackBarMessenger::showError(messenger, calibrationErrorText(failure));
    if (alive) setBusy(false);
}

CalibrationRoundPage::CalibrationRoundPage(platform::ProviderContainer& container, std::string roundId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), roundId_(std::move(roundId)) {
    set_name("calibration-round-page");
    bar_ = PageBar::withBack("Calibration round", *this);
    pack_start(*bar_, Gtk::PACK_SHRINK);
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    body_ = Gtk::make_managed<CalibrationRoundBody>(container_, roundId_);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->add(*Gtk::make_managed<MPageWidth>(960, body_));
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (alive) platform::invalidate(container_, calibrationRoundProvider(roundId_));
        return platform::makeReadyFuture();
    });
    pull_->set_no_show_all(true);
    frame_.pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    platform::ProviderBinding::watch(*this, container_, calibrationRoundProvider(roundId_), [this, alive](const auto&) {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) render();
        });
    });
    show_all();
    render();
}

CalibrationRoundPage::~CalibrationRoundPage() { lifetime_.end(); }

std::string CalibrationRoundPage::title() const { return bar_->title().get_text(); }

std::string CalibrationRoundPage::messageText() const {
    auto* m = dynamic_cast<CalibrationMessage*>(message_);
    return m ? m->message() : "";
}

void CalibrationRoundPage::render() {
    const auto state = platform::read(container_, calibrationRoundProvider(roundId_));
    if (shown_) {
        platform::discardChild(frame_, *shown_);
        shown_ = nullptr;
        message_ = nullptr;
    }
    const CalibrationRoundDetail* detail = state.valueOrNull();
    auto alive = lifetime_.token();
    // A reload keeps the round on screen; a failed one shows the failure.
    if (state.hasError() && !state.isLoading()) {
        state_ = "error";
        bar_->title().set_text("Calibration round");
        message_ = Gtk::make_managed<CalibrationMessage>("error_outline", calibrationErrorText(state.error()),
                                                         [this, alive] {
                                                             if (alive)
                                                                 platform::invalidate(container_,
                                                                                      calibrationRoundProvider(roundId_));
                                                         });
        shown_ = message_;
    } else if (detail) {
        state_ = "round";
        bar_->title().set_text(detail->round.name);
        body_->update(*detail);
        pull_->show();
        pull_->show_all_children();
        return;
    } else {
        state_ = "loading";
        bar_->title().set_text("Calibration round");
        shown_ = calibrationSpinner();
    }
    pull_->hide();
    frame_.pack_start(*shown_, Gtk::PACK_EXPAND_WIDGET);
    shown_->show_all();
}

}  // namespace quorvane
