#include "app/views/cbde/dean/cohort_dashboard_page.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/tooltip.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <any>
#include <map>

#include "app/config/router/records/admin.h"
#include "app/config/router/records/cbde.h"
#include "app/config/theme/app_colors.h"
#include "app/config/theme/theme_style.h"
#include "app/views/cbde/dean/coda_export_sheet.h"
#include "app/views/cbde/dean/competency_framework_page.h"
#include "app/views/cbde/dean/student_competency_record_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/virtual_list.h"
#include "platform/ui/selection_controls.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::DateTime;
using platform::Future;

const platform::Provider<const platform::Clock*> cohortDashboardClockProvider(
    "cohortDashboardClockProvider", [](platform::Ref) { return &platform::Clock::system(); });

namespace {

constexpr const char* kCohortDot = " \u00b7 ";
constexpr int kCohortNameWidth = 220;
constexpr int kCohortHeadHeight = 64;
constexpr int kCohortRowHeight = 48;
constexpr int kCohortCellWidth = 96;
constexpr int kCohortSumWidth = 72;

std::string cohortLowerTrimmed(const std::string& s) { return platform::asciiLower(platform::asciiTrim(s)); }

std::string cohortJoined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

const DeanCell* cohortCellOf(const DeanStudentRow& row, const DeanTarget& target) {
    auto it = row.cells.find(target.id);
    return it == row.cells.end() ? nullptr : &it->second;
}

Gtk::Label* cohortLabel(const std::string& t, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(t);
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

void cohortRgb(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

std::string cohortHex(Color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.red(), c.green(), c.blue());
    return buf;
}

struct CohortCellColors {
    std::optional<Color> background;
    std::optional<Color> text;
};

CohortCellColors cohortCellColors(const AppColors& colors, const DeanCell* cell) {
    if (cell == nullptr) return {};
    if (cell->status == DeanCellStatus::met) return {colors.successContainer, colors.successText};
    if (cell->status == DeanCellStatus::behind) return {colors.warningContainer, colors.warningText};
    return {};
}

// One student's data cells, drawn in one widget: the cell of each column and
// the sum, each with its own tooltip, shifted by the grid's horizontal
// scroll. A row shows whichever student it is bound to.
class CohortDataRow : public Gtk::DrawingArea {
public:
    explicit CohortDataRow(Glib::RefPtr<Gtk::Adjustment> across) : across_(std::move(across)) {
        set_name("cohort-data-row");
        set_size_request(-1, kCohortRowHeight);
        set_hexpand(true);
        set_has_tooltip(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        across_->signal_value_changed().connect(sigc::mem_fun(*this, &Gtk::Widget::queue_draw));
        signal_query_tooltip().connect([this](int x, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            const std::string t = tooltipAt(x);
            if (t.empty()) return false;
            tooltip->set_text(t);
            return true;
        });
    }

    void bind(const std::vector<DeanTarget>& targets, const DeanStudentRow& row, std::function<void()> onOpen) {
        targets_ = targets;
        onOpen_ = std::move(onOpen);
        cells_.clear();
        for (const DeanTarget& t : targets_) {
            const DeanCell* c = cohortCellOf(row, t);
            cells_.push_back(c ? std::optional<DeanCell>(*c) : std::nullopt);
        }
        sum_ = cohortRowSum(row, targets_);
        // The drawn cells read out as one line: "Aisha Bello: Crowns 2/6, Endodontics 0".
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < targets_.size(); ++i) cells.push_back(targets_[i].name + " " + cellText(i));
        a11y::setName(*this, row.displayName + ": " + cohortJoined(cells, ", "));
        queue_draw();
    }

    std::string cellText(std::size_t i) const {
        if (i >= cells_.size()) return std::to_string(sum_);
        return cells_[i] ? cells_[i]->label() : "0";
    }
    // The tooltip at `x` of the visible area.
    std::string tooltipAt(int x) const {
        const int at = std::max(0, x + static_cast<int>(across_->get_value()));
        const std::size_t i = static_cast<std::size_t>(at / kCohortCellWidth);
        if (i >= targets_.size()) return "";
        return cohortCellTooltip(targets_[i], cells_[i] ? &*cells_[i] : nullptr);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const AppColors colors = AppColorsContext::appColors(*this);
        const Gdk::RGBA fg = get_style_context()->get_color(get_state_flags());
        auto layout = create_pango_layout("");
        Pango::AttrList attrs;
        auto tnum = Pango::Attribute::create_attr_font_features("tnum");
        attrs.insert(tnum);
        layout->set_attributes(attrs);
        const int h = get_allocated_height();
        const double shift = across_->get_value();
        const int visible = get_allocated_width();
        for (std::size_t i = 0; i <= targets_.size(); ++i) {
            const int x = static_cast<int>(i) * kCohortCellWidth - static_cast<int>(shift);
            const int w = i < targets_.size() ? kCohortCellWidth : kCohortSumWidth;
            if (x + w < 0 || x > visible) continue;
            const DeanCell* cell = i < cells_.size() && cells_[i] ? &*cells_[i] : nullptr;
            const CohortCellColors cc = i < targets_.size() ? cohortCellColors(colors, cell) : CohortCellColors{};
            if (cc.background) {
                cohortRgb(cr, *cc.background);
                cr->rectangle(x + 2, 2, w - 4, h - 4);
                cr->fill();
            }
            const std::string t = cellText(i);
            layout->set_text(t);
            int tw = 0, th = 0;
            layout->get_pixel_size(tw, th);
            if (cc.text) {
                cohortRgb(cr, *cc.text);
            } else if (t == "0") {
                cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 0.5);
            } else {
                cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), fg.get_alpha());
            }
            cr->move_to(x + (w - tw) / 2.0, (h - th) / 2.0);
            layout->show_in_cairo_context(cr);
        }
        cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 0.12);
        cr->rectangle(0, h - 1, get_allocated_width(), 1);
        cr->fill();
        return true;
    }
    bool on_button_release_event(GdkEventButton* e) override {
        if (e->button == 1 && onOpen_) onOpen_();
        return true;
    }

private:
    Glib::RefPtr<Gtk::Adjustment> across_;
    std::vector<DeanTarget> targets_;
    std::vector<std::optional<DeanCell>> cells_;
    int sum_ = 0;
    std::function<void()> onOpen_;
};

// One grid row, reused for whichever student the list binds it to: the
// frozen name cell beside the drawn cells.
class CohortGridRow : public Gtk::Box {
public:
    explicit CohortGridRow(Glib::RefPtr<Gtk::Adjustment> across)
        : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), data_(std::move(across)) {
        name_.set_name("cohort-name-cell");
        name_.set_relief(Gtk::RELIEF_NONE);
        name_.set_size_request(kCohortNameWidth, kCohortRowHeight);
        name_.signal_clicked().connect([this] {
            if (onOpen_) onOpen_();
        });
        pack_start(name_, Gtk::PACK_SHRINK);
        pack_start(data_, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }

    void bind(const std::vector<DeanTarget>& targets, const DeanStudentRow& r, const DateTime& now,
              const AppColors& colors, std::function<void()> onOpen) {
        onOpen_ = onOpen;
        if (Gtk::Widget* old = name_.get_child()) platform::discardChild(name_, *old);
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        if (r.atRisk()) {
            auto* edge = Gtk::make_managed<Gtk::DrawingArea>();
            edge->set_size_request(3, -1);
            const Color w = colors.warning;
            edge->signal_draw().connect([edge, w](const Cairo::RefPtr<Cairo::Context>& cr) {
                cohortRgb(cr, w);
                cr->rectangle(0, 0, edge->get_allocated_width(), edge->get_allocated_height());
                cr->fill();
                return true;
            });
            inner->pack_start(*edge, Gtk::PACK_SHRINK);
        }
        auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* n = cohortLabel(r.displayName);
        n->set_max_width_chars(18);
        lines->pack_start(*n, Gtk::PACK_SHRINK);
        // Small enough that "Class of 2027 · Active 15d ago" fits the column.
        auto* sub = cohortLabel(cohortRowSubtitle(r, now), "cohort-row-subtitle");
        lines->pack_start(*sub, Gtk::PACK_SHRINK);
        inner->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
        if (r.atRisk()) {
            auto* flag = Gtk::make_managed<Gtk::Image>();
            flag->set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON);
            flag->set_name("cohort-at-risk-flag");
            std::vector<std::string> labels;
            for (const auto& reason : r.atRiskReasons) labels.push_back(deanReasonLabel(reason));
            flag->set_tooltip_text(cohortJoined(labels, "\n"));
            a11y::setName(*flag, cohortAtRiskAccessibleName(r));
            inner->pack_start(*flag, Gtk::PACK_SHRINK);
        }
        name_.add(*inner);
        inner->show_all();
        a11y::setName(name_, cohortRowAccessibleName(r, cohortRowSum(r, targets)));
        data_.bind(targets, r, std::move(onOpen));
    }

private:
    Gtk::Button name_;
    CohortDataRow data_;
    std::function<void()> onOpen_;
};

}  // namespace

std::vector<const DeanStudentRow*> cohortFilteredRows(const CohortProgress& answer, bool atRiskOnly,
                                                      const std::string& query) {
    const std::string q = cohortLowerTrimmed(query);
    std::vector<const DeanStudentRow*> out;
    for (const DeanStudentRow& row : answer.students) {
        if (atRiskOnly && !row.atRisk()) continue;
        if (!q.empty()) {
            if (platform::asciiLower(row.displayName).find(q) == std::string::npos) continue;
        }
        out.push_back(&row);
    }
    return out;
}

int cohortRowSum(const DeanStudentRow& row, const std::vector<DeanTarget>& columns) {
    int sum = 0;
    for (const DeanTarget& t : columns)
        if (const DeanCell* c = cohortCellOf(row, t)) sum += c->signedOffCount;
    return sum;
}

std::string cohortLastActive(const std::optional<DateTime>& at, const DateTime& now) {
    if (!at) return "No activity yet";
    const auto elapsed = now.difference(*at);
    const auto days = std::chrono::duration_cast<std::chrono::hours>(elapsed).count() / 24;
    if (elapsed.count() < 0 || days < 1) return "Active today";
    if (days < 60) return "Active " + std::to_string(days) + "d ago";
    return "Active " + platform::formatDateSkeleton(at->toLocal(), "yMMMd");
}

std::string cohortScopeLabel(const CohortProgress& answer, const std::optional<std::string>& courseId,
                             std::optional<int> graduationYear) {
    std::vector<std::string> parts;
    if (courseId) {
        std::string name = "Course";
        for (const DeanCourse& c : answer.courses)
            if (c.id == *courseId) {
                name = c.name;
                break;
            }
        parts.push_back(name);
    }
    if (graduationYear) parts.push_back("Class of " + std::to_string(*graduationYear));
    if (parts.empty()) return answer.facultyScoped ? "Students in my courses" : "All students";
    return cohortJoined(parts, kCohortDot);
}

std::string cohortCellTooltip(const DeanTarget& target, const DeanCell* cell) {
    std::vector<std::string> lines{target.fullLabel()};
    if (cell == nullptr) return lines.front();
    std::string signedOff = std::to_string(cell->signedOffCount) + " signed off";
    if (cell->minimumRequired) signedOff += " of " + std::to_string(*cell->minimumRequired) + " required";
    lines.push_back(signedOff);
    const int exams = cell->examSignedOffCount.value_or(0);
    if (exams > 0) lines.push_back(std::to_string(exams) + " competency exam" + (exams == 1 ? "" : "s"));
    if (cell->expectedNow && cell->status != DeanCellStatus::met)
        lines.push_back(std::to_string(*cell->expectedNow) + " expected by now");
    if (cell->needsWorkCount > 0) lines.push_back(std::to_string(cell->needsWorkCount) + " needs work");
    return cohortJoined(lines, "\n");
}

std::string cohortFrameworkNote(const CohortProgress& answer) {
    if (!answer.features.competencyFramework)
        return "Showing signed-off counts. Minimums, EPA domains and Milestone periods are not turned on for this "
               "school yet. Contact Quorvane support to enable them.";
    if (answer.summary.minimumsConfigured > 0)
        return std::string("Signed off / required. Pace is measured over ") +
               (answer.paceSource == std::optional<std::string>("course")
                    ? "the course dates"
                    : "July of third year to May of the graduation year") +
               "; amber cells are behind pace.";
    if (answer.pivot == DeanPivot::epa)
        return "Signed-off submissions per EPA domain. No minimums set, so students are flagged only for inactivity.";
    return "Signed-off cases per procedure category. No minimums set, so students are flagged only for inactivity.";
}

std::optional<std::string> cohortAtRiskDetail(const CohortSummary& summary, int inactiveDays) {
    if (summary.atRisk == 0) return std::nullopt;
    std::vector<std::string> parts;
    if (summary.behindPace > 0) parts.push_back(std::to_string(summary.behindPace) + " behind pace");
    if (summary.inactive > 0)
        parts.push_back(std::to_string(summary.inactive) + " inactive " + std::to_string(inactiveDays) + "+ days");
    if (parts.empty()) return std::nullopt;
    return cohortJoined(parts, kCohortDot);
}

std::optional<std::string> cohortHeadSecondLine(const DeanTarget& target) {
    if (target.group) return target.groupShort();
    if (target.code) {
        std::string code = *target.code;
        const auto at = code.find("CODA ");
        if (at != std::string::npos) code.erase(at, 5);
        return code;
    }
    return std::nullopt;
}

std::optional<std::string> cohortHeadTooltip(const DeanTarget& target) {
    if (!target.code && !target.group) return target.description;
    return target.fullLabel();
}

std::string cohortRowSubtitle(const DeanStudentRow& row, const DateTime& now) {
    std::vector<std::string> parts;
    if (row.graduationYear) parts.push_back("Class of " + std::to_string(*row.graduationYear));
    parts.push_back(cohortLastActive(row.lastActivityAt, now));
    return cohortJoined(parts, kCohortDot);
}

std::string cohortAtRiskAccessibleName(const DeanStudentRow& row) {
    std::vector<std::string> labels;
    for (const auto& r : row.atRiskReasons) labels.push_back(deanReasonLabel(r));
    return "At risk: " + cohortJoined(labels, ", ");
}

std::string cohortRowAccessibleName(const DeanStudentRow& row, int sum) {
    std::string out = row.displayName + ", " + std::to_string(sum) + " signed off";
    if (row.atRisk()) out += ", " + cohortAtRiskAccessibleName(row);
    return out;
}

CohortDashboardPage::CohortDashboardPage(platform::ProviderContainer& container, std::string schoolId,
                                         std::string schoolName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      schoolId_(std::move(schoolId)),
      schoolName_(std::move(schoolName)) {
    set_name("cohort-dashboard-page");
    set_hexpand(true);
    set_vexpand(true);
    key_.schoolId = schoolId_;
    auto alive = lifetime_.token();

    bar_.pack_start(*PageBar::withBack("Competency dashboard", *this), Gtk::PACK_EXPAND_WIDGET);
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
    export_ = action("document-save-symbolic", "Export for CODA", [this] { openExport(); });
    export_->set_name("cohort-export");
    export_->set_sensitive(false);
    framework_ = action("preferences-system-symbolic", "Competency framework", [this] { openFramework(); });
    framework_->set_name("cohort-framework");
    pack_start(bar_, Gtk::PACK_SHRINK);

    // The filters live across renders so focus and typing survive them.
    filters_.set_name("cohort-filters");
    course_.set_name("cohort-course");
    course_.set_size_request(160, -1);
    a11y::nameDropDown(course_, "Course");
    course_.set_tooltip_text("Course");
    course_.signal_changed().connect([this] {
        if (filling_) return;
        const int i = course_.get_active_row_number();
        if (i < 0 || i >= static_cast<int>(courseIds_.size())) return;
        CohortProgressKey k = key_;
        k.courseId = courseIds_[static_cast<std::size_t>(i)];
        changeKey(std::move(k));
    });
    class_.set_name("cohort-class");
    a11y::nameDropDown(class_, "Class");
    class_.set_tooltip_text("Class");
    class_.signal_changed().connect([this] {
        if (filling_) return;
        const int i = class_.get_active_row_number();
        if (i < 0 || i >= static_cast<int>(years_.size())) return;
        CohortProgressKey k = key_;
        k.graduationYear = years_[static_cast<std::size_t>(i)];
        changeKey(std::move(k));
    });
    pivot_ = Gtk::make_managed<platform::SegmentedControl>(platform::SegmentedControl::Params{
        .segments = {{.id = "category", .label = "Procedures"}, {.id = "epa", .label = "EPA domains"}},
        .selected = "category",
        .accessibleName = "Count by",
        .minHeight = 36,
        .onChanged = [this, alive](const std::string& id) {
            if (!alive || filling_) return;
            CohortProgressKey k = key_;
            k.pivot = deanPivotFromWire(id);
            changeKey(std::move(k));
        }});
    pivot_->set_name("cohort-pivot");
    atRiskChip_ = Gtk::make_managed<platform::FilterChips>(platform::FilterChips::Params{
        .options = {{.id = "at-risk", .label = "At risk only"}},
        .accessibleName = "At risk only",
        .onChanged = [this, alive](const std::vector<std::string>& ids) {
            if (!alive) return;
            atRiskOnly_ = !ids.empty();
            renderRows();
        }});
    atRiskChip_->set_name("cohort-at-risk");
    search_.set_name("cohort-search");
    search_.set_placeholder_text("Find a student");
    search_.set_size_request(220, -1);
    search_.set_hexpand(false);
    a11y::setName(search_, "Find a student");
    search_.signal_changed().connect([this] {
        query_ = search_.get_text();
        renderRows();
    });
    filters_.set_selection_mode(Gtk::SELECTION_NONE);
    filters_.set_column_spacing(12);
    filters_.set_row_spacing(12);
    filters_.set_homogeneous(false);
    filters_.set_max_children_per_line(5);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{pivot_, &course_, &class_, atRiskChip_, &search_}) {
        w->set_valign(Gtk::ALIGN_CENTER);
        filters_.add(*w);
        // Tab reaches the controls themselves, not their slots.
        if (auto* slot = w->get_parent()) slot->set_can_focus(false);
    }

    loadingBar_.set_name("cohort-loading-bar");
    loadingBar_.set_size_request(-1, 2);
    loadingBar_.set_no_show_all(true);
    a11y::setName(loadingBar_, "Loading the cohort");

    content_.set_name("cohort-dashboard-body");
    content_.set_border_width(16);
    content_.pack_start(loadingBar_, Gtk::PACK_SHRINK);
    content_.pack_start(header_, Gtk::PACK_SHRINK);
    content_.pack_start(rows_, Gtk::PACK_SHRINK);
    rows_.set_name("cohort-rows");

    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scrolled->set_vexpand(true);
    scrolled->add(content_);
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    frame_.pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);

    // Grid or cards follow the width the content gets.
    content_.signal_size_allocate().connect([this, alive](Gtk::Allocation& a) {
        const bool wide = a.get_width() >= kCohortGridMinWidth;
        width_ = a.get_width();
        if ((wide == showsGrid_ && !rowsPending_) || !shown()) return;
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) renderRows();
        });
    });

    cohort_ = platform::listen(container_, cohortProgressProvider(key_), [this](const auto*, const auto&) { render(); });
    render();
    show_all();
}

CohortDashboardPage::~CohortDashboardPage() {
    cohort_.close();
    lifetime_.end();
}

void CohortDashboardPage::open(Gtk::Widget& from, const std::string& schoolId, const std::string& schoolName) {
    platform::Router* router = platform::routerOf(from);
    if (router == nullptr) return;
    NamedExtra extra{{"schoolName", std::any(schoolName)}};
    router->pushNamed(kCohortDashboardRouteName, {{"schoolId", schoolId}}, {}, std::any(std::move(extra))).ignore();
}

const CohortProgress* CohortDashboardPage::shown() const {
    return last_ ? &*last_ : nullptr;
}

void CohortDashboardPage::changeKey(CohortProgressKey key) {
    if (key == key_) return;
    key_ = std::move(key);
    cohort_.close();
    auto alive = lifetime_.token();
    cohort_ = platform::listen(container_, cohortProgressProvider(key_), [this](const auto*, const auto&) { render(); });
    render();
}

Future<void> CohortDashboardPage::refresh() {
    platform::ProviderContainer& c = container_;
    const CohortProgressKey k = key_;
    c.invalidate(cohortProgressProvider(k).def());
    // The page shows a failure itself.
    auto arriving = platform::settled(platform::readFuture(c, cohortProgressProvider(k)), "cohort reload");
    co_await std::move(arriving);
}

void CohortDashboardPage::render() {
    const auto v = platform::read(container_, cohortProgressProvider(key_));
    if (const CohortProgress* value = v.valueOrNull()) last_ = *value;
    for (Gtk::Widget* child : frame_.get_children())
        if (child != pull_) platform::discardChild(frame_, *child);
    auto alive = lifetime_.token();
    if (v.hasError() && !v.isLoading()) {
        pull_->hide();
        export_->set_sensitive(false);
        auto* error = Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
            .title = "Couldn't load the cohort.",
            .onRetry = [this, alive] {
                if (alive) container_.invalidate(cohortProgressProvider(key_).def());
            }});
        error->set_name("cohort-error");
        error->set_vexpand(true);
        frame_.pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
        error->show_all();
        return;
    }
    if (!last_) {
        pull_->hide();
        export_->set_sensitive(false);
        auto* spinner = mLoadingSpinner("Loading the cohort");
        spinner->set_name("cohort-loading");
        spinner->set_vexpand(true);
        frame_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        spinner->show();
        return;
    }
    pull_->show();
    export_->set_sensitive(true);
    loadingBar_.set_visible(v.isLoading() || !v.valueOrNull());
    if (loadingBar_.get_visible()) loadingBar_.pulse();
    const CohortProgress& answer = *last_;

    for (Gtk::Widget* child : header_.get_children())
        if (child != &filters_) platform::discardChild(header_, *child);
    if (filters_.get_parent() == nullptr) header_.pack_start(filters_, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_name("cohort-school-name");
    title->set_markup("<span size='x-large' weight='bold'>" +
                      Glib::Markup::escape_text(answer.schoolName.empty() ? schoolName_ : answer.schoolName) +
                      "</span>");
    title->set_xalign(0);
    header_.pack_start(*title, Gtk::PACK_SHRINK);
    header_.reorder_child(*title, 0);
    rebuildFilters(answer);
    header_.pack_start(*buildSummary(answer), Gtk::PACK_SHRINK);
    auto* note = cohortLabel(cohortFrameworkNote(answer), "dim-label");
    note->set_name("cohort-framework-note");
    note->set_ellipsize(Pango::ELLIPSIZE_NONE);
    note->set_line_wrap(true);
    header_.pack_start(*note, Gtk::PACK_SHRINK);
    header_.show_all();
    renderRows();
}

void CohortDashboardPage::rebuildFilters(const CohortProgress& answer) {
    filling_ = true;
    auto* epa = pivot_->segment("epa");
    const bool hasEpa = !answer.epaDomains.empty();
    epa->set_sensitive(hasEpa);
    if (hasEpa)
        epa->set_has_tooltip(false);
    else
        epa->set_tooltip_text("No EPA domains configured for this school");
    pivot_->setSelected(deanPivotWire(key_.pivot));

    course_.remove_all();
    courseIds_.clear();
    course_.append(answer.facultyScoped ? "All my courses" : "All students");
    courseIds_.push_back(std::nullopt);
    int active = 0;
    for (const DeanCourse& c : answer.courses) {
        if (c.archived) continue;
        if (key_.courseId == c.id) active = static_cast<int>(courseIds_.size());
        course_.append(c.name);
        courseIds_.push_back(c.id);
    }
    course_.set_active(active);

    class_.remove_all();
    years_.clear();
    classShown_ = !answer.graduationYears.empty();
    if (classShown_) {
        class_.append("All classes");
        years_.push_back(std::nullopt);
        int activeYear = 0;
        for (int y : answer.graduationYears) {
            if (key_.graduationYear == y) activeYear = static_cast<int>(years_.size());
            class_.append("Class of " + std::to_string(y));
            years_.push_back(y);
        }
        class_.set_active(activeYear);
    }
    if (auto* slot = class_.get_parent()) {
        slot->set_no_show_all(!classShown_);
        slot->set_visible(classShown_);
    }
    filling_ = false;
}

Gtk::Widget* CohortDashboardPage::buildSummary(const CohortProgress& answer) {
    auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    strip->set_name("cohort-summary");
    strip->set_homogeneous(true);
    auto stat = [&](const std::string& label, int value, std::optional<Color> colour,
                    const std::optional<std::string>& detail) {
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        card->get_style_context()->add_class("card");
        card->set_border_width(12);
        auto* v = Gtk::make_managed<Gtk::Label>();
        std::string markup = "<span size='x-large' weight='bold'";
        if (colour) markup += " foreground='" + cohortHex(*colour) + "'";
        v->set_markup(markup + ">" + std::to_string(value) + "</span>");
        v->set_xalign(0);
        card->pack_start(*v, Gtk::PACK_SHRINK);
        card->pack_start(*cohortLabel(label, "dim-label"), Gtk::PACK_SHRINK);
        std::string name = label + ": " + std::to_string(value);
        if (detail) {
            auto* d = cohortLabel(*detail, "dim-label");
            d->set_name("cohort-at-risk-detail");
            card->pack_start(*d, Gtk::PACK_SHRINK);
            name += ", " + *detail;
        }
        a11y::merge(*card, name);
        strip->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
    };
    const AppColors colors = AppColorsContext::appColors(*this);
    stat("Students", answer.summary.students, std::nullopt, std::nullopt);
    stat("Sign-offs", answer.summary.signedOff, std::nullopt, std::nullopt);
    stat("At risk", answer.summary.atRisk,
         answer.summary.atRisk >= 1 ? std::optional<Color>(colors.warningText) : std::nullopt,
         cohortAtRiskDetail(answer.summary, answer.inactiveDays));
    return strip;
}

void CohortDashboardPage::renderRows() {
    for (Gtk::Widget* child : rows_.get_children()) platform::discardChild(rows_, *child);
    if (!last_) return;
    const CohortProgress& answer = *last_;
    auto alive = lifetime_.token();
    auto empty = [&](const std::string& title, std::optional<std::string> message, const char* name) {
        auto* e = Gtk::make_managed<EmptyStateView>(EmptyStateView::Params{.title = title, .message = message});
        e->set_name(name);
        rows_.pack_start(*e, Gtk::PACK_SHRINK);
        return e;
    };
    const auto rows = cohortFilteredRows(answer, atRiskOnly_, query_);
    showsGrid_ = false;
    // Grid or cards wait for the width the content gets.
    rowsPending_ = width_ == 0;
    if (rowsPending_) return;
    if (answer.targets.empty()) {
        if (key_.pivot == DeanPivot::epa)
            empty("No EPA domains are set up for this school yet.", "Add them under Competency framework.",
                  "cohort-empty-targets");
        else
            empty("No procedure categories available.", std::nullopt, "cohort-empty-targets");
    } else if (!rows.empty()) {
        showsGrid_ = width_ >= kCohortGridMinWidth;
        if (showsGrid_) {
            rows_.pack_start(*buildGrid(answer, rows), Gtk::PACK_SHRINK);
        } else {
            // Cards too are built only near the viewport.
            auto byId = std::make_shared<std::map<std::string, DeanStudentRow>>();
            std::vector<std::string> keys;
            for (const DeanStudentRow* row : rows) {
                keys.push_back(row->studentId);
                byId->emplace(row->studentId, *row);
            }
            platform::VirtualList::RowBuilder builder;
            builder.typeOf = [](const std::string&) { return 0; };
            builder.create = [](int) -> Gtk::Widget* {
                auto* slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
                slot->set_margin_bottom(8);
                return slot;
            };
            builder.bind = [this, alive, byId](Gtk::Widget& w, const std::string& key) {
                auto it = byId->find(key);
                auto* slot = dynamic_cast<Gtk::Box*>(&w);
                if (!alive || !last_ || it == byId->end() || slot == nullptr) return;
                for (Gtk::Widget* child : slot->get_children()) platform::discardChild(*slot, *child);
                Gtk::Widget* card = buildCard(*last_, it->second);
                slot->pack_start(*card, Gtk::PACK_SHRINK);
                card->show_all();
            };
            builder.estimatedHeight = [](int) { return 120.0; };
            builder.accessibleName = [byId, targets = answer.targets](const std::string& key) {
                auto it = byId->find(key);
                return it == byId->end() ? std::string()
                                         : cohortRowAccessibleName(it->second, cohortRowSum(it->second, targets));
            };
            platform::VirtualList::Options options;
            options.inPageScroll = true;
            options.accessibleName = "Students";
            auto* list = platform::VirtualList::create(std::move(builder), options);
            list->widget().set_name("cohort-cards");
            list->setKeys(std::move(keys));
            rows_.pack_start(list->widget(), Gtk::PACK_SHRINK);
        }
    } else if (!answer.students.empty()) {
        empty("No students match these filters.", std::nullopt, "cohort-empty-filtered");
    } else {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        box->set_name("cohort-empty-students");
        box->pack_start(*Gtk::make_managed<EmptyStateView>(EmptyStateView::Params{
                            .title = "No students in this cohort yet.",
                            .message = std::string("Students appear here once they join the school or one of its "
                                                   "courses.")}),
                        Gtk::PACK_SHRINK);
        if (!answer.facultyScoped) {
            auto* invite = Gtk::make_managed<Gtk::Button>("Invite students");
            invite->set_name("cohort-invite");
            invite->set_halign(Gtk::ALIGN_CENTER);
            invite->signal_clicked().connect([this, alive] {
                if (alive) inviteStudents();
            });
            box->pack_start(*invite, Gtk::PACK_SHRINK);
        }
        rows_.pack_start(*box, Gtk::PACK_SHRINK);
    }
    rows_.show_all();
}

Gtk::Widget* CohortDashboardPage::buildGrid(const CohortProgress& answer,
                                            const std::vector<const DeanStudentRow*>& rows) {
    const DateTime now = platform::read(container_, cohortDashboardClockProvider)->now();
    const AppColors colors = AppColorsContext::appColors(*this);
    auto alive = lifetime_.token();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_name("cohort-grid");
    column->get_style_context()->add_class("card");
    auto hadj = Gtk::Adjustment::create(0, 0, 1, 24, 240, 1);
    auto* grid = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);

    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    names->set_size_request(kCohortNameWidth, -1);
    auto* studentHead = cohortLabel("Student");
    studentHead->set_size_request(kCohortNameWidth, kCohortHeadHeight);
    studentHead->set_margin_start(12);
    names->pack_start(*studentHead, Gtk::PACK_SHRINK);

    auto* data = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* heads = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    heads->set_name("cohort-grid-heads");
    auto head = [&](const std::string& title, const std::optional<std::string>& second,
                    const std::optional<std::string>& tip, int width) {
        auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        cell->set_size_request(width, kCohortHeadHeight);
        cell->set_valign(Gtk::ALIGN_CENTER);
        auto* t = Gtk::make_managed<Gtk::Label>(title);
        t->set_lines(2);
        t->set_line_wrap(true);
        t->set_ellipsize(Pango::ELLIPSIZE_END);
        t->set_justify(Gtk::JUSTIFY_CENTER);
        t->set_max_width_chars(10);
        cell->pack_start(*t, Gtk::PACK_SHRINK);
        if (second) {
            auto* s = cohortLabel(*second, "dim-label");
            s->set_xalign(0.5);
            s->set_max_width_chars(10);
            cell->pack_start(*s, Gtk::PACK_SHRINK);
        }
        if (tip) cell->set_tooltip_text(*tip);
        heads->pack_start(*cell, Gtk::PACK_SHRINK);
    };
    for (const DeanTarget& t : answer.targets) head(t.name, cohortHeadSecondLine(t), cohortHeadTooltip(t), kCohortCellWidth);
    head("Sum", std::nullopt, std::string("Sum across columns. A case tagged in two categories counts in both."),
         kCohortSumWidth);
    data->pack_start(*heads, Gtk::PACK_SHRINK);

    grid->pack_start(*names, Gtk::PACK_SHRINK);
    auto* across = Gtk::make_managed<Gtk::ScrolledWindow>(hadj, Glib::RefPtr<Gtk::Adjustment>());
    across->set_name("cohort-grid-columns");
    across->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    across->set_propagate_natural_height(true);
    across->set_hexpand(true);
    across->add(*data);
    grid->pack_start(*across, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*grid, Gtk::PACK_SHRINK);

    // Rows are built only near the page's viewport, so a thousand students
    // cost what the screen shows.
    auto byId = std::make_shared<std::map<std::string, DeanStudentRow>>();
    std::vector<std::string> keys;
    for (const DeanStudentRow* row : rows) {
        keys.push_back(row->studentId);
        byId->emplace(row->studentId, *row);
    }
    auto targets = std::make_shared<std::vector<DeanTarget>>(answer.targets);
    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string&) { return 0; };
    builder.create = [hadj](int) -> Gtk::Widget* { return Gtk::make_managed<CohortGridRow>(hadj); };
    builder.bind = [this, alive, byId, targets, now, colors](Gtk::Widget& w, const std::string& key) {
        auto it = byId->find(key);
        auto* row = dynamic_cast<CohortGridRow*>(&w);
        if (it == byId->end() || row == nullptr) return;
        const DeanStudentRow r = it->second;
        row->bind(*targets, r, now, colors, [this, alive, r] {
            if (alive) openStudent(r);
        });
    };
    builder.estimatedHeight = [](int) { return static_cast<double>(kCohortRowHeight); };
    builder.accessibleName = [byId, targets](const std::string& key) {
        auto it = byId->find(key);
        return it == byId->end() ? std::string() : cohortRowAccessibleName(it->second, cohortRowSum(it->second, *targets));
    };
    platform::VirtualList::Options options;
    options.inPageScroll = true;
    options.accessibleName = "Students";
    auto* list = platform::VirtualList::create(std::move(builder), options);
    list->widget().set_name("cohort-grid-rows");
    list->setKeys(std::move(keys));
    column->pack_start(list->widget(), Gtk::PACK_SHRINK);
    auto* bar = Gtk::make_managed<Gtk::Scrollbar>(hadj, Gtk::ORIENTATION_HORIZONTAL);
    bar->set_name("cohort-grid-scrollbar");
    bar->set_margin_start(kCohortNameWidth);
    a11y::setName(*bar, "Scroll the columns");
    column->pack_start(*bar, Gtk::PACK_SHRINK);
    return column;
}

Gtk::Widget* CohortDashboardPage::buildCard(const CohortProgress& answer, const DeanStudentRow& row) {
    const DateTime now = platform::read(container_, cohortDashboardClockProvider)->now();
    const AppColors colors = AppColorsContext::appColors(*this);
    auto alive = lifetime_.token();
    const int sum = cohortRowSum(row, answer.targets);
    auto* card = Gtk::make_managed<Gtk::Button>();
    card->set_name("cohort-student-card");
    card->get_style_context()->add_class("card");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_border_width(8);
    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->set_markup("<b>" + Glib::Markup::escape_text(row.displayName) + "</b>");
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    first->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    auto* total = cohortLabel(std::to_string(sum) + " signed off");
    total->set_name("cohort-card-total");
    first->pack_start(*total, Gtk::PACK_SHRINK);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    first->pack_start(*chevron, Gtk::PACK_SHRINK);
    box->pack_start(*first, Gtk::PACK_SHRINK);
    box->pack_start(*cohortLabel(cohortRowSubtitle(row, now), "dim-label"), Gtk::PACK_SHRINK);
    if (row.atRisk()) {
        std::vector<std::string> labels;
        for (const auto& reason : row.atRiskReasons) labels.push_back(deanReasonLabel(reason));
        auto* risk = Gtk::make_managed<Gtk::Label>();
        risk->set_markup("<span foreground='" + cohortHex(colors.warningText) + "'>\u2691 " +
                         Glib::Markup::escape_text(cohortJoined(labels, kCohortDot)) + "</span>");
        risk->set_xalign(0);
        risk->set_line_wrap(true);
        risk->set_name("cohort-card-risk");
        box->pack_start(*risk, Gtk::PACK_SHRINK);
    }
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_can_focus(false);
    chips->set_column_spacing(6);
    chips->set_row_spacing(6);
    chips->set_max_children_per_line(12);
    for (const DeanTarget& t : answer.targets) {
        const DeanCell* c = cohortCellOf(row, t);
        if (c == nullptr || (c->signedOffCount < 1 && !c->minimumRequired)) continue;
        const CohortCellColors cc = cohortCellColors(colors, c);
        auto* chip = Gtk::make_managed<Gtk::Label>();
        chip->set_name("cohort-card-chip");
        std::string markup = "<span";
        if (cc.background) markup += " background='" + cohortHex(*cc.background) + "'";
        if (cc.text) markup += " foreground='" + cohortHex(*cc.text) + "'";
        chip->set_markup(markup + "> " + Glib::Markup::escape_text(t.chipLabel() + " " + c->label()) + " </span>");
        chip->set_tooltip_text(cohortCellTooltip(t, c));
        chips->add(*chip);
        if (auto* child = chip->get_parent()) child->set_can_focus(false);
    }
    box->pack_start(*chips, Gtk::PACK_SHRINK);
    card->add(*box);
    a11y::setName(*card, cohortRowAccessibleName(row, sum));
    const DeanStudentRow r = row;
    card->signal_clicked().connect([this, alive, r] {
        if (alive) openStudent(r);
    });
    return card;
}

void CohortDashboardPage::openStudent(const DeanStudentRow& row) {
    StudentCompetencyRecordPage::open(*this, schoolId_, row.studentId, row.displayName);
}

void CohortDashboardPage::openFramework() {
    auto alive = lifetime_.token();
    auto closed = CompetencyFrameworkPage::open(*this, schoolId_);
    [](Future<void> done, CohortDashboardPage* page, platform::WidgetLifetime::Token alive) -> Future<void> {
        auto closed = platform::settled(std::move(done), "framework page");
        co_await std::move(closed);
        // Minimums or domains changed there show at once.
        if (alive) page->container_.invalidate(cohortProgressProvider(page->key_).def());
    }(std::move(closed), this, alive).ignore();
}

void CohortDashboardPage::openExport() {
    const CohortProgress* answer = shown();
    if (answer == nullptr) return;
    CodaExportSheet::show(*this, container_,
                          CodaExportParams{.schoolId = schoolId_,
                                           .scopeLabel = cohortScopeLabel(*answer, key_.courseId, key_.graduationYear),
                                           .hasEpaDomains = !answer->epaDomains.empty(),
                                           .hasMilestones = !answer->milestonePeriods.empty(),
                                           .courseId = key_.courseId,
                                           .graduationYear = key_.graduationYear,
                                           .pivot = key_.pivot})
        .ignore();
}

void CohortDashboardPage::inviteStudents() {
    platform::Router* router = platform::routerOf(*this);
    if (router == nullptr) return;
    AdminSpaceDetailPageRoute route;
    route.spaceId = schoolId_;
    route.tab = "members";
    route.push(*router).ignore();
}

}  // namespace quorvane
