#pragma once
// The form of one dated exception: its type, the hours it needs, an
// alternate location and a reason. It writes nothing: saving hands the
// draft back to the schedule editor, which sends it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/schedule/organization_location.h"
#include "app/views/schedule/dialogs/schedule_exception_writes.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"

namespace Gtk {
class ComboBoxText;
class Label;
class TextView;
}  // namespace Gtk

namespace quorvane {

// An outlined field showing a time, "Select" while there is none; a click
// opens the time picker at the time shown, else at 9:00.
class ScheduleTimeChooser : public Gtk::Button {
public:
    ScheduleTimeChooser(std::string label, std::optional<std::string> value,
                        std::function<void(std::string)> onChanged);
    ~ScheduleTimeChooser() override;
    // "HH:mm", or what was given.
    const std::optional<std::string>& value() const { return value_; }
    void setValue(std::optional<std::string> value);
    std::string displayValue() const;

private:
    void on_clicked() override;
    platform::Future<void> pick();

    std::string label_;
    std::optional<std::string> value_;
    std::function<void(std::string)> onChanged_;
    Gtk::Label* shown_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class ScheduleExceptionEditor : public Gtk::Box {
public:
    using Close = std::function<void(std::optional<ScheduleExceptionDraft>)>;
    // Editing when `existing` is given: its type, hours, location and reason
    // fill the form.
    ScheduleExceptionEditor(platform::CivilDate date, std::vector<OrganizationLocationModel> locations,
                            std::optional<ScheduleExceptionModel> existing, Close close);

    // Over `from`; the draft on Save, nothing on Cancel or a click outside.
    static platform::Future<std::optional<ScheduleExceptionDraft>> open(
        Gtk::Widget& from, platform::CivilDate date, std::vector<OrganizationLocationModel> locations,
        std::optional<ScheduleExceptionModel> existing = std::nullopt);

    // "Add Exception (3/7/2025)" or "Edit Exception (3/7/2025)".
    std::string title() const { return title_; }
    ExceptionType type() const { return type_; }
    void setType(ExceptionType type);
    bool canSave() const;
    ScheduleTimeChooser& startChooser() const { return *start_; }
    ScheduleTimeChooser& endChooser() const { return *end_; }
    Gtk::ComboBoxText& locationChooser() const { return *location_; }
    Gtk::Button& saveButton() const { return *save_; }
    void setReason(const std::string& text);
    // What Save hands back.
    ScheduleExceptionDraft draft() const;

private:
    void refresh();

    std::string title_;
    ExceptionType type_ = ExceptionType::dayOff;
    std::vector<OrganizationLocationModel> locations_;
    std::optional<std::string> alternateLocationId_;
    std::optional<std::string> startTime_;
    std::optional<std::string> endTime_;
    Close close_;
    Gtk::ComboBoxText* typeBox_ = nullptr;
    Gtk::Box* hours_ = nullptr;
    Gtk::Box* locationRow_ = nullptr;
    ScheduleTimeChooser* start_ = nullptr;
    ScheduleTimeChooser* end_ = nullptr;
    Gtk::ComboBoxText* location_ = nullptr;
    Gtk::TextView* reason_ = nullptr;
    Gtk::Button* save_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
