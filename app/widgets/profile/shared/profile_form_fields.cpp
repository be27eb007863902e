#include "app/widgets/profile/shared/profile_form_fields.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/utils/phone_input_formatter.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/profile/shared/graduation_year_pickers.h"
#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/text_input_formatting.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

Gtk::Entry* profileEntry(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const std::string& name,
                         const std::string& hint, Gtk::InputPurpose purpose) {
    auto* e = buffer ? Gtk::make_managed<Gtk::Entry>(buffer) : Gtk::make_managed<Gtk::Entry>();
    e->set_placeholder_text(hint);
    e->set_input_purpose(purpose);
    a11y::setName(*e, name);
    return e;
}

Gtk::Box* labelledProfileEntry(Gtk::Entry* entry, const std::string& label) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->pack_start(*profilePickerLine(label, "profile-picker-heading"), Gtk::PACK_SHRINK);
    box->pack_start(*entry, Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

const std::vector<JobPosition>& ProfileFormFields::positionChoices() {
    using P = JobPosition;
    static const std::vector<JobPosition> choices = {
        P::endodontist,       P::generalDentist,        P::dentist,          P::oralSurgeon,
        P::orthodontist,      P::pediatricDentist,      P::periodontist,     P::prosthodontist,
        P::dentalAnesthesiologist, P::oralMedicineSpecialist, P::oralPathologist, P::oralRadiologist,
        P::dentalPublicHealthSpecialist, P::orofacialPainSpecialist, P::dentalStudent, P::dentalResident,
        P::dentalStaff,       P::aiDentalAssistant,     P::other};
    return choices;
}

Gtk::Widget* ProfileFormFields::buildPositionSelector(std::function<void(JobPosition)> onChanged,
                                                      std::optional<JobPosition> selected) {
    ensureProfilePickerStyles();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->get_style_context()->add_class("profile-picker-faint");
    box->set_margin_bottom(4);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->pack_start(*profilePickerLine("Position:", "profile-picker-heading"), Gtk::PACK_SHRINK);
    text->pack_start(*profilePickerLine("Select your position", "profile-picker-muted"), Gtk::PACK_SHRINK);
    box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
    a11y::setName(*combo, "Position");
    a11y::setKey(*combo, "profile_position_selector");
    for (JobPosition p : positionChoices()) combo->append(std::string(p.name()), std::string(p.label()));
    if (selected) combo->set_active_id(std::string(selected->name()));
    combo->signal_changed().connect([combo, onChanged = std::move(onChanged)] {
        const int i = combo->get_active_row_number();
        if (i >= 0 && onChanged) onChanged(positionChoices()[static_cast<std::size_t>(i)]);
    });
    box->pack_start(*combo, Gtk::PACK_SHRINK);
    box->show_all();
    return box;
}

DentalSchoolSelectorCompact* ProfileFormFields::buildDentalSchoolSelector(
    platform::ProviderContainer& container, bool enabled, bool isRequired,
    std::function<void(const DentalSchoolModel&)> onSelected, std::optional<DentalSchoolModel> school) {
    DentalSchoolSelectorCompact::Params p;
    p.onSchoolSelected = std::move(onSelected);
    p.label = "Dental School";
    p.hintText = "Select your dental school";
    p.initialSchool = std::move(school);
    p.enabled = enabled;
    p.isRequired = isRequired;
    return Gtk::make_managed<DentalSchoolSelectorCompact>(container, std::move(p));
}

GraduationYearPicker* ProfileFormFields::buildGraduationYearPicker(std::function<void(int)> onChanged,
                                                                   std::optional<int> selectedYear) {
    return Gtk::make_managed<GraduationYearPicker>(selectedYear, std::move(onChanged));
}

ResidencyProgramSelector* ProfileFormFields::buildResidencyProgramSelector(
    std::optional<std::vector<ResidencyProgram>> programs, std::function<void(ResidencyProgram)> onChanged,
    std::optional<ResidencyProgram> selected, bool isRequired) {
    ResidencyProgramSelector::Params p;
    p.selectedProgram = selected;
    p.onChanged = std::move(onChanged);
    p.filteredResidencyPrograms = std::move(programs);
    p.isRequired = isRequired;
    return Gtk::make_managed<ResidencyProgramSelector>(std::move(p));
}

Gtk::Box* ProfileFormFields::buildPersonalInfoFieldsWithEmail(PersonalInfo info) {
    PersonalInfoParts parts;
    return buildPersonalInfoFieldsWithEmail(std::move(info), parts);
}

Gtk::Box* ProfileFormFields::buildPersonalInfoFieldsWithEmail(PersonalInfo info, PersonalInfoParts& parts) {
    ensureProfilePickerStyles();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(*profilePickerHeading("Email", true), Gtk::PACK_SHRINK);
    auto* emailRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    emailRow->set_margin_top(8);
    auto* email = profileEntry(info.email, "Email", "name@example.com", Gtk::INPUT_PURPOSE_EMAIL);
    a11y::setKey(*email, "profile_email_input");
    emailRow->pack_start(*email, Gtk::PACK_EXPAND_WIDGET);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(20, 20);
    a11y::setName(*spinner, "Checking email");
    spinner->set_no_show_all(true);
    emailRow->pack_start(*spinner, Gtk::PACK_SHRINK);
    column->pack_start(*emailRow, Gtk::PACK_SHRINK);
    auto* validation = profilePickerLine("", "profile-picker-error");
    validation->set_no_show_all(true);
    column->pack_start(*validation, Gtk::PACK_SHRINK);
    if (auto changed = info.onEmailChanged) {
        email->signal_changed().connect([email, changed] { changed(email->get_text().raw()); });
    }
    if (auto validator = info.emailValidator) {
        email->signal_focus_out_event().connect(
            [email, validation, validator](GdkEventFocus*) {
                const auto problem = validator(email->get_text().raw());
                validation->set_text(problem.value_or(""));
                validation->set_visible(problem.has_value());
                return false;
            },
            false);
    }
    auto* errorSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(*errorSlot, Gtk::PACK_SHRINK);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    names->set_homogeneous(true);
    names->set_margin_top(16);
    auto* firstName = profileEntry(info.firstName, "First Name", "First Name", Gtk::INPUT_PURPOSE_NAME);
    auto* lastName = profileEntry(info.lastName, "Last Name", "Last Name", Gtk::INPUT_PURPOSE_NAME);
    names->pack_start(*labelledProfileEntry(firstName, "First Name"));
    names->pack_start(*labelledProfileEntry(lastName, "Last Name"));
    column->pack_start(*names, Gtk::PACK_SHRINK);
    auto* phone = profileEntry(info.phone, "Phone", "(555) 555-5555", Gtk::INPUT_PURPOSE_PHONE);
    attachInputFormatters(*phone, {std::make_shared<PhoneInputFormatter>()});
    auto* phoneBox = labelledProfileEntry(phone, "Phone");
    phoneBox->set_margin_top(16);
    column->pack_start(*phoneBox, Gtk::PACK_SHRINK);
    column->show_all();
    parts = PersonalInfoParts{email, firstName, lastName, phone, spinner, errorSlot};
    updatePersonalInfoStatus(parts, info.checkingEmail, info.emailError, info.onUseDifferentEmail,
                             info.onSignInInstead);
    return column;
}

void ProfileFormFields::updatePersonalInfoStatus(const PersonalInfoParts& parts, bool checkingEmail,
                                                 const std::optional<std::string>& emailError,
                                                 std::function<void()> onUseDifferentEmail,
                                                 std::function<void()> onSignInInstead) {
    if (parts.checking) {
        parts.checking->set_visible(checkingEmail);
        if (checkingEmail)
            parts.checking->start();
        else
            parts.checking->stop();
    }
    if (!parts.errorSlot) return;
    // The panel's own button may have caused this update.
    for (Gtk::Widget* old : parts.errorSlot->get_children()) platform::discardChild(*parts.errorSlot, *old);
    if (!emailError) return;
    Gtk::Box* errorBox = buildEmailErrorDisplay(*emailError, std::move(onUseDifferentEmail), std::move(onSignInInstead));
    errorBox->set_margin_top(8);
    parts.errorSlot->pack_start(*errorBox, Gtk::PACK_SHRINK);
}

Gtk::Box* ProfileFormFields::buildEmailErrorDisplay(const std::string& error, std::function<void()> onUseDifferentEmail,
                                                    std::function<void()> onSignInInstead) {
    ensureProfilePickerStyles();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    a11y::setKey(*box, "profile_email_error");
    const bool registered = error.find("already registered") != std::string::npos;
    box->get_style_context()->add_class(registered ? "email-warning-box" : "email-error-box");
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(registered ? "mail-unread-symbolic" : "dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
    top->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = profilePickerLine(registered ? "Email Already Registered" : error, registered ? "profile-picker-heading" : nullptr);
    top->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*top, Gtk::PACK_SHRINK);
    if (registered) {
        auto* explain = profilePickerLine("This email is already associated with an existing account.", nullptr);
        explain->set_margin_top(8);
        box->pack_start(*explain, Gtk::PACK_SHRINK);
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_homogeneous(true);
        buttons->set_margin_top(12);
        auto* other = Gtk::make_managed<Gtk::Button>("Use Different Email");
        other->get_style_context()->add_class("email-outlined");
        other->signal_clicked().connect([onUseDifferentEmail] {
            if (onUseDifferentEmail) onUseDifferentEmail();
        });
        auto* signIn = Gtk::make_managed<Gtk::Button>("Sign in instead");
        signIn->get_style_context()->add_class("email-filled");
        signIn->signal_clicked().connect([onSignInInstead] {
            if (onSignInInstead) onSignInInstead();
        });
        buttons->pack_start(*other);
        buttons->pack_start(*signIn);
        box->pack_start(*buttons, Gtk::PACK_SHRINK);
    }
    a11y::setLiveRegion(*box);
    box->show_all();
    return box;
}

}  // namespace quorvane
