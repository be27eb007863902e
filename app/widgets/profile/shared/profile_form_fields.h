#pragma once
// Ready-made fields of a member's profile for the profile tab and the
// registration forms: the position selector, the dental school selector,
// the graduation year picker, the residency programme selector, the
// personal information block with e-mail and its error box. They hold no
// state: the caller keeps every value and passes it in on each build.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"

namespace Gtk {
class Box;
class Entry;
class EntryBuffer;
class Spinner;
class Widget;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class DentalSchoolSelectorCompact;
class GraduationYearPicker;
class ResidencyProgramSelector;

class ProfileFormFields {
public:
    // The 19 positions the selector offers, endodontist first, other last.
    static const std::vector<JobPosition>& positionChoices();

    static Gtk::Widget* buildPositionSelector(std::function<void(JobPosition)> onChanged,
                                              std::optional<JobPosition> selected);
    static DentalSchoolSelectorCompact* buildDentalSchoolSelector(
        platform::ProviderContainer& container, bool enabled, bool isRequired,
        std::function<void(const DentalSchoolModel&)> onSelected, std::optional<DentalSchoolModel> school);
    static GraduationYearPicker* buildGraduationYearPicker(std::function<void(int)> onChanged,
                                                           std::optional<int> selectedYear);
    static ResidencyProgramSelector* buildResidencyProgramSelector(
        std::optional<std::vector<ResidencyProgram>> programs, std::function<void(ResidencyProgram)> onChanged,
        std::optional<ResidencyProgram> selected, bool isRequired = false);

    struct PersonalInfo {
        Glib::RefPtr<Gtk::EntryBuffer> email;
        Glib::RefPtr<Gtk::EntryBuffer> firstName;
        Glib::RefPtr<Gtk::EntryBuffer> lastName;
        Glib::RefPtr<Gtk::EntryBuffer> phone;
        std::optional<std::string> emailError;
        // Run when the e-mail field loses focus; a text is shown as its error.
        std::function<std::optional<std::string>(const std::string&)> emailValidator;
        bool checkingEmail = false;
        std::function<void(const std::string&)> onEmailChanged;
        std::function<void()> onUseDifferentEmail;
        std::function<void()> onSignInInstead;
    };
    static Gtk::Box* buildPersonalInfoFieldsWithEmail(PersonalInfo info);
    // The parts of the block that change while the person types, for a
    // caller that keeps one block and updates it in place.
    struct PersonalInfoParts {
        Gtk::Entry* email = nullptr;
        Gtk::Entry* firstName = nullptr;
        Gtk::Entry* lastName = nullptr;
        Gtk::Entry* phone = nullptr;
        Gtk::Spinner* checking = nullptr;
        Gtk::Box* errorSlot = nullptr;
    };
    static Gtk::Box* buildPersonalInfoFieldsWithEmail(PersonalInfo info, PersonalInfoParts& parts);
    // Shows the checking circle and the error panel of a block built above.
    static void updatePersonalInfoStatus(const PersonalInfoParts& parts, bool checkingEmail,
                                         const std::optional<std::string>& emailError,
                                         std::function<void()> onUseDifferentEmail,
                                         std::function<void()> onSignInInstead);
    static Gtk::Box* buildEmailErrorDisplay(const std::string& error, std::function<void()> onUseDifferentEmail,
                                            std::function<void()> onSignInInstead);
};

}  // namespace quorvane
