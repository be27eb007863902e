#include "app/views/cbde/dean/student_competency_record_page.h"

#include <glibmm/markup.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <any>

#include "app/config/router/records/cbde.h"
#include "app/config/router/records/spaces.h"
#include "app/views/cbde/dean/coda_export_sheet.h"
#include "app/views/cbde/dean/epa_domain_tag_sheet.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::DateTime;
using platform::Future;

namespace {

constexpr const char* kRecordDot = " \u00b7 ";
constexpr int kRecordColumnWidth = 760;

std::string recordJoined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

std::string recordDate(const DateTime& at) { return platform::formatDateSkeleton(at.toLocal(), "yMMMd"); }

const DeanCell* recordCellOf(const DeanStudentRow& row, const DeanTarget& target) {
    auto it = row.cells.find(target.id);
    return it == row.cells.end() ? nullptr : &it->second;
}

Gtk::Label* recordLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

const char* recordStatusClass(const DeanCell* cell) {
    if (cell == nullptr) return "dean-small";
    switch (cell->status) {
        case DeanCellStatus::met: return "dean-success";
        case DeanCellStatus::behind: return "dean-warning";
        case DeanCellStatus::onTrack:
        case DeanCellStatus::inProgress: return "dean-muted";
        case DeanCellStatus::none: break;
    }
    return "dean-small";
}

}  // namespace

std::string recordShownName(const StudentCompetencyRecord& record, const std::string& fallback) {
    if (record.categoryRow) return record.categoryRow->displayName;
    if (record.epaRow) return record.epaRow->displayName;
    return fallback;
}

std::string recordFactsLine(const DeanStudentRow& row) {
    std::vector<std::string> parts;
    if (row.graduationYear) parts.push_back("Class of " + std::to_string(*row.graduationYear));
    parts.push_back(row.lastActivityAt ? "Last activity " + recordDate(*row.lastActivityAt)
                                       : std::string("No submission activity yet"));
    return recordJoined(parts, kRecordDot);
}

std::string recordCountTrailing(const DeanCell* cell) {
    std::string out = std::to_string(cell ? cell->signedOffCount : 0);
    if (cell && cell->minimumRequired) out += " / " + std::to_string(*cell->minimumRequired);
    return out;
}

std::string recordCountSubtitle(const DeanTarget& target, const DeanCell* cell) {
    std::vector<std::string> parts;
    if (auto g = target.groupShort()) parts.push_back(*g);
    if (target.code) parts.push_back(*target.code);
    if (cell == nullptr) return recordJoined(parts, kRecordDot);
    const int exams = cell->examSignedOffCount.value_or(0);
    if (exams > 0 || cell->examMinimumRequired) {
        std::string e = std::to_string(exams);
        if (cell->examMinimumRequired) e += " of " + std::to_string(*cell->examMinimumRequired);
        parts.push_back(e + " competency exams");
    }
    if (cell->needsWorkCount > 0) parts.push_back(std::to_string(cell->needsWorkCount) + " needs work");
    switch (cell->status) {
        case DeanCellStatus::met: parts.push_back("Met"); break;
        case DeanCellStatus::onTrack: parts.push_back("On track"); break;
        case DeanCellStatus::behind:
            parts.push_back("Behind pace (" + std::to_string(cell->expectedNow.value_or(0)) + " expected by now)");
            break;
        case DeanCellStatus::inProgress: parts.push_back("In progress"); break;
        case DeanCellStatus::none: break;
    }
    return recordJoined(parts, kRecordDot);
}

std::string recordLedgerTitle(const RecordEntry& entry, const std::vector<DeanTarget>& categories) {
    if (entry.categoryIds.empty()) return "Untagged case";
    std::vector<std::string> names;
    for (const std::string& id : entry.categoryIds) {
        auto it = std::find_if(categories.begin(), categories.end(), [&](const DeanTarget& t) { return t.id == id; });
        if (it == categories.end()) {
            names.push_back(id);
            continue;
        }
        names.push_back(it->code ? it->name + " (" + *it->code + ")" : it->name);
    }
    return recordJoined(names, ", ");
}

std::string recordStatusText(const std::string& status) {
    if (status == "signed_off") return "Signed off";
    if (status == "needs_work") return "Needs work";
    if (status == "faculty_reviewing") return "In review";
    if (status == "self_submitted") return "Submitted";
    std::string out = status;
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::string recordContextLine(const RecordEntry& entry, const std::vector<DeanMilestone>& periods) {
    std::vector<std::string> parts{entry.courseName.value_or("Cross-course clinic log")};
    if (entry.assignmentName) parts.push_back(*entry.assignmentName);
    if (entry.isExam()) parts.push_back("Competency exam");
    const DateTime when = entry.effectiveDate();
    for (const DeanMilestone& p : periods)
        if (p.contains(when)) {
            parts.push_back(p.name);
            break;
        }
    return recordJoined(parts, kRecordDot);
}

std::string recordDateLine(const RecordEntry& entry) {
    if (entry.status == "signed_off") {
        std::string out = "Signed off " + recordDate(entry.signedOffAt.value_or(entry.effectiveDate()));
        if (entry.signedOffByName) out += " by " + *entry.signedOffByName;
        return out;
    }
    return "Submitted " + recordDate(entry.submittedAt);
}

std::string recordDecisionLine(const RecordDecision& decision) {
    return std::string(decision.decision == "needs_work" ? "Needs work" : "Signed off") + kRecordDot +
           recordDate(decision.decidedAt) + kRecordDot + decision.graderName;
}

std::vector<const RecordEntry*> recordSortedLedger(const std::vector<RecordEntry>& ledger) {
    std::vector<const RecordEntry*> out;
    for (const RecordEntry& e : ledger) out.push_back(&e);
    std::stable_sort(out.begin(), out.end(),
                     [](const RecordEntry* a, const RecordEntry* b) { return b->effectiveDate() < a->effectiveDate(); });
    return out;
}

std::vector<std::string> recordAtRiskReasons(const StudentCompetencyRecord& record) {
    std::vector<std::string> out;
    for (const auto* row : {record.categoryRow ? &*record.categoryRow : nullptr, record.epaRow ? &*record.epaRow : nullptr})
        if (row)
            for (const std::string& r : row->atRiskReasons)
                if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    return out;
}

StudentCompetencyRecordPage::StudentCompetencyRecordPage(platform::ProviderContainer& container, std::string schoolId,
                                                         std::string studentId, std::string studentName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      schoolId_(std::move(schoolId)),
      studentId_(std::move(studentId)),
      studentName_(std::move(studentName)),
      shownName_(studentName_) {
    set_name("student-record-page");
    set_hexpand(true);
    set_vexpand(true);
    key_ = StudentRecordKey{schoolId_, studentId_, false};
    auto alive = lifetime_.token();

    pageBar_ = PageBar::withBack(shownName_, *this);
    bar_.pack_start(*pageBar_, Gtk::PACK_EXPAND_WIDGET);
    auto action = [&](const char* icon, const char* name, std::function<void()> onClick) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        b->set_relief(Gtk::RELIEF_NONE);
        b->set_tooltip_text(name);
        a11y::setName(*b, name);
        b->signal_clicked().connect([alive, onClick] {
            if (alive) onClick();
        });
        bar_.pack_start(*b, Gtk::PACK_SHRINK);
        return b;
    };
    portfolio_ = action("folder-symbolic", "Case portfolio", [this] { openPortfolio(); });
    portfolio_->set_name("record-portfolio");
    export_ = action("document-save-symbolic", "Export this record", [this] { openExport(); });
    export_->set_name("record-export");
    export_->set_sensitive(false);
    pack_start(bar_, Gtk::PACK_SHRINK);

    // The ledger's heading outlives renders so the switch keeps its focus.
    ledgerHead_.set_name("record-ledger-head");
    auto* ledgerTitle = recordLabel("Sign-off ledger", "dean-heading");
    ledgerHead_.pack_start(*ledgerTitle, Gtk::PACK_EXPAND_WIDGET);
    ledgerHead_.pack_start(*recordLabel("Grader comments"), Gtk::PACK_SHRINK);
    comments_.set_name("record-comments");
    comments_.set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(comments_, "Grader comments");
    comments_.property_active().signal_changed().connect([this, alive] {
        if (alive && !filling_) setIncludeComments(comments_.get_active());
    });
    ledgerHead_.pack_start(comments_, Gtk::PACK_SHRINK);

    column_.set_name("record-body");
    column_.set_border_width(16);
    auto* limit = Gtk::make_managed<MPageWidth>(kRecordColumnWidth);
    limit->add(column_);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scrolled->set_vexpand(true);
    scrolled->add(*limit);
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        // The record on screen stays while it is read again.
        if (alive) container_.invalidate(studentCompetencyRecordProvider(key_).def());
        return platform::makeReadyFuture();
    });
    frame_.pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    listen();
    show_all();
    render();
}

StudentCompetencyRecordPage::~StudentCompetencyRecordPage() {
    record_.close();
    lifetime_.end();
}

void StudentCompetencyRecordPage::open(Gtk::Widget& from, const std::string& schoolId, const std::string& studentId,
                                       const std::string& studentName) {
    platform::Router* router = platform::routerOf(from);
    if (router == nullptr) return;
    NamedExtra extra{{"studentName", std::any(studentName)}};
    router->pushNamed("cbde-student-record", {{"schoolId", schoolId}, {"studentId", studentId}}, {},
                      std::any(std::move(extra)))
        .ignore();
}

void StudentCompetencyRecordPage::listen() {
    record_.close();
    record_ = platform::listen(container_, studentCompetencyRecordProvider(key_),
                               [this](const auto*, const auto&) { render(); });
}

void StudentCompetencyRecordPage::setIncludeComments(bool on) {
    if (key_.includeComments == on) return;
    key_.includeComments = on;
    filling_ = true;
    comments_.set_active(on);
    filling_ = false;
    shown_.reset();
    listen();
    render();
}

void StudentCompetencyRecordPage::render() {
    const auto v = platform::read(container_, studentCompetencyRecordProvider(key_));
    if (const StudentCompetencyRecord* value = v.valueOrNull()) shown_ = *value;
    for (Gtk::Widget* child : frame_.get_children())
        if (child != pull_) platform::discardChild(frame_, *child);
    auto alive = lifetime_.token();
    if (v.hasError() && !v.isLoading()) {
        shown_.reset();
        pull_->hide();
        export_->set_sensitive(false);
        auto* error = Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
            .title = "Couldn't load this student's record.",
            .onRetry = [this, alive] {
                if (alive) container_.invalidate(studentCompetencyRecordProvider(key_).def());
            }});
        error->set_name("record-error");
        error->set_vexpand(true);
        frame_.pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
        error->show_all();
        return;
    }
    if (!shown_) {
        pull_->hide();
        export_->set_sensitive(false);
        auto* spinner = mLoadingSpinner("Loading the record");
        spinner->set_name("record-loading");
        spinner->set_vexpand(true);
        frame_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        spinner->show();
        return;
    }
    pull_->show();
    export_->set_sensitive(true);
    shownName_ = recordShownName(*shown_, studentName_);
    pageBar_->title().set_text(shownName_);
    renderBody(*shown_);
}

void StudentCompetencyRecordPage::renderBody(const StudentCompetencyRecord& record) {
    if (ledgerHead_.get_parent() == &column_) column_.remove(ledgerHead_);
    for (Gtk::Widget* child : column_.get_children()) platform::discardChild(column_, *child);
    if (record.categoryRow) {
        auto* facts = recordLabel(recordFactsLine(*record.categoryRow), "dean-muted");
        facts->set_name("record-facts");
        column_.pack_start(*facts, Gtk::PACK_SHRINK);
    }
    const auto reasons = recordAtRiskReasons(record);
    if (!reasons.empty()) {
        auto* risk = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        risk->set_name("record-at-risk");
        auto* flag = Gtk::make_managed<Gtk::Image>();
        flag->set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON);
        flag->get_style_context()->add_class("dean-warning");
        risk->pack_start(*flag, Gtk::PACK_SHRINK);
        std::vector<std::string> labels;
        for (const auto& r : reasons) labels.push_back(deanReasonLabel(r));
        risk->pack_start(*recordLabel(recordJoined(labels, kRecordDot), "dean-warning"), Gtk::PACK_EXPAND_WIDGET);
        a11y::merge(*risk, "At risk: " + recordJoined(labels, ", "));
        column_.pack_start(*risk, Gtk::PACK_SHRINK);
    }
    if (record.epaRow && !record.epaDomains.empty()) {
        column_.pack_start(*recordLabel("EPA domain entrustment", "dean-heading"), Gtk::PACK_SHRINK);
        column_.pack_start(*buildCounts(record.epaDomains, *record.epaRow), Gtk::PACK_SHRINK);
    }
    if (record.categoryRow) {
        column_.pack_start(*recordLabel("Procedure categories", "dean-heading"), Gtk::PACK_SHRINK);
        column_.pack_start(*buildCounts(record.categories, *record.categoryRow), Gtk::PACK_SHRINK);
    }
    column_.pack_start(ledgerHead_, Gtk::PACK_SHRINK);
    const bool canTag = record.features.competencyFramework;
    const auto ledger = recordSortedLedger(record.ledger);
    if (ledger.empty()) {
        auto* empty = Gtk::make_managed<MEmptyState>(MEmptyState::Params{.title = "No submissions yet.", .compact = true});
        empty->set_name("record-empty-ledger");
        column_.pack_start(*empty, Gtk::PACK_SHRINK);
    }
    for (const RecordEntry* e : ledger) column_.pack_start(*buildEntry(*e, record, canTag), Gtk::PACK_SHRINK);
    column_.show_all();
}

Gtk::Widget* StudentCompetencyRecordPage::buildCounts(const std::vector<DeanTarget>& targets,
                                                      const DeanStudentRow& row) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->set_name("record-counts");
    card->get_style_context()->add_class("dean-card");
    for (const DeanTarget& t : targets) {
        const DeanCell* cell = recordCellOf(row, t);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        line->set_name("record-count-row");
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        text->pack_start(*recordLabel(t.name), Gtk::PACK_SHRINK);
        const std::string subtitle = recordCountSubtitle(t, cell);
        if (!subtitle.empty()) text->pack_start(*recordLabel(subtitle, recordStatusClass(cell)), Gtk::PACK_SHRINK);
        line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        auto* count = Gtk::make_managed<Gtk::Label>();
        count->set_markup("<span font_features='tnum'>" + Glib::Markup::escape_text(recordCountTrailing(cell)) +
                          "</span>");
        count->set_valign(Gtk::ALIGN_CENTER);
        line->pack_start(*count, Gtk::PACK_SHRINK);
        a11y::merge(*line, t.name + ", " + recordCountTrailing(cell) + (subtitle.empty() ? "" : ", " + subtitle));
        card->pack_start(*line, Gtk::PACK_SHRINK);
    }
    return card;
}

Gtk::Widget* StudentCompetencyRecordPage::buildEntry(const RecordEntry& entry, const StudentCompetencyRecord& record,
                                                     bool canTag) {
    auto alive = lifetime_.token();
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    card->set_name("record-ledger-card");
    card->get_style_context()->add_class("dean-card");
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = recordLabel(recordLedgerTitle(entry, record.categories));
    title->set_name("record-entry-title");
    top->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* chip = Gtk::make_managed<Gtk::Label>(recordStatusText(entry.status));
    chip->set_name("record-status-chip");
    chip->set_valign(Gtk::ALIGN_START);
    chip->get_style_context()->add_class("dean-chip");
    if (entry.status == "signed_off") chip->get_style_context()->add_class("success");
    if (entry.status == "needs_work") chip->get_style_context()->add_class("warning");
    top->pack_start(*chip, Gtk::PACK_SHRINK);
    card->pack_start(*top, Gtk::PACK_SHRINK);
    auto* context = recordLabel(recordContextLine(entry, record.milestonePeriods), "dean-small");
    context->set_name("record-entry-context");
    card->pack_start(*context, Gtk::PACK_SHRINK);
    auto* date = recordLabel(recordDateLine(entry), "dean-muted");
    date->set_name("record-entry-date");
    card->pack_start(*date, Gtk::PACK_SHRINK);
    for (const RecordDecision& d : entry.decisions) {
        const bool needsWork = d.decision == "needs_work";
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(needsWork ? "edit-undo-symbolic" : "emblem-ok-symbolic", Gtk::ICON_SIZE_MENU);
        icon->get_style_context()->add_class(needsWork ? "dean-warning" : "dean-success");
        icon->set_valign(Gtk::ALIGN_START);
        line->pack_start(*icon, Gtk::PACK_SHRINK);
        std::string text = recordDecisionLine(d);
        if (key_.includeComments && d.comments) text += "\n\u201c" + *d.comments + "\u201d";
        auto* l = recordLabel(text, "dean-small");
        l->set_name("record-decision");
        line->pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
        card->pack_start(*line, Gtk::PACK_SHRINK);
    }
    if (!record.epaDomains.empty()) {
        auto* chips = Gtk::make_managed<Gtk::FlowBox>();
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        chips->set_can_focus(false);
        chips->set_column_spacing(6);
        chips->set_row_spacing(6);
        chips->set_max_children_per_line(8);
        chips->set_halign(Gtk::ALIGN_START);
        for (const std::string& id : entry.epaDomainIds) {
            auto it = std::find_if(record.epaDomains.begin(), record.epaDomains.end(),
                                   [&](const DeanTarget& t) { return t.id == id; });
            auto* c = Gtk::make_managed<Gtk::Label>(it == record.epaDomains.end() ? "EPA domain" : it->name);
            c->set_name("record-epa-chip");
            c->set_halign(Gtk::ALIGN_START);
            c->get_style_context()->add_class("dean-chip");
            chips->add(*c);
            if (auto* slot = c->get_parent()) slot->set_can_focus(false);
        }
        card->pack_start(*chips, Gtk::PACK_SHRINK);
        if (canTag) {
            auto* edit = Gtk::make_managed<Gtk::Button>();
            edit->set_name("record-edit-epa");
            auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("document-edit-symbolic", Gtk::ICON_SIZE_BUTTON);
            face->pack_start(*icon, Gtk::PACK_SHRINK);
            const std::string label = entry.epaDomainIds.empty() ? "Tag EPA domain" : "Edit EPA";
            face->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
            edit->add(*face);
            edit->set_relief(Gtk::RELIEF_NONE);
            edit->set_halign(Gtk::ALIGN_START);
            a11y::setName(*edit, label + ": " + recordLedgerTitle(entry, record.categories));
            const RecordEntry copy = entry;
            edit->signal_clicked().connect([this, alive, copy] {
                if (alive) editEpa(copy);
            });
            card->pack_start(*edit, Gtk::PACK_SHRINK);
        }
    }
    return card;
}

void StudentCompetencyRecordPage::editEpa(const RecordEntry& entry) {
    auto alive = lifetime_.token();
    auto closed = EpaDomainTagSheet::show(*this, container_, entry.caseId, entry.submissionId);
    [](Future<bool> done, StudentCompetencyRecordPage* page, platform::WidgetLifetime::Token alive) -> Future<void> {
        const bool saved = co_await std::move(done);
        if (saved && alive) page->container_.invalidate(studentCompetencyRecordProvider(page->key_).def());
    }(std::move(closed), this, alive).ignore();
}

void StudentCompetencyRecordPage::openPortfolio() {
    platform::Router* router = platform::routerOf(*this);
    if (router == nullptr) return;
    StudentPortfolioPageRoute route;
    route.spaceId = schoolId_;
    route.studentId = studentId_;
    route.push(*router).ignore();
}

void StudentCompetencyRecordPage::openExport() {
    if (!shown_) return;
    CodaExportSheet::show(*this, container_,
                          CodaExportParams{.schoolId = schoolId_,
                                           .scopeLabel = "Student record: " + shownName_,
                                           .hasEpaDomains = !shown_->epaDomains.empty(),
                                           .hasMilestones = !shown_->milestonePeriods.empty(),
                                           .studentId = studentId_})
        .ignore();
}

}  // namespace quorvane
