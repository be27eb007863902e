#pragma once
// The fields of one faculty position: the institution, the title, the
// department (the administrative area for deans), the primary switch and
// the dates. They keep no value of their own: the owner passes every value
// in through update() and hears every change through the callbacks; the
// owner validates and saves.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/invite_faculty_title.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"
#include "platform/ui/pickers.h"

namespace Gtk {
class CheckButton;
class ComboBoxText;
class Label;
class Switch;
}  // namespace Gtk
namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The 20 departments, "Other" last.
const std::vector<std::string>& academicDepartments();
// The 10 areas a dean oversees, "Other" last.
const std::vector<std::string>& academicAdministrativeAreas();
// Dean, senior associate, associate and assistant dean.
bool isAdministrativeFacultyTitle(std::optional<InviteFacultyTitle> title);
// The department options for the title.
const std::vector<std::string>& academicDepartmentOptions(std::optional<InviteFacultyTitle> title);
// Whether picking `picked` over `current` changes the department's options.
bool academicTitleChangeClearsDepartment(std::optional<InviteFacultyTitle> current,
                                         std::optional<InviteFacultyTitle> picked);
// "Jan 5, 2024" in US English: the locale's abbreviated month-day-year.
std::string academicDateText(const platform::DateTime& day, const std::string& locale = {});

// The picker of the start or the end date: from Jan 1, 1950 (the end from a
// set start) to today, opening on the field's date or today.
platform::DatePickerOptions academicDatePickerOptions(bool start, const std::optional<platform::DateTime>& startDate,
                                                      const std::optional<platform::DateTime>& shown,
                                                      const platform::CivilDate& today);

// One entry of the title list: a listed title, or the legacy text (no value).
struct AcademicTitleEntry {
    std::optional<InviteFacultyTitle> title;
    std::string label;
};
std::vector<AcademicTitleEntry> academicTitleEntries(std::optional<InviteFacultyTitle> selected,
                                                     const std::optional<std::string>& legacyTitle);

class DentalSchoolSelectorCompact;

class AcademicAffiliationFormFields : public Gtk::Box {
public:
    struct Params {
        std::optional<DentalSchoolModel> selectedSchool;
        std::function<void(const DentalSchoolModel&)> onSchoolChanged;
        bool lockInstitution = false;
        // Shown in place of any school picker; managed, taken once.
        Gtk::Widget* institutionDisplay = nullptr;
        std::optional<InviteFacultyTitle> selectedTitle;
        std::function<void(std::optional<InviteFacultyTitle>)> onTitleChanged;
        std::optional<std::string> legacyTitle;
        std::optional<std::string> department;
        std::function<void(std::optional<std::string>)> onDepartmentChanged;
        bool isPrimary = false;
        std::function<void(bool)> onPrimaryChanged;
        std::optional<platform::DateTime> startDate;
        std::optional<platform::DateTime> endDate;
        bool isCurrent = true;
        std::function<void(platform::DateTime)> onStartDateChanged;
        std::function<void(platform::DateTime)> onEndDateChanged;
        std::function<void(bool)> onCurrentChanged;
    };
    AcademicAffiliationFormFields(platform::ProviderContainer& container, Params params);
    ~AcademicAffiliationFormFields() override;

    // The owner's values after a change.
    void update(Params params);

    // What a pick in each list does; `index` counts the shown entries.
    void pickTitleEntry(std::size_t index);
    void pickDepartment(const std::string& department);
    // Opens the date picker of the start or the end date.
    platform::Future<void> pickDate(bool start);

    const std::vector<AcademicTitleEntry>& titleEntries() const { return titleEntries_; }
    const std::vector<std::string>& departmentOptions() const { return *departments_; }
    std::string departmentHeading() const;
    // The entry shown in each list, empty when the hint shows.
    std::string shownTitle() const;
    std::string shownDepartment() const;
    std::string startDateText() const;
    std::string endDateText() const;
    bool endDateShown() const;

private:
    void buildInstitution();
    void refresh();

    platform::ProviderContainer& container_;
    Params params_;
    std::vector<AcademicTitleEntry> titleEntries_;
    const std::vector<std::string>* departments_ = nullptr;
    bool refreshing_ = false;

    Gtk::Box* institution_ = nullptr;
    DentalSchoolSelectorCompact* selector_ = nullptr;
    Gtk::ComboBoxText* title_ = nullptr;
    Gtk::Label* titleHint_ = nullptr;
    Gtk::Box* departmentHeading_ = nullptr;
    Gtk::ComboBoxText* department_ = nullptr;
    Gtk::Label* departmentHint_ = nullptr;
    Gtk::Switch* primary_ = nullptr;
    Gtk::CheckButton* current_ = nullptr;
    Gtk::Button* start_ = nullptr;
    Gtk::Label* startText_ = nullptr;
    Gtk::Box* endBox_ = nullptr;
    Gtk::Button* end_ = nullptr;
    Gtk::Label* endText_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
