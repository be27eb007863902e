#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>

#include <cstdio>

#include "platform/time/date_format.h"
#include "platform/time/date_time.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picker_parts.h"
#include "platform/ui/pickers.h"

namespace platform {

namespace {

Gtk::SpinButton* makeTimeField(const char* name, const char* accessibleName, int low, int high, int value,
                               bool twoDigits) {
    auto* field = Gtk::make_managed<Gtk::SpinButton>();
    field->set_name(name);
    field->set_range(low, high);
    field->set_increments(1, name[0] == 'h' ? 3 : 5);
    field->set_wrap(true);
    field->set_numeric(true);
    field->set_width_chars(2);
    gtk_orientable_set_orientation(GTK_ORIENTABLE(field->gobj()), GTK_ORIENTATION_VERTICAL);
    field->get_style_context()->add_class("quorvane-time-field");
    // Large digits through the text's own attributes: some themes size the
    // entry's text themselves.
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_scale_new(2.0));
    gtk_entry_set_attributes(GTK_ENTRY(field->gobj()), attrs);
    pango_attr_list_unref(attrs);
    field->set_value(value);
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(field->gobj())), accessibleName);
    field->set_tooltip_text(accessibleName);
    if (twoDigits) {
        field->signal_output().connect([field] {
            char text[8];
            std::snprintf(text, sizeof text, "%02d", field->get_value_as_int());
            field->set_text(text);
            return true;
        });
    }
    return field;
}

// The locale's names of the two halves of the day ("AM", "PM").
std::string dayPeriodName(bool afternoon, const std::string& locale) {
    return formatDatePattern(DateTime::utc(2000, 1, 1, afternoon ? 15 : 9), "a", locale);
}

}  // namespace

Future<std::optional<TimeOfDay>> showTimePicker(Gtk::Widget& context, TimePickerOptions options) {
    detail::ensurePickerStyles();
    const bool h24 = options.use24HourClock ? *options.use24HourClock : uses24HourClock(options.locale);
    DialogBuilder<TimeOfDay> build = [options, h24](std::shared_ptr<DialogHandle<TimeOfDay>> handle) -> Gtk::Widget* {
        const TimeOfDay initial = TimeOfDay::isValid(options.initialTime.hour, options.initialTime.minute)
                                      ? options.initialTime
                                      : TimeOfDay{};
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        fields->set_halign(Gtk::ALIGN_CENTER);
        const int shownHour = h24 ? initial.hour : (initial.hour % 12 == 0 ? 12 : initial.hour % 12);
        Gtk::SpinButton* hour = makeTimeField("time-picker-hour", "Hour", h24 ? 0 : 1, h24 ? 23 : 12, shownHour, h24);
        Gtk::SpinButton* minute = makeTimeField("time-picker-minute", "Minute", 0, 59, initial.minute, true);
        auto* colon = Gtk::make_managed<Gtk::Label>(":");
        colon->get_style_context()->add_class("quorvane-picker-headline");
        fields->pack_start(*hour, Gtk::PACK_SHRINK);
        fields->pack_start(*colon, Gtk::PACK_SHRINK);
        fields->pack_start(*minute, Gtk::PACK_SHRINK);
        Gtk::RadioButton* pm = nullptr;
        if (!h24) {
            auto* periods = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            periods->set_valign(Gtk::ALIGN_CENTER);
            auto* am = Gtk::make_managed<Gtk::RadioButton>(dayPeriodName(false, options.locale));
            pm = Gtk::make_managed<Gtk::RadioButton>(dayPeriodName(true, options.locale));
            am->set_name("time-picker-am");
            pm->set_name("time-picker-pm");
            pm->join_group(*am);
            for (Gtk::RadioButton* b : {am, pm}) {
                b->set_mode(false);  // drawn as toggle buttons
                b->get_style_context()->add_class("quorvane-day-period");
                periods->pack_start(*b, Gtk::PACK_SHRINK);
            }
            (initial.hour >= 12 ? pm : am)->set_active(true);
            fields->pack_start(*periods, Gtk::PACK_SHRINK);
        }
        std::weak_ptr<DialogHandle<TimeOfDay>> weak = handle;
        auto confirm = [weak, hour, minute, pm] {
            auto h = weak.lock();
            if (!h) return;
            // Text typed into a field counts even before it left the field.
            hour->update();
            minute->update();
            int value = hour->get_value_as_int();
            if (pm) value = value % 12 + (pm->get_active() ? 12 : 0);
            h->close(TimeOfDay{value, minute->get_value_as_int()});
        };
        auto actions = detail::makePickerActions(
            options.cancelLabel, options.confirmLabel,
            [weak] {
                if (auto h = weak.lock()) h->dismiss();
            },
            confirm);
        // Enter in a field confirms, as the dialog's default action.
        hour->signal_activate().connect(confirm);
        minute->signal_activate().connect(confirm);
        hour->signal_map().connect([hour] { hour->grab_focus(); });
        body->pack_start(*fields, Gtk::PACK_SHRINK);
        body->pack_start(*actions.row, Gtk::PACK_SHRINK);
        return body;
    };
    return showDialog<TimeOfDay>(context, std::move(build), DialogOptions{options.helpText});
}

}  // namespace platform
