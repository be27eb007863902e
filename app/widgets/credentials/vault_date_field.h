#pragma once
// A read-only date field: its label, the chosen day and a calendar mark,
// or, for an optional field holding a day, a "Clear" button instead; a
// press (click, Enter or Space) opens the day picker, bounded from
// 1 January 1950 to today, or to 1 January thirty years ahead when future
// days are allowed. The value is vault date text ("yyyy-MM-dd"). A field
// limited to the past is checked at once whenever it holds a day; the
// others only when their form asks (validate), and a change hides what
// that showed.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"

namespace quorvane {

class VaultDateField : public Gtk::Box {
public:
    struct Params {
        std::string label;
        std::optional<std::string> value;
        // The picked day, or none when cleared.
        std::function<void(const std::optional<std::string>&)> onChanged;
        // Adds " *" to the label; an empty value is then refused.
        bool required = false;
        bool allowFuture = false;
        // None: the local calendar's today.
        std::function<platform::CivilDate()> today;
        std::string key;
    };
    explicit VaultDateField(Params params);
    ~VaultDateField() override;

    // The message for the value as it stands, or none.
    std::optional<std::string> check() const;
    // Shows check()'s message under the field; true when there is none.
    bool validate();
    void setValue(std::optional<std::string> value);
    const std::optional<std::string>& value() const { return value_; }
    // The day picker's range for these settings.
    static platform::CivilDate firstDay();
    static platform::CivilDate lastDay(bool allowFuture, platform::CivilDate today);

    Gtk::Button& button() { return button_; }
    // Shown for an optional field holding a day.
    Gtk::Button& clearButton() { return clear_; }
    const Gtk::Widget& calendarMark() const { return *calendar_; }
    std::string shownText() const { return shown_.get_text(); }
    std::string captionText() const { return caption_.get_text(); }
    const Gtk::Label& errorLabel() const { return error_; }
    platform::Future<void> pick();

private:
    void refresh();
    // Checks at once where the value is a day limited to the past; else
    // takes down what an earlier check showed.
    void recheck();
    void change(std::optional<std::string> value);
    platform::CivilDate today() const;

    Params params_;
    std::optional<std::string> value_;
    Gtk::Box frame_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Button button_;
    Gtk::Button clear_;
    Gtk::Widget* calendar_ = nullptr;
    Gtk::Label caption_;
    Gtk::Label shown_;
    Gtk::Label error_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
