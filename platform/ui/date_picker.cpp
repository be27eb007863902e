#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/togglebutton.h>
#include <unicode/ucal.h>

#include <algorithm>
#include <array>

#include "platform/time/date_format.h"
#include "platform/time/date_time.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picker_parts.h"
#include "platform/ui/pickers.h"

namespace platform {

DateBounds DateBounds::of(CivilDate first, CivilDate last) {
    if (last < first) last = first;
    return DateBounds{first, last};
}

CivilDate DateBounds::clamp(CivilDate day) const {
    if (day < first) return first;
    if (last < day) return last;
    return day;
}

namespace {

// Midday UTC: formatting a calendar date never crosses into another day.
DateTime middayOf(CivilDate day) { return DateTime::utc(day.year(), day.month(), day.day(), 12); }

std::string dateText(CivilDate day, const char* skeleton, const std::string& locale) {
    return formatDateSkeleton(middayOf(day), skeleton, locale);
}

// The locale's first day of the week as an ISO weekday (1 Monday .. 7 Sunday).
int firstWeekdayOf(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* cal = ucal_open(nullptr, 0, locale.empty() ? nullptr : locale.c_str(), UCAL_GREGORIAN, &status);
    if (U_FAILURE(status) || !cal) return 1;
    const int icu = ucal_getAttribute(cal, UCAL_FIRST_DAY_OF_WEEK);  // 1 Sunday .. 7 Saturday
    ucal_close(cal);
    return icu == 1 ? 7 : icu - 1;
}

// The same day `months` months away, on the month's last day when it is shorter.
CivilDate addMonths(CivilDate day, int months) {
    int index = day.year() * 12 + (day.month() - 1) + months;
    const int year = index / 12, month = index % 12 + 1;
    return CivilDate(year, month, std::min(day.day(), CivilDate::daysInMonth(year, month)));
}

int monthIndex(CivilDate day) { return day.year() * 12 + day.month() - 1; }

void setPickerAccessibleName(Gtk::Widget& widget, const std::string& name) {
    atk_object_set_name(gtk_widget_get_accessible(widget.gobj()), name.c_str());
}

// One month of days with the keyboard cursor on one of them. Days outside the
// bounds are shown but insensitive; the arrow keys never move onto them.
class CalendarView : public Gtk::Box {
public:
    enum class Mode { single, range };

    CalendarView(Mode mode, DateBounds bounds, CivilDate cursor, std::string locale)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), mode_(mode), bounds_(bounds), locale_(std::move(locale)),
          cursor_(bounds.clamp(cursor)), shownMonth_(monthIndex(cursor_)) {
        buildHeader();
        buildGrid();
        signal_map().connect([this] {
            if (focusedOnce_) return;
            focusedOnce_ = true;
            focusCursor();
        });
        rebuild();
    }

    std::function<void()> onChanged;

    CivilDate selected() const { return selected_; }
    void setSelected(CivilDate day) {
        selected_ = bounds_.clamp(day);
        rebuild();
    }
    std::optional<CivilDate> rangeStart() const { return start_; }
    std::optional<CivilDate> rangeEnd() const { return end_; }
    void setRange(std::optional<CivilDate> start, std::optional<CivilDate> end) {
        start_ = start;
        end_ = end;
        rebuild();
    }

private:
    void buildHeader() {
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        previous_ = Gtk::make_managed<Gtk::Button>();
        previous_->set_image_from_icon_name("go-previous-symbolic");
        previous_->set_name("date-picker-previous");
        previous_->set_tooltip_text("Previous month");
        setPickerAccessibleName(*previous_, "Previous month");
        next_ = Gtk::make_managed<Gtk::Button>();
        next_->set_image_from_icon_name("go-next-symbolic");
        next_->set_name("date-picker-next");
        next_->set_tooltip_text("Next month");
        setPickerAccessibleName(*next_, "Next month");
        for (Gtk::Button* b : {previous_, next_}) b->set_relief(Gtk::RELIEF_NONE);
        monthLabel_ = Gtk::make_managed<Gtk::Label>();
        monthLabel_->set_name("date-picker-month");
        monthLabel_->set_xalign(0);
        monthLabel_->get_style_context()->add_class("heading");
        year_ = Gtk::make_managed<Gtk::SpinButton>();
        year_->set_name("date-picker-year");
        year_->set_range(bounds_.first.year(), bounds_.last.year());
        year_->set_increments(1, 10);
        year_->set_numeric(true);
        year_->set_width_chars(5);
        setPickerAccessibleName(*year_, "Year");
        year_->set_tooltip_text("Year");
        header->pack_start(*monthLabel_, Gtk::PACK_EXPAND_WIDGET);
        header->pack_start(*year_, Gtk::PACK_SHRINK);
        header->pack_start(*previous_, Gtk::PACK_SHRINK);
        header->pack_start(*next_, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);

        previous_->signal_clicked().connect([this] { showMonth(shownMonth_ - 1); });
        next_->signal_clicked().connect([this] { showMonth(shownMonth_ + 1); });
        year_->signal_value_changed().connect([this] {
            if (syncing_) return;
            const int year = year_->get_value_as_int();
            showMonth(year * 12 + shownMonth_ % 12);
        });
    }

    void buildGrid() {
        auto* grid = Gtk::make_managed<Gtk::Grid>();
        grid->set_row_spacing(2);
        grid->set_column_spacing(2);
        grid->set_column_homogeneous(true);
        grid->set_halign(Gtk::ALIGN_CENTER);
        firstWeekday_ = firstWeekdayOf(locale_);
        // 2024-01-01 was a Monday.
        for (int col = 0; col < 7; ++col) {
            const CivilDate sample(2024, 1, 1 + (firstWeekday_ - 1 + col) % 7);
            auto* heading = Gtk::make_managed<Gtk::Label>(formatDatePattern(middayOf(sample), "EEEEE", locale_));
            heading->get_style_context()->add_class("quorvane-calendar-weekday");
            setPickerAccessibleName(*heading, formatDatePattern(middayOf(sample), "EEEE", locale_));
            grid->attach(*heading, col, 0);
        }
        for (int i = 0; i < 42; ++i) {
            auto* cell = Gtk::make_managed<Gtk::ToggleButton>();
            cell->set_name("date-picker-day");
            cell->get_style_context()->add_class("quorvane-calendar-day");
            cell->set_relief(Gtk::RELIEF_NONE);
            cell->set_focus_on_click(false);
            cell->signal_toggled().connect([this, i] {
                if (syncing_ || !dates_[i]) return;
                pick(*dates_[i]);
            });
            cell->signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e); }, false);
            cells_[i] = cell;
            grid->attach(*cell, i % 7, 1 + i / 7);
        }
        pack_start(*grid, Gtk::PACK_SHRINK);
    }

    void showMonth(int index) {
        index = std::clamp(index, monthIndex(bounds_.first), monthIndex(bounds_.last));
        shownMonth_ = index;
        if (monthIndex(cursor_) != index) cursor_ = bounds_.clamp(addMonths(cursor_, index - monthIndex(cursor_)));
        rebuild();
    }

    bool chosen(CivilDate day) const {
        if (mode_ == Mode::single) return day == selected_;
        if (start_ && end_) return *start_ <= day && day <= *end_;
        return start_ && day == *start_;
    }

    void rebuild() {
        syncing_ = true;
        const int year = shownMonth_ / 12, month = shownMonth_ % 12 + 1;
        const CivilDate firstOfMonth(year, month, 1);
        monthLabel_->set_text(dateText(firstOfMonth, "MMMM", locale_));
        setPickerAccessibleName(*monthLabel_, dateText(firstOfMonth, "yMMMM", locale_));
        year_->set_value(year);
        previous_->set_sensitive(shownMonth_ > monthIndex(bounds_.first));
        next_->set_sensitive(shownMonth_ < monthIndex(bounds_.last));
        const int offset = (firstOfMonth.weekday() - firstWeekday_ + 7) % 7;
        const int length = CivilDate::daysInMonth(year, month);
        for (int i = 0; i < 42; ++i) {
            Gtk::ToggleButton* cell = cells_[i];
            const int day = i - offset + 1;
            auto style = cell->get_style_context();
            style->remove_class("in-range");
            style->remove_class("range-end");
            if (day < 1 || day > length) {
                dates_[i].reset();
                cell->set_label("");
                cell->set_active(false);
                cell->set_sensitive(false);
                cell->set_can_focus(false);
                cell->set_child_visible(false);
                continue;
            }
            const CivilDate date(year, month, day);
            dates_[i] = date;
            cell->set_child_visible(true);
            cell->set_label(std::to_string(day));
            const bool inside = bounds_.contains(date);
            cell->set_sensitive(inside);
            cell->set_active(chosen(date));
            if (mode_ == Mode::range && chosen(date)) {
                const bool end = date == start_ || (end_ && date == *end_);
                style->add_class(end ? "range-end" : "in-range");
            }
            // One tab stop for the whole month: the cursor's day.
            cell->set_can_focus(inside && date == cursor_);
            setPickerAccessibleName(*cell, dateText(date, "yMMMMEEEEd", locale_));
        }
        syncing_ = false;
    }

    void pick(CivilDate day) {
        if (!bounds_.contains(day)) return;
        cursor_ = day;
        if (mode_ == Mode::single) {
            selected_ = day;
        } else if (!start_ || end_ || day < *start_) {
            start_ = day;
            end_.reset();
        } else {
            end_ = day;
        }
        rebuild();
        focusCursor();
        if (onChanged) onChanged();
    }

    void focusCursor() {
        for (int i = 0; i < 42; ++i)
            if (dates_[i] == cursor_ && cells_[i]->get_sensitive()) cells_[i]->grab_focus();
    }

    bool onKey(GdkEventKey* event) {
        const bool shift = event->state & GDK_SHIFT_MASK;
        CivilDate target = cursor_;
        bool clampIntoRange = false;
        switch (event->keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: target = cursor_.addDays(get_direction() == Gtk::TEXT_DIR_RTL ? 1 : -1); break;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right: target = cursor_.addDays(get_direction() == Gtk::TEXT_DIR_RTL ? -1 : 1); break;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: target = cursor_.addDays(-7); break;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: target = cursor_.addDays(7); break;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            target = addMonths(cursor_, shift ? -12 : -1);
            clampIntoRange = true;
            break;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            target = addMonths(cursor_, shift ? 12 : 1);
            clampIntoRange = true;
            break;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            target = CivilDate(cursor_.year(), cursor_.month(), 1);
            clampIntoRange = true;
            break;
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            target = CivilDate(cursor_.year(), cursor_.month(), CivilDate::daysInMonth(cursor_.year(), cursor_.month()));
            clampIntoRange = true;
            break;
        default: return false;
        }
        if (clampIntoRange) target = bounds_.clamp(target);
        // A day outside the range is refused: the cursor stays.
        if (!bounds_.contains(target)) return true;
        cursor_ = target;
        shownMonth_ = monthIndex(target);
        rebuild();
        focusCursor();
        return true;
    }

    Mode mode_;
    DateBounds bounds_;
    std::string locale_;
    CivilDate cursor_;
    int shownMonth_;
    int firstWeekday_ = 1;
    CivilDate selected_;
    std::optional<CivilDate> start_, end_;
    Gtk::Label* monthLabel_ = nullptr;
    Gtk::SpinButton* year_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
    std::array<Gtk::ToggleButton*, 42> cells_{};
    std::array<std::optional<CivilDate>, 42> dates_{};
    bool syncing_ = false;
    bool focusedOnce_ = false;
};

Gtk::Label* makeHeadline() {
    auto* headline = Gtk::make_managed<Gtk::Label>();
    headline->set_name("date-picker-headline");
    headline->set_xalign(0);
    headline->get_style_context()->add_class("quorvane-picker-headline");
    return headline;
}

}  // namespace

Future<std::optional<CivilDate>> showDatePicker(Gtk::Widget& context, DatePickerOptions options) {
    detail::ensurePickerStyles();
    DialogBuilder<CivilDate> build = [options](std::shared_ptr<DialogHandle<CivilDate>> handle) -> Gtk::Widget* {
        const DateBounds bounds = DateBounds::of(options.firstDate, options.lastDate);
        const CivilDate initial = bounds.clamp(options.initialDate);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        Gtk::Label* headline = makeHeadline();
        auto* calendar = Gtk::make_managed<CalendarView>(CalendarView::Mode::single, bounds, initial, options.locale);
        calendar->setSelected(initial);
        auto showSelection = [headline, calendar, locale = options.locale] {
            headline->set_text(dateText(calendar->selected(), "yMMMEd", locale));
        };
        showSelection();
        calendar->onChanged = showSelection;
        std::weak_ptr<DialogHandle<CivilDate>> weak = handle;
        auto actions = detail::makePickerActions(
            options.cancelLabel, options.confirmLabel,
            [weak] {
                if (auto h = weak.lock()) h->dismiss();
            },
            [weak, calendar] {
                if (auto h = weak.lock()) h->close(calendar->selected());
            });
        body->pack_start(*headline, Gtk::PACK_SHRINK);
        body->pack_start(*calendar, Gtk::PACK_SHRINK);
        body->pack_start(*actions.row, Gtk::PACK_SHRINK);
        return body;
    };
    return showDialog<CivilDate>(context, std::move(build), DialogOptions{options.helpText});
}

Future<std::optional<DateRange>> showDateRangePicker(Gtk::Widget& context, DateRangePickerOptions options) {
    detail::ensurePickerStyles();
    DialogBuilder<DateRange> build = [options](std::shared_ptr<DialogHandle<DateRange>> handle) -> Gtk::Widget* {
        const DateBounds bounds = DateBounds::of(options.firstDate, options.lastDate);
        std::optional<CivilDate> start, end;
        if (options.initialRange) {
            start = bounds.clamp(options.initialRange->start);
            end = std::max(*start, bounds.clamp(options.initialRange->end));
        }
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        Gtk::Label* headline = makeHeadline();
        auto* calendar =
            Gtk::make_managed<CalendarView>(CalendarView::Mode::range, bounds, start.value_or(bounds.first), options.locale);
        calendar->setRange(start, end);
        std::weak_ptr<DialogHandle<DateRange>> weak = handle;
        auto actions = detail::makePickerActions(
            options.cancelLabel, options.confirmLabel,
            [weak] {
                if (auto h = weak.lock()) h->dismiss();
            },
            [weak, calendar] {
                auto h = weak.lock();
                if (h && calendar->rangeStart() && calendar->rangeEnd())
                    h->close(DateRange{*calendar->rangeStart(), *calendar->rangeEnd()});
            });
        auto showSelection = [headline, calendar, confirm = actions.confirm, locale = options.locale] {
            auto s = calendar->rangeStart(), e = calendar->rangeEnd();
            headline->set_text((s ? dateText(*s, "yMMMd", locale) : std::string("Start date")) + " \u2013 " +
                               (e ? dateText(*e, "yMMMd", locale) : std::string("End date")));
            confirm->set_sensitive(s && e);
        };
        showSelection();
        calendar->onChanged = showSelection;
        body->pack_start(*headline, Gtk::PACK_SHRINK);
        body->pack_start(*calendar, Gtk::PACK_SHRINK);
        body->pack_start(*actions.row, Gtk::PACK_SHRINK);
        return body;
    };
    return showDialog<DateRange>(context, std::move(build), DialogOptions{options.helpText});
}

}  // namespace platform
