#pragma once
// The form of one recurring work pattern: name, type, weeks of the month,
// location, each weekday's hours with breaks and notes, the dates it holds
// between and its priority. It writes nothing: Save hands the finished
// pattern to the host, which sends it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/schedule/organization_location.h"
#include "app/models/schedule/schedule_pattern.h"
#include "app/models/schedule/work_schedule_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"
#include "platform/ui/pickers.h"

namespace Gtk {
class CheckButton;
class ComboBoxText;
class Entry;
class Label;
class Spinner;
}  // namespace Gtk
namespace platform {
class ProviderContainer;
class SegmentedControl;
class SelectableButton;
class ValueSlider;
}  // namespace platform

namespace quorvane {

// "Monday" .. "Sunday" for days 1 to 7.
const std::string& patternDayName(int dayOfWeek);

// A bordered field showing a "HH:mm" time. A required one shows the raw text
// when it does not read and opens the picker at 9:00; an optional one shows
// "--:--", opens at 12:00 and has a mark that clears it.
class PatternTimeField : public Gtk::Box {
public:
    PatternTimeField(std::string label, std::string value, bool optional, std::function<void(std::string)> onChanged);
    ~PatternTimeField() override;
    std::string displayValue() const;
    platform::TimeOfDay pickerStart() const;
    Gtk::Button& chip() { return chip_; }
    // Null for a required field or an empty value.
    Gtk::Button* clearMark() const { return clear_; }

private:
    platform::Future<void> pick();

    std::string label_;
    std::string value_;
    bool optional_;
    std::function<void(std::string)> onChanged_;
    Gtk::Button chip_;
    Gtk::Button* clear_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class SchedulePatternEditor : public Gtk::Box {
public:
    using OnSave = std::function<void(SchedulePatternModel)>;
    // `container` gives the business-hours lookup; it outlives the editor.
    SchedulePatternEditor(SchedulePatternModel pattern, std::vector<OrganizationLocationModel> locations,
                          platform::ProviderContainer* container, platform::CivilDate today, OnSave onSave,
                          std::function<void()> onCancel);
    ~SchedulePatternEditor() override;

    // In a dialog over `from`: the finished pattern on Save, nothing on Cancel.
    static platform::Future<std::optional<SchedulePatternModel>> open(
        Gtk::Widget& from, platform::ProviderContainer* container, SchedulePatternModel pattern,
        std::vector<OrganizationLocationModel> locations, platform::CivilDate today);

    void setName(const std::string& text);
    PatternType patternType() const { return patternType_; }
    void setPatternType(PatternType type);
    const std::vector<int>& weeksOfMonth() const { return weeks_; }
    // Ticking appends, unticking removes.
    void setWeekTicked(int week, bool ticked);
    void setUseLastFullWeek(bool on);
    const std::optional<SchedulePatternDayModel>& day(int dayOfWeek) const;
    void toggleDay(int dayOfWeek, bool on);
    void updateDay(int dayOfWeek, SchedulePatternDayModel record);
    void setDayNotes(int dayOfWeek, const std::string& text);
    // Copies an on day's hours, breaks and notes to each target.
    void copyDayTo(int source, const std::vector<int>& targets);
    void applyToWeekdays();
    void applyToAllDays();
    const std::optional<std::string>& locationId() const { return locationId_; }
    void selectLocation(std::optional<std::string> id);
    platform::Future<void> applyLocationDefaultHours(bool quiet);
    // Replaces the seven days with the schedule's open ones; false, changing
    // nothing, when none is open.
    bool applyScheduleTemplate(const WorkScheduleModel& schedule);
    void setEffectiveFrom(std::optional<platform::CivilDate> date);
    void setEffectiveUntil(std::optional<platform::CivilDate> date);
    void setPriority(int priority);
    bool isLoadingLocationHours() const { return loadingHours_; }

    // The pattern Save hands over, or, when it is refused, the reason.
    struct Built {
        std::optional<SchedulePatternModel> pattern;
        std::string refusal;
    };
    Built build() const;
    // Hands the pattern over, or shows why not.
    void save();

    // The picker's bounds and start for a date field showing `value`.
    static platform::DatePickerOptions datePickerOptions(std::optional<platform::CivilDate> value,
                                                         platform::CivilDate today);

    // The last message shown, for hosts and tests.
    const std::string& lastMessage() const { return lastMessage_; }
    Gtk::Button& saveButton() const { return *save_; }
    Gtk::Button* locationHoursButton() const { return hoursButton_; }
    Gtk::Widget& dayRow(int dayOfWeek) const { return *rows_[static_cast<std::size_t>(dayOfWeek - 1)]; }
    Gtk::Widget& weeksSection() const { return *weeksBox_; }

private:
    void buildForm();
    void refreshDay(int dayOfWeek);
    void refreshWeeks();
    void refreshLocationButton();
    void refreshDate(bool until);
    void applyBulk(int lastTarget);
    bool hasAnyConfiguredDays() const;
    const OrganizationLocationModel* selectedLocation() const;
    void message(const std::string& text);
    platform::Future<void> editNotes(int dayOfWeek);
    platform::Future<void> copyDayDialog(int dayOfWeek);
    platform::Future<void> pickDate(bool until);

    SchedulePatternModel pattern_;
    std::vector<OrganizationLocationModel> locations_;
    platform::ProviderContainer* container_;
    platform::CivilDate today_;
    OnSave onSave_;
    std::function<void()> onCancel_;

    std::string name_;
    PatternType patternType_ = PatternType::weekly;
    std::vector<int> weeks_;
    bool useLastFullWeek_ = false;
    std::optional<platform::CivilDate> effectiveFrom_;
    std::optional<platform::CivilDate> effectiveUntil_;
    int priority_ = 0;
    std::optional<std::string> locationId_;
    std::array<std::optional<SchedulePatternDayModel>, 7> days_;
    bool loadingHours_ = false;
    std::string lastMessage_;

    Gtk::Entry* nameEntry_ = nullptr;
    platform::SegmentedControl* typeControl_ = nullptr;
    Gtk::ComboBoxText* location_ = nullptr;
    Gtk::Button* hoursButton_ = nullptr;
    Gtk::Spinner* hoursSpinner_ = nullptr;
    Gtk::Box* weeksBox_ = nullptr;
    std::array<platform::SelectableButton*, 5> weekChips_{};
    platform::SelectableButton* lastFullWeek_ = nullptr;
    std::array<Gtk::Box*, 7> rows_{};
    std::array<Gtk::CheckButton*, 7> dayChecks_{};
    std::array<Gtk::Box*, 7> dayDetails_{};
    std::array<Gtk::Box*, 2> dateBoxes_{};
    platform::ValueSlider* priorityScale_ = nullptr;
    Gtk::Label* priorityLabel_ = nullptr;
    Gtk::Button* save_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
