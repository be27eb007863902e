#pragma once
// Starting a calibration round in a school ("/calibration/schools/:schoolId/new"):
// a name, one rubric version, 3 to 10 submitted cases, at least two faculty
// graders, a due day and the two reveal options. Creating it lands on the
// new round's page in this page's place.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"
#include "platform/time/civil_date.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"
#include "platform/ui/pickers.h"

namespace quorvane {

class MTextField;
class PageBar;

// "today" for the due day's picker.
extern const platform::Provider<const platform::Clock*> calibrationCreateClockProvider;

// The rubric's entry: "Endo rubric (v2)", "(v3, Quorvane default)".
std::string calibrationRubricText(const CalibrationRubricOption& rubric);
// The picker of the due day: today to 365 days ahead, opening on the
// current day or 14 days ahead.
platform::DatePickerOptions calibrationDuePickerOptions(platform::CivilDate today,
                                                        const std::optional<platform::DateTime>& current);
// The picked day's end, 23:59 local time.
platform::DateTime calibrationDueAt(platform::CivilDate day);

// Ids in the order they were chosen; choosing again after clearing moves to
// the end.
class CalibrationChosenIds {
public:
    bool contains(const std::string& id) const;
    void add(const std::string& id);
    void remove(const std::string& id);
    std::size_t size() const { return ids_.size(); }
    const std::vector<std::string>& ids() const { return ids_; }

private:
    std::vector<std::string> ids_;
};

struct CalibrationCreateForm {
    std::string name;
    std::optional<std::string> rubricId;
    CalibrationChosenIds cases;
    CalibrationChosenIds graders;
    std::optional<platform::DateTime> dueAt;
    bool hideResults = false;
    bool showCaseText = false;

    static constexpr std::size_t kMinCases = 3;
    static constexpr std::size_t kMaxCases = 10;
    // The first rule the form breaks, in order, or none.
    std::optional<std::string> problem() const;
};

class CreateCalibrationRoundPage : public Gtk::Box {
public:
    CreateCalibrationRoundPage(platform::ProviderContainer& container, std::string schoolSpaceId);
    ~CreateCalibrationRoundPage() override;

    // "loading", "error" or "form".
    std::string shownState() const { return state_; }
    std::string title() const;
    std::string messageText() const;
    const CalibrationCreateForm& form() const { return form_; }
    bool busy() const { return busy_; }

    Gtk::Button* submitButton() const { return submit_; }
    MTextField* nameField() const { return name_; }
    Gtk::ComboBoxText* rubricBox() const { return rubric_; }
    Gtk::CheckButton* caseBox(const std::string& submissionId) const;
    Gtk::CheckButton* graderBox(const std::string& facultyId) const;
    Gtk::Label* casesHeading() const { return casesHeading_; }
    Gtk::Label* gradersHeading() const { return gradersHeading_; }
    Gtk::Label* dueText() const { return dueText_; }
    Gtk::Button* dueButton() const { return dueButton_; }
    Gtk::Switch* hideResultsSwitch() const { return hideResults_; }
    Gtk::Switch* showCaseTextSwitch() const { return showCaseText_; }

    platform::Future<void> create();
    platform::Future<void> pickDue();

private:
    void render();
    Gtk::Widget* buildForm(const CalibrationCandidates& candidates);
    void refreshLabels();
    void setBusy(bool on);

    platform::ProviderContainer& container_;
    std::string schoolId_;
    CalibrationCreateForm form_;
    bool busy_ = false;
    std::string state_ = "loading";
    PageBar* bar_ = nullptr;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* shown_ = nullptr;
    Gtk::Widget* message_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    Gtk::Label* submitLabel_ = nullptr;
    Gtk::Widget* submitSpinner_ = nullptr;
    MTextField* name_ = nullptr;
    Gtk::ComboBoxText* rubric_ = nullptr;
    std::map<std::string, Gtk::CheckButton*> caseBoxes_;
    std::map<std::string, Gtk::CheckButton*> graderBoxes_;
    Gtk::Label* casesHeading_ = nullptr;
    Gtk::Label* gradersHeading_ = nullptr;
    Gtk::Label* dueText_ = nullptr;
    Gtk::Button* dueButton_ = nullptr;
    Gtk::Switch* hideResults_ = nullptr;
    Gtk::Switch* showCaseText_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
