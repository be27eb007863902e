#include "app/views/schedule/widgets/monthly_calendar_view.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

constexpr std::array<std::uint32_t, 8> kPalette{0x4285F4, 0x0F9D58, 0xE8710A, 0x7B1FA2,
                                                0x00897B, 0xD81B60, 0x3949AB, 0x00ACC1};
constexpr std::array<const char*, 12> kMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

std::string rgba(std::uint32_t rgb, double alpha) {
    char out[48];
    std::snprintf(out, sizeof out, "rgba(%u,%u,%u,%.2f)", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha);
    return out;
}

// One provider per widget for the colours that depend on the day's entries.
Glib::RefPtr<Gtk::CssProvider> paint(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("* { " + css + " }");
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    return provider;
}

Gtk::Label* smallLabel(const std::string& text, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_single_line_mode(true);
    l->set_width_chars(1);
    l->set_max_width_chars(1);
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->get_style_context()->add_class(cssClass);
    return l;
}

// Six rows, each as high as a cell is wide within 48 to 80, however much
// room the parent offers.
class CalendarGrid : public Gtk::Grid {
public:
    CalendarGrid() {
        set_row_spacing(MonthlyCalendarView::kGap);
        set_column_spacing(MonthlyCalendarView::kGap);
        set_column_homogeneous(true);
        set_row_homogeneous(true);
        set_valign(Gtk::ALIGN_START);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int minWidth = 0, natWidth = 0;
        get_preferred_width(minWidth, natWidth);
        get_preferred_height_for_width_vfunc(minWidth, minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = 6 * MonthlyCalendarView::cellHeightFor(width) + 5 * MonthlyCalendarView::kGap;
    }
};

}  // namespace

std::uint32_t MonthlyCalendarView::colorForId(std::string_view id) {
    // FNV-1a, 32 bits: fixed across runs, unlike std::hash.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : id) {
        hash ^= c;
        hash *= 16777619u;
    }
    return kPalette[hash % kPalette.size()];
}

int MonthlyCalendarView::cellHeightFor(int width) { return std::clamp((width - 6 * kGap) / 7, 48, 80); }

MonthlyCalendarView::MonthlyCalendarView(int month, int year, platform::CivilDate today, DayTap onDayTap,
                                         MonthChanged onMonthChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      month_(std::clamp(month, 1, 12)),
      year_(year),
      today_(today),
      onDayTap_(std::move(onDayTap)),
      onMonthChanged_(std::move(onMonthChanged)) {
    set_name("monthly-calendar-view");
    get_style_context()->add_class("monthly-calendar");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto arrow = [](const char* icon, const char* tip, const char* name) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_name(name);
        b->set_relief(Gtk::RELIEF_NONE);
        b->add(*Gtk::make_managed<MIcon>(icon, 24));
        b->set_tooltip_text(tip);
        a11y::setName(*b, tip);
        b->get_style_context()->add_class("m-icon-button");
        return b;
    };
    previous_ = arrow("chevron_left", "Previous month", "calendar-previous-month");
    next_ = arrow("chevron_right", "Next month", "calendar-next-month");
    title_ = Gtk::make_managed<Gtk::Label>();
    title_->set_name("calendar-month-title");
    title_->get_style_context()->add_class("calendar-title");
    header->pack_start(*previous_, Gtk::PACK_SHRINK);
    header->set_center_widget(*title_);
    header->pack_end(*next_, Gtk::PACK_SHRINK);
    previous_->signal_clicked().connect([this] { showPreviousMonth(); });
    next_->signal_clicked().connect([this] { showNextMonth(); });
    pack_start(*header, Gtk::PACK_SHRINK);

    auto* weekdays = Gtk::make_managed<Gtk::Grid>();
    weekdays->set_column_homogeneous(true);
    weekdays->set_column_spacing(kGap);
    for (int i = 0; i < 7; ++i) {
        auto* day = Gtk::make_managed<Gtk::Label>(kWeekdays[static_cast<std::size_t>(i)]);
        day->get_style_context()->add_class("calendar-weekday");
        weekdays->attach(*day, i, 0);
    }
    // The cells name their own dates; the headings would only repeat them.
    a11y::exclude(*weekdays);
    pack_start(*weekdays, Gtk::PACK_SHRINK);

    grid_ = Gtk::make_managed<CalendarGrid>();
    grid_->set_name("calendar-grid");
    for (int i = 0; i < kCells; ++i) {
        auto* cell = Gtk::make_managed<Gtk::Button>();
        cell->set_name("calendar-day");
        cell->set_relief(Gtk::RELIEF_NONE);
        cell->get_style_context()->add_class("calendar-day");
        cell->signal_clicked().connect([this, i] {
            const auto& date = dates_.at(static_cast<std::size_t>(i));
            if (!date || !onDayTap_) return;
            std::vector<ComputedScheduleEntry> day;
            for (const auto& e : entries_)
                if (e.date == *date) day.push_back(e);
            onDayTap_(*date, day);
        });
        cell->signal_key_press_event().connect([this, i](GdkEventKey* e) { return onCellKey(e, i); }, false);
        grid_->attach(*cell, i % 7, i / 7);
        cells_.push_back(cell);
    }
    dates_.assign(kCells, std::nullopt);
    fills_.assign(kCells, {});
    pack_start(*grid_, Gtk::PACK_SHRINK);
    redraw();
    show_all_children();
}

void MonthlyCalendarView::setEntries(std::vector<ComputedScheduleEntry> entries) {
    entries_ = std::move(entries);
    redraw();
}

std::string MonthlyCalendarView::title() const {
    return std::string(kMonthNames[static_cast<std::size_t>(month_ - 1)]) + " " + std::to_string(year_);
}

int MonthlyCalendarView::firstCell() const { return platform::CivilDate(year_, month_, 1).weekday() - 1; }

void MonthlyCalendarView::showNextMonth() {
    if (month_ == 12) {
        month_ = 1;
        ++year_;
    } else {
        ++month_;
    }
    redraw();
    if (onMonthChanged_) onMonthChanged_(month_, year_);
}

void MonthlyCalendarView::showPreviousMonth() {
    if (month_ == 1) {
        month_ = 12;
        --year_;
    } else {
        --month_;
    }
    redraw();
    if (onMonthChanged_) onMonthChanged_(month_, year_);
}

void MonthlyCalendarView::redraw() {
    title_->set_text(title());
    std::map<platform::CivilDate, std::vector<ComputedScheduleEntry>> byDay;
    for (const auto& e : entries_) byDay[e.date].push_back(e);
    const int offset = firstCell();
    const int days = platform::CivilDate::daysInMonth(year_, month_);
    static const std::vector<ComputedScheduleEntry> none;
    for (int i = 0; i < kCells; ++i) {
        const int day = i - offset + 1;
        if (day < 1 || day > days) {
            dates_[static_cast<std::size_t>(i)].reset();
            fillCell(i, platform::CivilDate(), none);
            continue;
        }
        const platform::CivilDate date(year_, month_, day);
        dates_[static_cast<std::size_t>(i)] = date;
        auto found = byDay.find(date);
        fillCell(i, date, found == byDay.end() ? none : found->second);
    }
}

void MonthlyCalendarView::fillCell(int index, const platform::CivilDate& date,
                                   const std::vector<ComputedScheduleEntry>& entries) {
    Gtk::Button& cell = *cells_.at(static_cast<std::size_t>(index));
    // A button is a bin: remove() takes its one child.
    if (cell.get_child()) cell.remove();
    auto context = cell.get_style_context();
    for (const char* c : {"calendar-day-today", "calendar-day-off", "calendar-day-empty"}) context->remove_class(c);
    // The fill of the day shown before goes with it.
    auto& fill = fills_.at(static_cast<std::size_t>(index));
    if (fill) context->remove_provider(fill);
    fill.reset();
    const bool shown = dates_.at(static_cast<std::size_t>(index)).has_value();
    cell.set_sensitive(shown);
    cell.set_can_focus(shown);
    if (!shown) {
        context->add_class("calendar-day-empty");
        a11y::setName(cell, "");
        return;
    }

    const bool today = date == today_;
    const bool allOff =
        !entries.empty() && std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.isOff; });
    // Working entries by their organization, else location, in order of first appearance.
    std::vector<std::pair<std::string, const ComputedScheduleEntry*>> keys;
    for (const auto& e : entries) {
        if (e.isOff || !e.startTime || !e.endTime) continue;
        const std::string key = e.organizationId ? *e.organizationId : e.locationId.value_or("");
        if (std::none_of(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; }))
            keys.emplace_back(key, &e);
    }
    const std::size_t n = keys.size();

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
    body->set_valign(Gtk::ALIGN_START);
    auto* number = Gtk::make_managed<Gtk::Label>(std::to_string(date.day()));
    number->set_halign(Gtk::ALIGN_CENTER);
    number->get_style_context()->add_class(today ? "calendar-day-number-today" : "calendar-day-number");
    if (allOff && !today) number->get_style_context()->add_class("calendar-day-number-off");
    body->pack_start(*number, Gtk::PACK_SHRINK);

    std::string name = std::string(kWeekdays[static_cast<std::size_t>(date.weekday() - 1)]) + " " + std::to_string(date.month()) +
           "/" + std::to_string(date.day()) + "/" + std::to_string(date.year());
    if (today) name += ", today";
    if (n >= 1) {
        const std::uint32_t accent = colorForId(keys.front().first);
        fill = paint(cell, "background-image: none; background-color: " + rgba(accent, n == 1 ? 0.15 : 0.10) + ";");
        const ComputedScheduleEntry& first = *keys.front().second;
        const std::optional<std::string> label = first.organizationName ? first.organizationName : first.locationName;
        if (label) {
            auto* line = smallLabel(*label, "calendar-day-label");
            paint(*line, "color: " + rgba(accent, 0.85) + ";");
            body->pack_start(*line, Gtk::PACK_SHRINK);
            name += ", " + *label;
            if (n > 1) {
                const std::string more = "+" + std::to_string(n - 1) + " more";
                body->pack_start(*smallLabel(more, "calendar-day-more"), Gtk::PACK_SHRINK);
                name += ", " + more;
            }
        }
    } else if (allOff) {
        context->add_class("calendar-day-off");
        body->pack_start(*smallLabel("off", "calendar-day-more"), Gtk::PACK_SHRINK);
        name += ", off";
    }
    if (today) context->add_class("calendar-day-today");
    cell.add(*body);
    body->show_all();
    a11y::setName(cell, name);
}

bool MonthlyCalendarView::onCellKey(GdkEventKey* event, int index) {
    int step = 0;
    switch (event->keyval) {
        case GDK_KEY_Left: case GDK_KEY_KP_Left: step = -1; break;
        case GDK_KEY_Right: case GDK_KEY_KP_Right: step = 1; break;
        case GDK_KEY_Up: case GDK_KEY_KP_Up: step = -7; break;
        case GDK_KEY_Down: case GDK_KEY_KP_Down: step = 7; break;
        default: return false;
    }
    const int target = index + step;
    // Arrows stay on the month's days.
    if (target >= 0 && target < kCells && dates_.at(static_cast<std::size_t>(target))) cells_.at(static_cast<std::size_t>(target))->grab_focus();
    return true;
}

}  // namespace quorvane
