#include "app/views/schedule/widgets/consolidated_schedule_view.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "app/models/schedule/schedule_computer.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/base/ascii.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

constexpr const char* kAll = "";

Gtk::Label* textLabel(const std::string& text, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->get_style_context()->add_class(cssClass);
    return l;
}

Gtk::Box* section(const std::string& heading, Gtk::Widget* trailing = nullptr) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->get_style_context()->add_class("schedule-section-card");
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    top->pack_start(*textLabel(heading, "schedule-section-heading"), Gtk::PACK_EXPAND_WIDGET);
    if (trailing) top->pack_end(*trailing, Gtk::PACK_SHRINK);
    card->pack_start(*top, Gtk::PACK_SHRINK);
    return card;
}

void clear(Gtk::Box& box, std::size_t keep = 0) {
    auto children = box.get_children();
    for (std::size_t i = keep; i < children.size(); ++i) box.remove(*children[i]);
}

// "ExceptionType.modifiedHours" -> "modifiedHours".
std::string memberName(ExceptionType type) {
    const std::string full = type.toString();
    return full.substr(full.find('.') + 1);
}

std::string slashDate(const platform::CivilDate& d) {
    return std::to_string(d.month()) + "/" + std::to_string(d.day()) + "/" + std::to_string(d.year());
}

// The rows of a day's details and its busy mark: while one action runs the
// others wait.
class DayDetails : public Gtk::Box {
public:
    using Action = std::function<platform::Future<void>()>;

    DayDetails(const platform::CivilDate& date, const std::vector<ComputedScheduleEntry>& entries,
               const std::vector<ScheduleExceptionModel>& exceptions, const ConsolidatedScheduleView::Actions& actions,
               std::function<void()> close)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), close_(std::move(close)) {
        set_name("schedule-day-details");
        get_style_context()->add_class("schedule-day-details");
        pack_start(*textLabel("Computed Schedule", "schedule-section-heading"), Gtk::PACK_SHRINK);
        if (entries.empty()) {
            pack_start(*Gtk::make_managed<MEmptyState>(MEmptyState::Params{.title = "No schedule for this day",
                                                                            .compact = true}),
                       Gtk::PACK_SHRINK);
        }
        for (const auto& e : entries) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_name("schedule-day-entry");
            row->pack_start(*Gtk::make_managed<MIcon>(e.isOff ? "event_busy" : "schedule", 18), Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            texts->pack_start(*textLabel(e.organizationName.value_or("Unknown"), "schedule-row-title"), Gtk::PACK_SHRINK);
            texts->pack_start(*textLabel(formatHoursRange(e.startTime, e.endTime, e.hoursDisplay()), "schedule-row-subtitle"),
                              Gtk::PACK_SHRINK);
            row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            if (e.isException) {
                auto* chip = textLabel(e.exceptionType ? memberName(*e.exceptionType) : "Exception", "schedule-exception-chip");
                chip->set_valign(Gtk::ALIGN_CENTER);
                row->pack_end(*chip, Gtk::PACK_SHRINK);
            }
            pack_start(*row, Gtk::PACK_SHRINK);
        }
        pack_start(*textLabel("Exceptions", "schedule-section-heading"), Gtk::PACK_SHRINK);
        if (exceptions.empty()) {
            pack_start(*Gtk::make_managed<MEmptyState>(MEmptyState::Params{.title = "No exceptions for this day",
                                                                            .compact = true}),
                       Gtk::PACK_SHRINK);
        }
        for (const auto& x : exceptions) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_name("schedule-day-exception");
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            texts->pack_start(*textLabel(std::string(x.exceptionType.label()), "schedule-row-title"), Gtk::PACK_SHRINK);
            texts->pack_start(*textLabel(formatExceptionDisplay(x), "schedule-row-subtitle"), Gtk::PACK_SHRINK);
            row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            auto onEdit = actions.onEditException;
            auto onDelete = actions.onDeleteException;
            auto* edit = button("edit", "Edit schedule exception", "schedule_exception_edit",
                                [onEdit, x] { return onEdit ? onEdit(x) : platform::makeReadyFuture(); });
            auto* remove = button("delete", "Delete schedule exception", "schedule_exception_delete",
                                  [onDelete, x] { return onDelete ? onDelete(x) : platform::makeReadyFuture(); });
            row->pack_end(*remove, Gtk::PACK_SHRINK);
            row->pack_end(*edit, Gtk::PACK_SHRINK);
            pack_start(*row, Gtk::PACK_SHRINK);
        }
        auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        bar->set_halign(Gtk::ALIGN_END);
        auto onAdd = actions.onAddException;
        add_ = Gtk::make_managed<Gtk::Button>();
        add_->set_name("schedule_day_add_exception");
        auto* addRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        addRow->pack_start(*Gtk::make_managed<MIcon>("add", 18), Gtk::PACK_SHRINK);
        addRow->pack_start(*Gtk::make_managed<Gtk::Label>("Add exception"), Gtk::PACK_SHRINK);
        add_->add(*addRow);
        add_->get_style_context()->add_class("schedule-tonal-button");
        a11y::setName(*add_, "Add exception");
        add_->signal_clicked().connect([this, onAdd, date] {
            run([onAdd, date] { return onAdd ? onAdd(date) : platform::makeReadyFuture(); }).ignore();
        });
        closeButton_ = Gtk::make_managed<Gtk::Button>("Close");
        closeButton_->set_name("schedule_day_close");
        closeButton_->signal_clicked().connect([this] {
            if (!busy_) close_();
        });
        bar->pack_start(*add_, Gtk::PACK_SHRINK);
        bar->pack_start(*closeButton_, Gtk::PACK_SHRINK);
        pack_start(*bar, Gtk::PACK_SHRINK);
        show_all_children();
    }
    ~DayDetails() override { lifetime_.end(); }

    bool busy() const { return busy_; }

private:
    Gtk::Button* button(const char* icon, const char* tip, const char* name, Action action) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_name(name);
        b->set_relief(Gtk::RELIEF_NONE);
        b->add(*Gtk::make_managed<MIcon>(icon, 20));
        b->set_tooltip_text(tip);
        a11y::setName(*b, tip);
        b->signal_clicked().connect([this, action] { run(action).ignore(); });
        actionButtons_.push_back(b);
        return b;
    }
    void setBusy(bool busy) {
        busy_ = busy;
        add_->set_sensitive(!busy);
        closeButton_->set_sensitive(!busy);
        for (auto* b : actionButtons_) b->set_sensitive(!busy);
    }
    // Runs one action at a time; closes after it completes, stays open when
    // it fails and passes the failure on.
    platform::Future<void> run(Action action) {
        if (busy_) co_return;
        auto alive = lifetime_.token();
        setBusy(true);
        std::exception_ptr failure;
        try {
            auto running = action();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        setBusy(false);
        if (failure) std::rethrow_exception(failure);
        close_();
    }

    std::function<void()> close_;
    Gtk::Button* add_ = nullptr;
    Gtk::Button* closeButton_ = nullptr;
    std::vector<Gtk::Button*> actionButtons_;
    bool busy_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace

std::optional<platform::TimeOfDay> parseScheduleTime(std::string_view raw) {
    const std::string trimmed = platform::asciiTrim(raw);
    std::string_view text = trimmed;
    if (text.starts_with("Time(") && text.ends_with(")")) text = text.substr(5, text.size() - 6);
    auto number = [](std::string_view part) -> std::optional<int> {
        if (part.empty() || part.size() > 2) return std::nullopt;
        int v = 0;
        for (char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    const auto hour = number(text.substr(0, colon));
    const auto minute = number(rest.substr(0, rest.find(':')));
    if (!hour || !minute || !platform::TimeOfDay::isValid(*hour, *minute)) return std::nullopt;
    return platform::TimeOfDay{*hour, *minute};
}

std::string formatHoursRange(const std::optional<std::string>& start, const std::optional<std::string>& end,
                             const std::string& fallback) {
    const auto from = start ? parseScheduleTime(*start) : std::nullopt;
    const auto until = end ? parseScheduleTime(*end) : std::nullopt;
    if (!from || !until) return fallback;
    return platform::formatTimeOfDay(*from) + " - " + platform::formatTimeOfDay(*until);
}

std::string formatExceptionDisplay(const ScheduleExceptionModel& exception) {
    const bool timed = exception.startTime && exception.endTime;
    if (timed && (exception.exceptionType == ExceptionType::addedDay ||
                  exception.exceptionType == ExceptionType::modifiedHours)) {
        const std::string range = formatHoursRange(exception.startTime, exception.endTime,
                                                   *exception.startTime + " - " + *exception.endTime);
        return exception.exceptionType == ExceptionType::addedDay ? "Added: " + range : range;
    }
    return exception.displayString();
}

std::vector<std::pair<std::string, std::string>> ConsolidatedScheduleView::organizationsOf(
    const std::vector<SchedulePatternModel>& patterns) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& p : patterns) {
        if (!p.organizationId || !p.organizationName) continue;
        auto found = std::find_if(out.begin(), out.end(), [&](const auto& o) { return o.first == *p.organizationId; });
        if (found == out.end()) out.emplace_back(*p.organizationId, *p.organizationName);
        else found->second = *p.organizationName;
    }
    return out;
}

ConsolidatedScheduleView::ConsolidatedScheduleView(std::vector<SchedulePatternModel> patterns,
                                                   std::vector<ScheduleExceptionModel> exceptions, Actions actions,
                                                   platform::CivilDate today)
    : patterns_(std::move(patterns)),
      exceptions_(std::move(exceptions)),
      actions_(std::move(actions)),
      month_(today.month()),
      year_(today.year()) {
    set_name("consolidated-schedule-view");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->get_style_context()->add_class("consolidated-schedule");

    filterSection_ = section("Filter by Organization");
    filterSection_->set_name("schedule-organization-filter");
    filterSection_->set_no_show_all(true);
    column->pack_start(*filterSection_, Gtk::PACK_SHRINK);

    auto* monthly = section("Monthly View");
    auto alive = lifetime_.token();
    calendar_ = Gtk::make_managed<MonthlyCalendarView>(
        month_, year_, today,
        [this, alive](const platform::CivilDate& d, const std::vector<ComputedScheduleEntry>& entries) {
            if (alive) openDay(d, entries).ignore();
        },
        [this, alive](int month, int year) {
            if (!alive) return;
            month_ = month;
            year_ = year;
            calendar_->setEntries(monthEntries());
        });
    monthly->pack_start(*calendar_, Gtk::PACK_SHRINK);
    column->pack_start(*monthly, Gtk::PACK_SHRINK);

    auto* legend = section("Legend");
    legend_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    legend_->set_name("schedule-legend");
    legend->pack_start(*legend_, Gtk::PACK_SHRINK);
    column->pack_start(*legend, Gtk::PACK_SHRINK);

    auto* addPattern = Gtk::make_managed<Gtk::Button>();
    addPattern->set_name("schedule_add_pattern");
    addPattern->set_relief(Gtk::RELIEF_NONE);
    addPattern->add(*Gtk::make_managed<MIcon>("add", 20));
    addPattern->set_tooltip_text("Add schedule pattern");
    a11y::setName(*addPattern, "Add schedule pattern");
    addPattern->signal_clicked().connect([this, alive] {
        if (alive && actions_.onAddPattern) actions_.onAddPattern();
    });
    patternsList_ = section("Schedule Patterns", addPattern);
    patternsList_->set_name("schedule-patterns-list");
    column->pack_start(*patternsList_, Gtk::PACK_SHRINK);

    add(*column);
    redraw();
    show_all_children();
}

ConsolidatedScheduleView::~ConsolidatedScheduleView() { lifetime_.end(); }

void ConsolidatedScheduleView::setLists(std::vector<SchedulePatternModel> patterns,
                                        std::vector<ScheduleExceptionModel> exceptions) {
    patterns_ = std::move(patterns);
    exceptions_ = std::move(exceptions);
    redraw();
}

void ConsolidatedScheduleView::setFilter(std::optional<std::string> organizationId) {
    filter_ = std::move(organizationId);
    redraw();
}

std::vector<const SchedulePatternModel*> ConsolidatedScheduleView::filteredPatterns() const {
    std::vector<const SchedulePatternModel*> out;
    for (const auto& p : patterns_)
        if (!filter_ || p.organizationId == filter_) out.push_back(&p);
    return out;
}

std::vector<ComputedScheduleEntry> ConsolidatedScheduleView::monthEntries() const {
    std::vector<SchedulePatternModel> shown;
    for (const auto* p : filteredPatterns()) shown.push_back(*p);
    const platform::CivilDate first(year_, month_, 1);
    const platform::CivilDate last(year_, month_, platform::CivilDate::daysInMonth(year_, month_));
    return ScheduleComputer{}.computeSchedule(first, last, shown, exceptions_);
}

void ConsolidatedScheduleView::redraw() {
    auto alive = lifetime_.token();
    const auto organizations = organizationsOf(patterns_);

    clear(*filterSection_, 1);
    if (organizations.size() >= 2) {
        std::vector<platform::ChoiceOption> options{{kAll, "All"}};
        for (const auto& [id, name] : organizations) options.push_back({id, name});
        auto* chips = Gtk::make_managed<platform::ChoiceChips>(platform::ChoiceChips::Params{
            .options = options,
            .selected = filter_.value_or(kAll),
            .allowClear = false,
            .accessibleName = "Filter by Organization",
            .onChanged =
                [this, alive](const std::optional<std::string>& picked) {
                    if (!alive || !picked) return;
                    // Deferred: the chips are rebuilt by the redraw.
                    Glib::signal_idle().connect_once([this, alive, picked] {
                        if (alive) setFilter(picked->empty() ? std::nullopt : picked);
                    });
                },
        });
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        scroller->set_propagate_natural_height(true);
        scroller->add(*chips);
        filterSection_->pack_start(*scroller, Gtk::PACK_SHRINK);
        filterSection_->show_all_children();
        filterSection_->show();
    } else {
        filterSection_->hide();
    }

    clear(*legend_);
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_max_children_per_line(8);
    for (const auto& [id, name] : organizations) {
        auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        item->set_name("schedule-legend-item");
        auto* square = Gtk::make_managed<Gtk::Box>();
        square->set_size_request(12, 12);
        square->set_valign(Gtk::ALIGN_CENTER);
        square->get_style_context()->add_class("schedule-legend-square");
        char css[64];
        const std::uint32_t rgb = MonthlyCalendarView::colorForId(id);
        std::snprintf(css, sizeof css, "* { background-color: #%06X; }", rgb);
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(css);
        square->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
        item->pack_start(*square, Gtk::PACK_SHRINK);
        item->pack_start(*textLabel(name, "schedule-row-subtitle"), Gtk::PACK_SHRINK);
        flow->add(*item);
    }
    legend_->pack_start(*flow, Gtk::PACK_SHRINK);
    legend_->show_all_children();

    clear(*patternsList_, 1);
    const auto shown = filteredPatterns();
    if (shown.empty()) {
        auto onAdd = actions_.onAddPattern;
        patternsList_->pack_start(
            *Gtk::make_managed<MEmptyState>(MEmptyState::Params{
                .title = "No schedule patterns configured",
                .message = std::string("Add a pattern to set the recurring hours for this location."),
                .actionLabel = std::string("Add a pattern"),
                .onAction = [onAdd] {
                    if (onAdd) onAdd();
                },
                .actionKey = "schedule_patterns_empty_add",
                .compact = true}),
            Gtk::PACK_SHRINK);
    }
    for (const SchedulePatternModel* p : shown) {
        auto* item = Gtk::make_managed<Gtk::Button>();
        item->set_name("schedule-pattern-item");
        item->set_relief(Gtk::RELIEF_NONE);
        item->get_style_context()->add_class("schedule-pattern-item");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*textLabel(p->displayName(), "schedule-row-title"), Gtk::PACK_SHRINK);
        texts->pack_start(*textLabel(p->scheduleSummary(), "schedule-row-subtitle"), Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        std::string name = p->displayName() + ", " + p->scheduleSummary();
        if (p->organizationName) {
            auto* chip = textLabel(*p->organizationName, "schedule-organization-chip");
            chip->set_valign(Gtk::ALIGN_CENTER);
            row->pack_end(*chip, Gtk::PACK_SHRINK);
            name += ", " + *p->organizationName;
        }
        item->add(*row);
        a11y::setName(*item, name);
        const SchedulePatternModel pattern = *p;
        item->signal_clicked().connect([this, alive, pattern] {
            if (alive && actions_.onPatternTap) actions_.onPatternTap(pattern);
        });
        patternsList_->pack_start(*item, Gtk::PACK_SHRINK);
    }
    patternsList_->show_all_children();
    calendar_->setEntries(monthEntries());
}

platform::Future<void> ConsolidatedScheduleView::openDay(const platform::CivilDate& date,
                                                         std::vector<ComputedScheduleEntry> entries) {
    std::vector<ScheduleExceptionModel> ofDay;
    for (const auto& e : exceptions_)
        if (e.exceptionDate == date) ofDay.push_back(e);
    const Actions actions = actions_;
    auto shown = platform::showDialog<bool>(
        *this,
        [date, entries, ofDay, actions](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            return Gtk::make_managed<DayDetails>(date, entries, ofDay, actions, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        },
        platform::DialogOptions{.title = slashDate(date)});
    return shown.then([](const std::optional<bool>&) {});
}

}  // namespace quorvane
