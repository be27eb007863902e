#include "app/widgets/profile/shared/academic_affiliation_form_fields.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/switch.h>

#include <algorithm>

#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/time/civil_date.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"
#include "platform/ui/pickers.h"

namespace quorvane {

namespace {

Gtk::Label* fieldLine(const std::string& text, const char* cssClass = nullptr) {
    Gtk::Label* l = profilePickerLine(text, cssClass);
    l->set_line_wrap(false);
    return l;
}

// A combo box with a hint over it while nothing is chosen.
Gtk::Widget* hintedCombo(Gtk::ComboBoxText*& combo, Gtk::Label*& hint, const std::string& hintText,
                         const std::string& key) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    combo = Gtk::make_managed<Gtk::ComboBoxText>();
    combo->set_name(key);
    overlay->add(*combo);
    hint = fieldLine(hintText, "profile-picker-hint");
    hint->set_margin_start(12);
    hint->set_halign(Gtk::ALIGN_START);
    hint->set_valign(Gtk::ALIGN_CENTER);
    hint->get_style_context()->add_class("dim-label");
    a11y::exclude(*hint);
    // Shown only while nothing is chosen, whatever the dialog shows.
    hint->set_no_show_all(true);
    overlay->add_overlay(*hint);
    overlay->set_overlay_pass_through(*hint, true);
    return overlay;
}

// A framed, focusable field with the label above, the date or "Select date"
// and a calendar icon at its end.
Gtk::Box* dateField(const std::string& label, Gtk::Button*& button, Gtk::Label*& text, const std::string& key) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->pack_start(*fieldLine(label, "profile-picker-heading"), Gtk::PACK_SHRINK);
    button = Gtk::make_managed<Gtk::Button>();
    button->set_name(key);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    text = fieldLine("Select date");
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*Gtk::make_managed<MIcon>("calendar_today", 18), Gtk::PACK_SHRINK);
    button->add(*row);
    box->pack_start(*button, Gtk::PACK_SHRINK);
    return box;
}

platform::CivilDate todayLocal() { return platform::CivilDate::fromDateTime(platform::Clock::system().now()); }

}  // namespace

const std::vector<std::string>& academicDepartments() {
    static const std::vector<std::string> list{"Oral and Maxillofacial Surgery",
                                               "Orthodontics and Dentofacial Orthopedics",
                                               "Endodontics",
                                               "Periodontics",
                                               "Prosthodontics",
                                               "Pediatric Dentistry",
                                               "Oral and Maxillofacial Pathology",
                                               "Oral and Maxillofacial Radiology",
                                               "General Dentistry",
                                               "Restorative Dentistry",
                                               "Oral Biology",
                                               "Dental Materials Science",
                                               "Anatomy and Cell Biology",
                                               "Microbiology and Immunology",
                                               "Pharmacology",
                                               "Community Dentistry",
                                               "Public Health Dentistry",
                                               "Dental Hygiene",
                                               "Private Practice",
                                               "Other"};
    return list;
}

const std::vector<std::string>& academicAdministrativeAreas() {
    static const std::vector<std::string> list{"Academic Affairs",    "Clinical Affairs",   "Research",
                                               "Student Affairs",     "Faculty Affairs",    "External Relations",
                                               "Finance and Administration", "Continuing Education", "Admissions",
                                               "Other"};
    return list;
}

bool isAdministrativeFacultyTitle(std::optional<InviteFacultyTitle> title) {
    if (!title) return false;
    switch (*title) {
        case InviteFacultyTitle::dean:
        case InviteFacultyTitle::seniorAssociateDean:
        case InviteFacultyTitle::associateDean:
        case InviteFacultyTitle::assistantDean: return true;
        default: return false;
    }
}

const std::vector<std::string>& academicDepartmentOptions(std::optional<InviteFacultyTitle> title) {
    return isAdministrativeFacultyTitle(title) ? academicAdministrativeAreas() : academicDepartments();
}

bool academicTitleChangeClearsDepartment(std::optional<InviteFacultyTitle> current,
                                         std::optional<InviteFacultyTitle> picked) {
    return picked && isAdministrativeFacultyTitle(picked) != isAdministrativeFacultyTitle(current);
}

std::string academicDateText(const platform::DateTime& day, const std::string& locale) {
    return platform::formatDateSkeleton(day, "yMMMd", locale);
}

platform::DatePickerOptions academicDatePickerOptions(bool start, const std::optional<platform::DateTime>& startDate,
                                                      const std::optional<platform::DateTime>& shown,
                                                      const platform::CivilDate& today) {
    platform::DatePickerOptions options;
    options.firstDate = !start && startDate ? platform::CivilDate::fromDateTime(*startDate) : platform::CivilDate(1950, 1, 1);
    options.lastDate = today;
    options.initialDate = shown ? platform::CivilDate::fromDateTime(*shown) : today;
    options.helpText = start ? "Start Date" : "End Date";
    return options;
}

std::vector<AcademicTitleEntry> academicTitleEntries(std::optional<InviteFacultyTitle> selected,
                                                     const std::optional<std::string>& legacyTitle) {
    std::vector<AcademicTitleEntry> out;
    if (legacyTitle && !selected) out.push_back({std::nullopt, *legacyTitle});
    for (InviteFacultyTitle t : InviteFacultyTitle::selectable()) out.push_back({t, std::string(t.label())});
    return out;
}

AcademicAffiliationFormFields::AcademicAffiliationFormFields(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), params_(std::move(params)) {
    set_name("academic-affiliation-form-fields");
    ensureProfilePickerStyles();
    auto alive = lifetime_.token();

    pack_start(*profilePickerHeading("Institution", true), Gtk::PACK_SHRINK);
    institution_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pack_start(*institution_, Gtk::PACK_SHRINK);
    buildInstitution();

    pack_start(*profilePickerHeading("Faculty Title", true), Gtk::PACK_SHRINK);
    pack_start(*hintedCombo(title_, titleHint_, "Select your title", "academic_title"), Gtk::PACK_SHRINK);
    a11y::nameDropDown(*title_, "Faculty Title");
    title_->signal_changed().connect([this, alive] {
        if (!alive || refreshing_) return;
        const int row = title_->get_active_row_number();
        if (row >= 0) pickTitleEntry(static_cast<std::size_t>(row));
    });

    departmentHeading_ = Gtk::make_managed<Gtk::Box>();
    pack_start(*departmentHeading_, Gtk::PACK_SHRINK);
    pack_start(*hintedCombo(department_, departmentHint_, "Select department", "academic_department"),
               Gtk::PACK_SHRINK);
    department_->signal_changed().connect([this, alive] {
        if (!alive || refreshing_) return;
        const int row = department_->get_active_row_number();
        if (row >= 0 && static_cast<std::size_t>(row) < departments_->size())
            pickDepartment((*departments_)[static_cast<std::size_t>(row)]);
    });

    auto* primaryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* primaryTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    primaryTexts->pack_start(*fieldLine("Primary Affiliation", "profile-picker-heading"), Gtk::PACK_SHRINK);
    primaryTexts->pack_start(*fieldLine("This is my main academic position", "profile-picker-hint"), Gtk::PACK_SHRINK);
    primaryRow->pack_start(*primaryTexts, Gtk::PACK_EXPAND_WIDGET);
    primary_ = Gtk::make_managed<Gtk::Switch>();
    primary_->set_name("academic_primary");
    primary_->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*primary_, "Primary Affiliation");
    primary_->property_active().signal_changed().connect([this, alive] {
        if (!alive || refreshing_ || primary_->get_active() == params_.isPrimary) return;
        if (params_.onPrimaryChanged) params_.onPrimaryChanged(primary_->get_active());
    });
    primaryRow->pack_end(*primary_, Gtk::PACK_SHRINK);
    pack_start(*primaryRow, Gtk::PACK_SHRINK);

    pack_start(*profilePickerHeading("Dates", false), Gtk::PACK_SHRINK);
    pack_start(*dateField("Start Date", start_, startText_, "academic_start_date"), Gtk::PACK_SHRINK);
    start_->signal_clicked().connect([this, alive] {
        if (alive) pickDate(true).ignore();
    });
    current_ = Gtk::make_managed<Gtk::CheckButton>("I currently work here");
    current_->set_name("academic_current");
    current_->signal_toggled().connect([this, alive] {
        if (!alive || refreshing_ || current_->get_active() == params_.isCurrent) return;
        if (params_.onCurrentChanged) params_.onCurrentChanged(current_->get_active());
    });
    pack_start(*current_, Gtk::PACK_SHRINK);
    endBox_ = dateField("End Date", end_, endText_, "academic_end_date");
    endBox_->set_no_show_all(true);
    endBox_->show_all_children();
    end_->signal_clicked().connect([this, alive] {
        if (alive) pickDate(false).ignore();
    });
    pack_start(*endBox_, Gtk::PACK_SHRINK);
    refresh();
}

AcademicAffiliationFormFields::~AcademicAffiliationFormFields() { lifetime_.end(); }

void AcademicAffiliationFormFields::update(Params params) {
    const bool institutionChanged = params.institutionDisplay != params_.institutionDisplay ||
                                    params.lockInstitution != params_.lockInstitution ||
                                    params.selectedSchool.has_value() != params_.selectedSchool.has_value();
    Gtk::Widget* display = params.institutionDisplay;
    params_ = std::move(params);
    // The display is the owner's once; it stays where it was placed.
    if (institutionChanged && !(display && display->get_parent() == institution_)) buildInstitution();
    else if (selector_) {
        DentalSchoolSelectorCompact::Params p{.onSchoolSelected = params_.onSchoolChanged
                                                                      ? params_.onSchoolChanged
                                                                      : [](const DentalSchoolModel&) {},
                                              .label = "Select Dental School",
                                              .initialSchool = params_.selectedSchool,
                                              .enabled = true,
                                              .isRequired = true};
        selector_->setParams(std::move(p));
    }
    refresh();
}

void AcademicAffiliationFormFields::buildInstitution() {
    for (Gtk::Widget* child : institution_->get_children()) institution_->remove(*child);
    selector_ = nullptr;
    if (params_.institutionDisplay) {
        institution_->pack_start(*params_.institutionDisplay, Gtk::PACK_SHRINK);
    } else if (params_.lockInstitution && params_.selectedSchool) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->set_name("academic-institution-locked");
        box->get_style_context()->add_class("profile-picker-header");
        box->pack_start(*Gtk::make_managed<MIcon>("school", 20), Gtk::PACK_SHRINK);
        box->pack_start(*fieldLine(params_.selectedSchool->name), Gtk::PACK_EXPAND_WIDGET);
        box->pack_end(*Gtk::make_managed<MIcon>("lock", 16), Gtk::PACK_SHRINK);
        institution_->pack_start(*box, Gtk::PACK_SHRINK);
    } else {
        selector_ = Gtk::make_managed<DentalSchoolSelectorCompact>(
            container_, DentalSchoolSelectorCompact::Params{
                            .onSchoolSelected = params_.onSchoolChanged ? params_.onSchoolChanged
                                                                        : [](const DentalSchoolModel&) {},
                            .label = "Select Dental School",
                            .initialSchool = params_.selectedSchool,
                            .enabled = true,
                            .isRequired = true});
        institution_->pack_start(*selector_, Gtk::PACK_SHRINK);
    }
    institution_->show_all();
}

void AcademicAffiliationFormFields::refresh() {
    refreshing_ = true;
    titleEntries_ = academicTitleEntries(params_.selectedTitle, params_.legacyTitle);
    title_->remove_all();
    int active = -1;
    for (std::size_t i = 0; i < titleEntries_.size(); ++i) {
        title_->append(titleEntries_[i].label);
        const bool isShown = params_.selectedTitle ? titleEntries_[i].title == params_.selectedTitle
                                                   : !titleEntries_[i].title.has_value();
        if (isShown && active < 0) active = static_cast<int>(i);
    }
    title_->set_active(active);
    titleHint_->set_visible(active < 0);

    const bool administrative = isAdministrativeFacultyTitle(params_.selectedTitle);
    for (Gtk::Widget* child : departmentHeading_->get_children()) departmentHeading_->remove(*child);
    departmentHeading_->pack_start(*profilePickerHeading(administrative ? "Administrative Area" : "Department", true),
                                   Gtk::PACK_SHRINK);
    departmentHeading_->show_all();
    departments_ = &academicDepartmentOptions(params_.selectedTitle);
    department_->remove_all();
    int shownDepartment = -1;
    for (std::size_t i = 0; i < departments_->size(); ++i) {
        department_->append((*departments_)[i]);
        if (params_.department && (*departments_)[i] == *params_.department) shownDepartment = static_cast<int>(i);
    }
    department_->set_active(shownDepartment);
    departmentHint_->set_text(administrative ? "Select area of oversight" : "Select department");
    departmentHint_->set_visible(shownDepartment < 0);
    a11y::nameDropDown(*department_, administrative ? "Administrative Area" : "Department");

    primary_->set_active(params_.isPrimary);
    current_->set_active(params_.isCurrent);
    startText_->set_text(startDateText());
    endText_->set_text(endDateText());
    a11y::setName(*start_, "Start Date, " + startText_->get_text());
    a11y::setName(*end_, "End Date, " + endText_->get_text());
    endBox_->set_visible(!params_.isCurrent);
    refreshing_ = false;
}

void AcademicAffiliationFormFields::pickTitleEntry(std::size_t index) {
    if (index >= titleEntries_.size()) return;
    const std::optional<InviteFacultyTitle> picked = titleEntries_[index].title;
    const std::optional<InviteFacultyTitle> current = params_.selectedTitle;
    // The owner's answer rebuilds the lists; keep copies of what we need.
    auto onTitle = params_.onTitleChanged;
    auto onDepartment = params_.onDepartmentChanged;
    if (onTitle) onTitle(picked);
    if (academicTitleChangeClearsDepartment(current, picked) && onDepartment) onDepartment(std::nullopt);
}

void AcademicAffiliationFormFields::pickDepartment(const std::string& department) {
    if (params_.onDepartmentChanged) params_.onDepartmentChanged(department);
}

platform::Future<void> AcademicAffiliationFormFields::pickDate(bool start) {
    auto alive = lifetime_.token();
    const platform::DatePickerOptions options =
        academicDatePickerOptions(start, params_.startDate, start ? params_.startDate : params_.endDate, todayLocal());
    auto picking = platform::showDatePicker(*this, options);
    const std::optional<platform::CivilDate> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    const platform::DateTime day = platform::DateTime::local(picked->year(), picked->month(), picked->day());
    auto callback = start ? params_.onStartDateChanged : params_.onEndDateChanged;
    if (callback) callback(day);
}

std::string AcademicAffiliationFormFields::departmentHeading() const {
    return isAdministrativeFacultyTitle(params_.selectedTitle) ? "Administrative Area" : "Department";
}

std::string AcademicAffiliationFormFields::shownTitle() const {
    const int row = title_->get_active_row_number();
    return row < 0 ? "" : titleEntries_[static_cast<std::size_t>(row)].label;
}

std::string AcademicAffiliationFormFields::shownDepartment() const {
    const int row = department_->get_active_row_number();
    return row < 0 ? "" : (*departments_)[static_cast<std::size_t>(row)];
}

std::string AcademicAffiliationFormFields::startDateText() const {
    return params_.startDate ? academicDateText(*params_.startDate) : "Select date";
}

std::string AcademicAffiliationFormFields::endDateText() const {
    return params_.endDate ? academicDateText(*params_.endDate) : "Select date";
}

bool AcademicAffiliationFormFields::endDateShown() const { return !params_.isCurrent; }

}  // namespace quorvane
