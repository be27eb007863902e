#include <atk/atk.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/capture.h"
#include "platform/ui/pickers.h"
#include "tests/platform/time/desktop_clock_format.h"
#include "ui_test_support.h"

using platform::CivilDate;
using platform::DateRange;
using platform::TimeOfDay;

namespace {

using quorvane::testing::ClockFormat;
using quorvane::testing::kMemorySettings;

struct Search {
    const std::string& name;
    std::vector<GtkWidget*>& out;
};

void collect(GtkWidget* w, Search& search) {
    if (search.name == gtk_widget_get_name(w)) search.out.push_back(w);
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(
            GTK_CONTAINER(w), [](GtkWidget* child, gpointer data) { collect(child, *static_cast<Search*>(data)); },
            &search);
}

std::string accessibleName(GtkWidget* w) {
    const char* n = atk_object_get_name(gtk_widget_get_accessible(w));
    return n ? n : "";
}

bool hasState(GtkWidget* w, AtkStateType state) {
    AtkStateSet* set = atk_object_ref_state_set(gtk_widget_get_accessible(w));
    const bool has = atk_state_set_contains_state(set, state);
    g_object_unref(set);
    return has;
}

// The deepest visible window under a point of `parent`, as the X server picks
// the window that gets a click.
GdkWindow* windowAt(GdkWindow* parent, int& x, int& y) {
    for (GList* l = gdk_window_peek_children(parent); l; l = l->next) {
        auto* child = GDK_WINDOW(l->data);
        if (!gdk_window_is_visible(child)) continue;
        int cx, cy;
        gdk_window_get_position(child, &cx, &cy);
        const int w = gdk_window_get_width(child), h = gdk_window_get_height(child);
        if (x >= cx && y >= cy && x < cx + w && y < cy + h) {
            x -= cx;
            y -= cy;
            return windowAt(child, x, y);
        }
    }
    return parent;
}

class PickerTest : public UiTest {
protected:
    std::vector<GtkWidget*> named(const std::string& name) {
        std::vector<GtkWidget*> out;
        Search search{name, out};
        collect(GTK_WIDGET(window->gobj()), search);
        return out;
    }
    GtkWidget* one(const std::string& name) {
        auto all = named(name);
        EXPECT_EQ(all.size(), 1u) << name;
        return all.empty() ? nullptr : all.front();
    }
    std::string text(const std::string& name) {
        GtkWidget* w = one(name);
        return w ? gtk_label_get_text(GTK_LABEL(w)) : "";
    }
    // The day cell whose accessible name is `fullDate`.
    GtkWidget* day(const std::string& fullDate) {
        for (GtkWidget* w : named("date-picker-day"))
            if (gtk_widget_get_child_visible(w) && accessibleName(w) == fullDate) return w;
        ADD_FAILURE() << "no day " << fullDate;
        return nullptr;
    }
    // The chosen days in reading order.
    std::vector<std::string> checkedDays() {
        std::vector<std::pair<std::pair<int, int>, std::string>> found;
        for (GtkWidget* w : named("date-picker-day"))
            if (gtk_widget_get_child_visible(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) {
                GtkAllocation a;
                gtk_widget_get_allocation(w, &a);
                found.push_back({{a.y, a.x}, accessibleName(w)});
            }
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }
    // A press and release of the first button over the middle of `widget`.
    void click(GtkWidget* widget) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(widget, GTK_WIDGET(window->gobj()), gtk_widget_get_allocated_width(widget) / 2,
                                         gtk_widget_get_allocated_height(widget) / 2, &x, &y);
        GdkWindow* target = windowAt(gtk_widget_get_window(GTK_WIDGET(window->gobj())), x, y);
        quorvane::testing::sendButtonEvent(target, GDK_BUTTON_PRESS, x, y);
        quorvane::testing::sendButtonEvent(target, GDK_BUTTON_RELEASE, x, y);
        pump();
    }
    void confirm() {
        gtk_button_clicked(GTK_BUTTON(one("picker-confirm")));
        pump();
    }

    platform::Future<std::optional<CivilDate>> openDate(CivilDate initial, CivilDate first, CivilDate last) {
        platform::DatePickerOptions o;
        o.initialDate = initial;
        o.firstDate = first;
        o.lastDate = last;
        o.helpText = "When did you start?";
        o.locale = "en_US";
        auto f = platform::showDatePicker(*below, o);
        pump();
        return f;
    }

    // Selectable from 2020-01-01 to 2040-01-01.
    platform::Future<std::optional<DateRange>> openRange(DateRange initial) {
        platform::DateRangePickerOptions o;
        o.firstDate = CivilDate(2020, 1, 1);
        o.lastDate = CivilDate(2040, 1, 1);
        o.initialRange = initial;
        o.locale = "en_US";
        auto f = platform::showDateRangePicker(*below, o);
        pump();
        return f;
    }

    void screenshot(const std::string& name) {
        const char* dir = std::getenv("QUORVANE_SCREENSHOT_DIR");
        if (!dir) return;
        g_mkdir_with_parents(dir, 0755);
        pump();
        if (auto image = platform::captureWindow(*below)) platform::writeCapture(*image, std::string(dir) + "/" + name + ".png");
    }
};

TEST_F(PickerTest, OpensOnTheNearestDayInsideTheRange) {
    struct Case {
        CivilDate initial;
        CivilDate shown;
        const char* headline;
        const char* month;
        const char* checked;
    };
    const CivilDate first(1990, 1, 1), last(2024, 12, 31);
    const Case cases[] = {
        // A year read from elsewhere, before the range.
        {CivilDate(1985, 6, 15), first, "Mon, Jan 1, 1990", "January 1990", "Monday, January 1, 1990"},
        {CivilDate(2031, 2, 3), last, "Tue, Dec 31, 2024", "December 2024", "Tuesday, December 31, 2024"},
        {CivilDate(2001, 9, 12), CivilDate(2001, 9, 12), "Wed, Sep 12, 2001", "September 2001", "Wednesday, September 12, 2001"},
    };
    for (const Case& c : cases) {
        auto f = openDate(c.initial, first, last);
        EXPECT_EQ(text("date-picker-headline"), c.headline);
        EXPECT_EQ(accessibleName(one("date-picker-month")), c.month);
        EXPECT_EQ(checkedDays(), std::vector<std::string>{c.checked});
        // Confirming at once answers the shown day, never the one handed in.
        confirm();
        ASSERT_TRUE(f.isReady());
        EXPECT_EQ(f.get(), std::optional<CivilDate>(c.shown));
    }
}

TEST_F(PickerTest, EarliestAfterLatestLeavesOnlyTheEarliestDay) {
    EXPECT_EQ(platform::DateBounds::of(CivilDate(2024, 5, 10), CivilDate(2024, 5, 1)),
              (platform::DateBounds{CivilDate(2024, 5, 10), CivilDate(2024, 5, 10)}));
    auto f = openDate(CivilDate(2024, 5, 3), CivilDate(2024, 5, 10), CivilDate(2024, 5, 1));
    int sensitive = 0;
    for (GtkWidget* w : named("date-picker-day"))
        if (gtk_widget_get_child_visible(w) && gtk_widget_get_sensitive(w)) {
            ++sensitive;
            EXPECT_EQ(accessibleName(w), "Friday, May 10, 2024");
        }
    EXPECT_EQ(sensitive, 1);
    EXPECT_FALSE(gtk_widget_get_sensitive(one("date-picker-previous")));
    EXPECT_FALSE(gtk_widget_get_sensitive(one("date-picker-next")));
    confirm();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::optional<CivilDate>(CivilDate(2024, 5, 10)));
}

TEST_F(PickerTest, DisabledDayRefusesTheMouse) {
    auto f = openDate(CivilDate(2024, 3, 15), CivilDate(2024, 3, 10), CivilDate(2024, 3, 20));
    GtkWidget* outside = day("Tuesday, March 5, 2024");
    ASSERT_TRUE(outside);
    EXPECT_FALSE(gtk_widget_get_sensitive(outside));
    EXPECT_FALSE(hasState(outside, ATK_STATE_ENABLED));
    click(outside);
    EXPECT_EQ(checkedDays(), std::vector<std::string>{"Friday, March 15, 2024"});
    EXPECT_EQ(text("date-picker-headline"), "Fri, Mar 15, 2024");
    // The same click on a day inside picks it.
    click(day("Monday, March 18, 2024"));
    EXPECT_EQ(checkedDays(), std::vector<std::string>{"Monday, March 18, 2024"});
    click(day("Thursday, March 21, 2024"));
    confirm();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::optional<CivilDate>(CivilDate(2024, 3, 18)));
}

TEST_F(PickerTest, KeyboardMovesOnlyInsideTheRange) {
    auto f = openDate(CivilDate(2024, 3, 11), CivilDate(2024, 3, 10), CivilDate(2024, 3, 20));
    EXPECT_EQ(focus(), day("Monday, March 11, 2024"));
    key(GDK_KEY_Left);
    EXPECT_EQ(focus(), day("Sunday, March 10, 2024"));
    // Before the earliest day: refused, the cursor stays.
    key(GDK_KEY_Left);
    EXPECT_EQ(focus(), day("Sunday, March 10, 2024"));
    key(GDK_KEY_Up);
    EXPECT_EQ(focus(), day("Sunday, March 10, 2024"));
    key(GDK_KEY_Page_Up);
    EXPECT_EQ(focus(), day("Sunday, March 10, 2024"));
    key(GDK_KEY_Down);
    EXPECT_EQ(focus(), day("Sunday, March 17, 2024"));
    key(GDK_KEY_Down);  // March 24 lies past the latest day
    EXPECT_EQ(focus(), day("Sunday, March 17, 2024"));
    key(GDK_KEY_End);  // the month's end, held at the latest day
    EXPECT_EQ(focus(), day("Wednesday, March 20, 2024"));
    key(GDK_KEY_Right);
    EXPECT_EQ(focus(), day("Wednesday, March 20, 2024"));
    // Moving picks nothing; Enter (or Space) on the cursor's day does.
    EXPECT_EQ(checkedDays(), std::vector<std::string>{"Monday, March 11, 2024"});
    key(GDK_KEY_Return);
    EXPECT_EQ(checkedDays(), std::vector<std::string>{"Wednesday, March 20, 2024"});
    // The month is one tab stop: Tab leaves it for the actions.
    key(GDK_KEY_Tab);
    EXPECT_EQ(focus(), one("picker-cancel"));
    key(GDK_KEY_Tab);
    EXPECT_EQ(focus(), one("picker-confirm"));
    key(GDK_KEY_Return);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::optional<CivilDate>(CivilDate(2024, 3, 20)));
}

TEST_F(PickerTest, KeyboardCrossesMonthsAndEscapeDismisses) {
    auto f = openDate(CivilDate(2024, 1, 31), CivilDate(2023, 1, 1), CivilDate(2025, 1, 1));
    key(GDK_KEY_Right);
    EXPECT_EQ(accessibleName(one("date-picker-month")), "February 2024");
    EXPECT_EQ(focus(), day("Thursday, February 1, 2024"));
    key(GDK_KEY_Page_Down);
    EXPECT_EQ(focus(), day("Friday, March 1, 2024"));
    key(GDK_KEY_Page_Up, GDK_SHIFT_MASK);
    EXPECT_EQ(focus(), day("Wednesday, March 1, 2023"));
    key(GDK_KEY_Escape);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
}

TEST_F(PickerTest, AccessibleNamesAndRoles) {
    auto f = openDate(CivilDate(2024, 3, 15), CivilDate(2024, 3, 1), CivilDate(2024, 4, 30));
    GtkWidget* picked = day("Friday, March 15, 2024");
    ASSERT_TRUE(picked);
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(picked)), ATK_ROLE_TOGGLE_BUTTON);
    EXPECT_TRUE(hasState(picked, ATK_STATE_PRESSED) || hasState(picked, ATK_STATE_CHECKED));
    EXPECT_EQ(accessibleName(one("date-picker-previous")), "Previous month");
    EXPECT_EQ(accessibleName(one("date-picker-next")), "Next month");
    EXPECT_EQ(accessibleName(one("date-picker-year")), "Year");
    EXPECT_FALSE(gtk_widget_get_sensitive(one("date-picker-previous")));
    // The dialog is named by its help text.
    bool dialogNamed = false;
    for (GtkWidget* w = picked; w; w = gtk_widget_get_parent(w)) {
        AtkObject* a = gtk_widget_get_accessible(w);
        if (atk_object_get_role(a) == ATK_ROLE_DIALOG) dialogNamed = accessibleName(w) == "When did you start?";
    }
    EXPECT_TRUE(dialogNamed);
    gtk_button_clicked(GTK_BUTTON(one("date-picker-next")));
    pump();
    EXPECT_EQ(accessibleName(one("date-picker-month")), "April 2024");
    EXPECT_FALSE(gtk_widget_get_sensitive(one("date-picker-next")));
    EXPECT_TRUE(day("Tuesday, April 30, 2024"));
    gtk_button_clicked(GTK_BUTTON(one("picker-cancel")));
    pump();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::nullopt);
}

TEST_F(PickerTest, RangePickerClampsAndPicksTwoEnds) {
    auto f = openRange(DateRange{CivilDate(2019, 12, 30), CivilDate(2020, 1, 3)});
    EXPECT_EQ(text("date-picker-headline"), "Jan 1, 2020 \u2013 Jan 3, 2020");
    EXPECT_EQ(checkedDays(), (std::vector<std::string>{"Wednesday, January 1, 2020", "Thursday, January 2, 2020",
                                                        "Friday, January 3, 2020"}));
    click(day("Monday, January 13, 2020"));
    EXPECT_EQ(text("date-picker-headline"), "Jan 13, 2020 \u2013 End date");
    EXPECT_FALSE(gtk_widget_get_sensitive(one("picker-confirm")));
    click(day("Friday, January 10, 2020"));  // before the start: a new start
    click(day("Friday, January 17, 2020"));
    EXPECT_EQ(checkedDays().size(), 8u);
    EXPECT_TRUE(gtk_widget_get_sensitive(one("picker-confirm")));
    confirm();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::optional<DateRange>(DateRange{CivilDate(2020, 1, 10), CivilDate(2020, 1, 17)}));
}

TEST_F(PickerTest, TimePickerFollowsTheDesktopClockFormat) {
    ASSERT_TRUE(kMemorySettings);
    ASSERT_STREQ(g_getenv("GSETTINGS_BACKEND"), "memory");
    struct Case {
        const char* clockFormat;
        double lowestHour, highestHour;
        int shownHour;
        bool dayPeriods;
        TimeOfDay answer;
    };
    const Case cases[] = {
        // 13:05 shows as 1 PM; choosing AM answers 1:05.
        {"12h", 1, 12, 1, true, TimeOfDay{1, 5}},
        {"24h", 0, 23, 13, false, TimeOfDay{13, 5}},
    };
    for (const Case& c : cases) {
        ClockFormat format(c.clockFormat);
        platform::TimePickerOptions o;
        o.initialTime = TimeOfDay{13, 5};
        o.helpText = "New start time";
        o.locale = "en_GB";  // a 24-hour locale: the desktop decides over it
        auto f = platform::showTimePicker(*below, o);
        pump();
        auto* hour = GTK_SPIN_BUTTON(one("time-picker-hour"));
        double low = 0, high = 0;
        gtk_spin_button_get_range(hour, &low, &high);
        EXPECT_EQ(low, c.lowestHour) << c.clockFormat;
        EXPECT_EQ(high, c.highestHour) << c.clockFormat;
        EXPECT_EQ(gtk_spin_button_get_value_as_int(hour), c.shownHour) << c.clockFormat;
        EXPECT_EQ(named("time-picker-pm").size(), c.dayPeriods ? 1u : 0u) << c.clockFormat;
        if (c.dayPeriods) {
            EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(one("time-picker-pm"))));
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(one("time-picker-am")), TRUE);
        }
        confirm();
        ASSERT_TRUE(f.isReady());
        EXPECT_EQ(f.get(), std::optional<TimeOfDay>(c.answer)) << c.clockFormat;
    }
}

TEST_F(PickerTest, TimePickerByKeyboard) {
    platform::TimePickerOptions o;
    o.initialTime = TimeOfDay{23, 58};
    o.use24HourClock = true;
    auto f = platform::showTimePicker(*below, o);
    pump();
    GtkWidget* hour = one("time-picker-hour");
    GtkWidget* minute = one("time-picker-minute");
    EXPECT_EQ(accessibleName(hour), "Hour");
    EXPECT_EQ(accessibleName(minute), "Minute");
    EXPECT_EQ(focus(), hour);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(minute)), "58");
    key(GDK_KEY_Up);  // wraps past 23
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(hour)), 0);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(hour)), "00");
    key(GDK_KEY_Tab);
    EXPECT_EQ(focus(), minute);
    // Typed text counts without leaving the field.
    gtk_editable_select_region(GTK_EDITABLE(minute), 0, -1);
    for (guint k : {GDK_KEY_0, GDK_KEY_7}) key(k);
    key(GDK_KEY_Return);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), std::optional<TimeOfDay>(TimeOfDay{0, 7}));
}

TEST_F(PickerTest, Screenshots) {
    GtkSettings* settings = gtk_settings_get_default();
    for (bool dark : {false, true}) {
        g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
                     nullptr);
        const std::string suffix = dark ? "-dark" : "-light";
        {
            auto f = openDate(CivilDate(2024, 3, 15), CivilDate(2024, 3, 6), CivilDate(2024, 3, 26));
            screenshot("picker-date" + suffix);
            key(GDK_KEY_Escape);
        }
        {
            auto f = openRange(DateRange{CivilDate(2025, 4, 14), CivilDate(2025, 4, 18)});
            screenshot("picker-range" + suffix);
            key(GDK_KEY_Escape);
        }
        for (bool h24 : {false, true}) {
            platform::TimePickerOptions o;
            o.initialTime = TimeOfDay{17, 30};
            o.helpText = "At";
            o.use24HourClock = h24;
            o.locale = "en_US";
            auto f = platform::showTimePicker(*below, o);
            pump();
            screenshot(std::string("picker-time-") + (h24 ? "24h" : "12h") + suffix);
            key(GDK_KEY_Escape);
        }
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    EXPECT_EQ(host->layerCount(), 0);
}

}  // namespace
