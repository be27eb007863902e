#include "app/views/auth/invite_registration/invite_identity_step.h"

#include <gtkmm/expander.h>

#include <utility>
#include <vector>

#include "app/utils/extensions/string_ext.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_registration/invite_npi_lookup_flow.h"
#include "app/views/auth/invite_registration/invite_registration_controller.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/auth/invite_registration/npi_identity_lock.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/views/shared/npi/npi_registry_link.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/profile/shared/graduation_year_pickers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

using Step = InviteOnboardingStep;
using Field = InviteRegistrationController::Field;

const InviteModel* identityInvite(const InviteRegistrationController& c) { return c.invite() ? &*c.invite() : nullptr; }

Gtk::Label* smallLine(const std::string& text, const char* tone) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_max_width_chars(kInvitePanelChars);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-body-small");
    label->get_style_context()->add_class(tone);
    return label;
}

std::string present(const std::optional<std::string>& v) { return v ? text::trim(*v) : std::string(); }

std::string joinPresent(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

struct NpiFieldCopy {
    std::string label;
    std::string support;
    bool required = false;
};

NpiFieldCopy npiFieldCopy(const InviteModel* invite) {
    if (inviteHasNpiPrefill(invite)) return {"NPI", "Provided by your inviter. Edit it if it is wrong.", false};
    switch (inviteNpiPolicy(invite)) {
        case NpiPolicy::required: return {"NPI *", "National Provider Identifier, 10 digits", true};
        case NpiPolicy::encouraged:
            return {"NPI (recommended)", "Verifies who you are. No NPI yet? Add your program below instead.", false};
        default: return {"NPI (optional)", "National Provider Identifier, if you have one", false};
    }
}

std::optional<std::string> nameRequired(const std::string& value, const char* message) {
    if (text::trim(value).empty()) return std::string(message);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> inviteProviderDisplayName(const NpiProviderInfo& record) {
    const std::string name = joinPresent({present(record.firstName), present(record.lastName)}, " ");
    if (name.empty()) return std::nullopt;
    return StringHelpers::titleCaseName(name);
}

std::string inviteProviderQualifiers(const NpiProviderInfo& record) {
    const std::string place = joinPresent({present(record.city), present(record.state)}, ", ");
    return joinPresent({present(record.credential), present(record.specialty), place}, ", ");
}

InviteNpiVerification::InviteNpiVerification(std::function<void()> notMe)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), onNotMe_(std::move(notMe)) {
    set_name("inviteRegistration.npiVerification");
}

void InviteNpiVerification::show(const std::optional<NpiLookupResult>& result, bool busy) {
    if (built_ && result == shown_ && busy == shownBusy_) return;
    built_ = true;
    shown_ = result;
    shownBusy_ = busy;
    for (Gtk::Widget* child : get_children()) remove(*child);
    notMe_ = nullptr;
    if (!result) return;
    if (result->status == NpiLookupStatus::notFound) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* icon = Gtk::make_managed<MIcon>("info", 16);
        a11y::exclude(*icon);
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        row->pack_start(*smallLine("This NPI wasn't found in the registry. Double-check it.", "invite-warning-text"),
                        Gtk::PACK_EXPAND_WIDGET);
        pack_start(*row, Gtk::PACK_SHRINK);
        show_all_children();
        return;
    }
    if (!result->data) return;
    const NpiProviderInfo& record = *result->data;
    if (const auto name = inviteProviderDisplayName(record)) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        box->get_style_context()->add_class("invite-npi-match");
        auto* question = Gtk::make_managed<Gtk::Label>("Is this you?");
        question->set_xalign(0);
        question->get_style_context()->add_class("text-label-large");
        box->pack_start(*question, Gtk::PACK_SHRINK);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* check = Gtk::make_managed<MIcon>("check_circle", 18);
        check->get_style_context()->add_class("invite-success-icon");
        a11y::exclude(*check);
        row->pack_start(*check, Gtk::PACK_SHRINK);
        const std::string qualifiers = inviteProviderQualifiers(record);
        auto* who = Gtk::make_managed<Gtk::Label>(qualifiers.empty() ? *name : *name + " · " + qualifiers);
        who->set_line_wrap(true);
        who->set_xalign(0);
        who->set_name("inviteRegistration.npiMatchName");
        row->pack_start(*who, Gtk::PACK_EXPAND_WIDGET);
        notMe_ = Gtk::make_managed<Gtk::Button>("Not me");
        notMe_->set_name("inviteRegistration.npiNotMe");
        notMe_->set_relief(Gtk::RELIEF_NONE);
        notMe_->set_sensitive(!busy);
        notMe_->signal_clicked().connect([this] {
            if (onNotMe_) onNotMe_();
        });
        row->pack_end(*notMe_, Gtk::PACK_SHRINK);
        box->pack_start(*row, Gtk::PACK_SHRINK);
        pack_start(*box, Gtk::PACK_SHRINK);
    }
    if (record.hasPracticeLocation()) {
        const std::string place = joinPresent({joinPresent({present(record.city), present(record.state)}, ", "),
                                               present(record.practicePostalCode)},
                                              " ");
        const std::string line1 = present(record.practiceAddress1);
        auto* tile = Gtk::make_managed<Gtk::Expander>();
        tile->set_name("inviteRegistration.practiceLocationReview");
        tile->get_style_context()->add_class("invite-practice-location");
        auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* title = Gtk::make_managed<Gtk::Label>("Practice location from NPI");
        title->set_xalign(0);
        head->pack_start(*title, Gtk::PACK_SHRINK);
        head->pack_start(*smallLine(joinPresent({line1, place}, ", "), "dim-label"), Gtk::PACK_SHRINK);
        tile->set_label_widget(*head);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        body->pack_start(*smallLine(line1, "dim-label"), Gtk::PACK_SHRINK);
        if (!present(record.practiceAddress2).empty())
            body->pack_start(*smallLine(present(record.practiceAddress2), "dim-label"), Gtk::PACK_SHRINK);
        body->pack_start(*smallLine(place, "dim-label"), Gtk::PACK_SHRINK);
        if (!present(record.practicePhone).empty())
            body->pack_start(*smallLine(present(record.practicePhone), "dim-label"), Gtk::PACK_SHRINK);
        body->pack_start(*smallLine("You can review your practice details in Profile settings after joining.",
                                    "dim-label"),
                         Gtk::PACK_SHRINK);
        tile->add(*body);
        pack_start(*tile, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

InviteEducationFields::InviteEducationFields(platform::ProviderContainer& container,
                                             std::shared_ptr<InviteRegistrationController> controller)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), controller_(std::move(controller)) {
    const InviteEducationAsk ask = inviteEducationAsk(identityInvite(*controller_));
    if (ask == InviteEducationAsk::none) return;
    const bool busy = controller_->submitting();
    if (ask == InviteEducationAsk::school) {
        DentalSchoolSelectorCompact::Params p;
        p.label = "Dental school";
        p.isRequired = true;
        p.enabled = !busy;
        p.initialSchool = controller_->chosenSchool();
        p.initialSchoolId = controller_->restoredSchoolId();
        p.initialSchoolName = controller_->restoredSchoolName();
        p.onSchoolSelected = [c = controller_](const DentalSchoolModel& school) { c->onSchoolSelected(school); };
        school_ = Gtk::make_managed<DentalSchoolSelectorCompact>(container, std::move(p));
        pack_start(*school_, Gtk::PACK_SHRINK);
    } else {
        auto* label = Gtk::make_managed<Gtk::Label>("Residency program");
        label->set_xalign(0);
        label->get_style_context()->add_class("text-label-large");
        pack_start(*label, Gtk::PACK_SHRINK);
        program_ = Gtk::make_managed<Gtk::Entry>();
        program_->set_name("inviteRegistration.residencyProgram");
        program_->set_max_length(100);
        program_->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
        program_->set_icon_from_icon_name("accessories-dictionary-symbolic", Gtk::ENTRY_ICON_PRIMARY);
        a11y::setName(*program_, "Residency program");
        label->set_mnemonic_widget(*program_);
        program_->set_text(controller_->text(Field::residencyProgram));
        program_->signal_changed().connect([this] {
            if (!writing_) controller_->setText(Field::residencyProgram, program_->get_text());
        });
        pack_start(*program_, Gtk::PACK_SHRINK);
    }
    year_ = Gtk::make_managed<GraduationYearPickerCompact>(
        controller_->graduationYear(), [c = controller_](int year) { c->onGraduationYearChanged(year); },
        ask == InviteEducationAsk::school ? "Graduation year" : "Program completion year", !busy);
    pack_start(*year_, Gtk::PACK_SHRINK);
}

void InviteEducationFields::sync() {
    const bool busy = controller_->submitting();
    if (program_) {
        if (program_->get_text() != controller_->text(Field::residencyProgram)) {
            writing_ = true;
            program_->set_text(controller_->text(Field::residencyProgram));
            writing_ = false;
        }
        program_->set_sensitive(!busy);
    }
    if (school_) school_->set_sensitive(!busy);
    if (year_) year_->set_sensitive(!busy);
}

InviteIdentityStep::InviteIdentityStep(platform::ProviderContainer& container,
                                       std::shared_ptr<InviteRegistrationController> controller)
    : controller_(std::move(controller)) {
    const InviteModel* invite = identityInvite(*controller_);
    const InviteIdentityCopy copy = inviteIdentityCopy(invite);
    column_ = Gtk::make_managed<InviteStepColumn>("inviteOnboarding.identity", copy.title, copy.explanation);
    Gtk::Box& kids = column_->children();
    if (const auto context = inviteRoleContextLine(invite)) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        box->set_name("inviteRegistration.roleContext");
        box->get_style_context()->add_class("invite-role-context");
        auto* icon = Gtk::make_managed<MIcon>("verified_user", 16);
        a11y::exclude(*icon);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        box->pack_start(*smallLine(*context, "dim-label"), Gtk::PACK_EXPAND_WIDGET);
        kids.pack_start(*box, Gtk::PACK_SHRINK);
    }
    if (inviteShowsNpiField(invite)) {
        const NpiFieldCopy npiCopy = npiFieldCopy(invite);
        auto* label = Gtk::make_managed<Gtk::Label>(npiCopy.label);
        label->set_xalign(0);
        label->get_style_context()->add_class("text-label-large");
        kids.pack_start(*label, Gtk::PACK_SHRINK);
        npi_ = Gtk::make_managed<Gtk::Entry>();
        npi_->set_name("inviteRegistration.npi");
        npi_->set_max_length(10);
        npi_->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
        npi_->set_icon_from_icon_name("contact-new-symbolic", Gtk::ENTRY_ICON_PRIMARY);
        a11y::setName(*npi_, npiCopy.label);
        label->set_mnemonic_widget(*npi_);
        npi_->set_text(controller_->text(Field::npi));
        npi_->signal_insert_text().connect(
            [this](const Glib::ustring& text, int*) {
                for (gunichar ch : text)
                    if (ch < '0' || ch > '9') {
                        npi_->signal_insert_text().emission_stop();
                        return;
                    }
            },
            false);
        npi_->signal_changed().connect([this] {
            if (!writing_) controller_->onNpiChanged(npi_->get_text());
        });
        npi_->signal_activate().connect([this] {
            if (first_) first_->entry().grab_focus();
        });
        kids.pack_start(*npi_, Gtk::PACK_SHRINK);
        auto* support = smallLine(npiCopy.support, "dim-label");
        support->set_lines(2);
        kids.pack_start(*support, Gtk::PACK_SHRINK);
        auto* link = Gtk::make_managed<NpiRegistryLink>();
        link->set_halign(Gtk::ALIGN_START);
        kids.pack_start(*link, Gtk::PACK_SHRINK);
        card_ = Gtk::make_managed<InviteNpiVerification>([c = controller_] { c->npiLookupFlow()->rejectNpiMatch(); });
        kids.pack_start(*card_, Gtk::PACK_SHRINK);
    }
    education_ = Gtk::make_managed<InviteEducationFields>(container, controller_);
    kids.pack_start(*education_, Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>("Your name");
    heading->set_xalign(0);
    heading->get_style_context()->add_class("text-label-large");
    kids.pack_start(*heading, Gtk::PACK_SHRINK);
    namesSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    kids.pack_start(*namesSlot_, Gtk::PACK_SHRINK);
    firstBuffer_ = Gtk::EntryBuffer::create(controller_->text(Field::firstName));
    lastBuffer_ = Gtk::EntryBuffer::create(controller_->text(Field::lastName));
    firstBuffer_->property_text().signal_changed().connect([this] {
        if (!writing_) controller_->setText(Field::firstName, firstBuffer_->get_text());
    });
    lastBuffer_->property_text().signal_changed().connect([this] {
        if (!writing_) controller_->setText(Field::lastName, lastBuffer_->get_text());
    });

    const std::string preferredLabel = "Preferred first name (optional)";
    auto* preferredTitle = Gtk::make_managed<Gtk::Label>(preferredLabel);
    preferredTitle->set_xalign(0);
    preferredTitle->get_style_context()->add_class("text-label-large");
    kids.pack_start(*preferredTitle, Gtk::PACK_SHRINK);
    preferred_ = Gtk::make_managed<Gtk::Entry>();
    preferred_->set_name("inviteRegistration.preferredFirstName");
    preferred_->set_input_purpose(Gtk::INPUT_PURPOSE_NAME);
    preferred_->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
    a11y::setName(*preferred_, preferredLabel);
    preferredTitle->set_mnemonic_widget(*preferred_);
    preferred_->set_text(controller_->text(Field::preferredFirstName));
    preferred_->signal_changed().connect([this] {
        if (!writing_) controller_->setText(Field::preferredFirstName, preferred_->get_text());
    });
    preferred_->signal_activate().connect([c = controller_] { c->continueFrom(Step::identity); });
    kids.pack_start(*preferred_, Gtk::PACK_SHRINK);
    kids.pack_start(*smallLine(controller_->preferredNamePrefilled()
                                   ? "Filled in by your inviter. Type a different name to change it"
                                   : "Leave blank to use your legal first name",
                               "dim-label"),
                    Gtk::PACK_SHRINK);

    continue_ = Gtk::make_managed<InviteContinueButton>([c = controller_] { c->continueFrom(Step::identity); });
    column_->setPrimary(*continue_);
    pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
    sync();
}

void InviteIdentityStep::buildNames(bool lockFirst, bool lockLast) {
    for (Gtk::Widget* child : namesSlot_->get_children()) namesSlot_->remove(*child);
    explanation_ = nullptr;
    const NpiIdentityLock lock = controller_->npiLookupFlow()->identityLock();
    if (lock.isLocked()) {
        explanation_ = Gtk::make_managed<NpiRegistryExplanationLine>(lock.npi);
        namesSlot_->pack_start(*explanation_, Gtk::PACK_SHRINK);
    }
    const bool busy = controller_->submitting();
    auto field = [&](Glib::RefPtr<Gtk::EntryBuffer> buffer, const char* label, bool locked, const char* hint,
                     const char* key, const char* required) {
        NpiLockedNameField::Params p;
        p.controller = std::move(buffer);
        p.label = label;
        p.locked = locked;
        p.enabled = !busy;
        p.autofillHint = std::string(hint);
        p.lockedNote = "From your NPI record";
        p.validator = [required](const std::string& v) { return nameRequired(v, required); };
        auto* f = Gtk::make_managed<NpiLockedNameField>(std::move(p));
        f->set_name(key);
        f->entry().set_input_purpose(Gtk::INPUT_PURPOSE_NAME);
        namesSlot_->pack_start(*f, Gtk::PACK_SHRINK);
        return f;
    };
    first_ = field(firstBuffer_, "First Name", lockFirst, "givenName", "inviteRegistration.firstName",
                   "First name is required");
    last_ = field(lastBuffer_, "Last Name", lockLast, "familyName", "inviteRegistration.lastName",
                  "Last name is required");
    first_->entry().signal_activate().connect([this] { last_->entry().grab_focus(); });
    last_->entry().signal_activate().connect([this] { preferred_->grab_focus(); });
    namesSlot_->show_all();
}

void InviteIdentityStep::sync() {
    const bool busy = controller_->submitting();
    auto flow = controller_->npiLookupFlow();
    const NpiIdentityLock lock = flow->identityLock();
    writing_ = true;
    if (npi_ && npi_->get_text() != controller_->text(Field::npi)) npi_->set_text(controller_->text(Field::npi));
    if (firstBuffer_->get_text() != controller_->text(Field::firstName))
        firstBuffer_->set_text(controller_->text(Field::firstName));
    if (lastBuffer_->get_text() != controller_->text(Field::lastName))
        lastBuffer_->set_text(controller_->text(Field::lastName));
    if (preferred_->get_text() != controller_->text(Field::preferredFirstName))
        preferred_->set_text(controller_->text(Field::preferredFirstName));
    writing_ = false;
    const std::pair<bool, bool> shape{lock.firstName.has_value(), lock.lastName.has_value()};
    if (!builtLock_ || *builtLock_ != shape || builtLockNpi_ != lock.npi) {
        // Rebuilding takes the focus away; keep it on the names if it was there.
        const bool hadFocus = (first_ && first_->entry().has_focus()) || (last_ && last_->entry().has_focus());
        builtLock_ = shape;
        builtLockNpi_ = lock.npi;
        buildNames(shape.first, shape.second);
        if (hadFocus) (shape.first ? last_ : first_)->entry().grab_focus();
    }
    if (npi_) npi_->set_sensitive(!busy);
    if (card_) card_->show(flow->npiLookupIsCurrent() ? flow->lookupResult() : std::nullopt, busy);
    education_->sync();
    first_->set_sensitive(!busy);
    last_->set_sensitive(!busy);
    preferred_->set_sensitive(!busy);
    column_->showError(controller_->isCurrentStep(Step::identity), controller_->stepError());
    continue_->setDisabled(busy);
}

Gtk::Widget* InviteIdentityStep::firstField() {
    if (npi_) return npi_;
    if (education_->program()) return education_->program();
    if (education_->school() && education_->school()->header()) return education_->school()->header();
    return first_ ? &first_->entry() : nullptr;
}

}  // namespace quorvane
