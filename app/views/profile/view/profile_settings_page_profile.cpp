// The Profile tab: photo, NPI auto-fill, names and contact, handle, bio,
// position, specialties and interests, and the NPI check behind the badge.
#include "app/views/profile/view/profile_settings_page.h"

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <map>
#include <utility>

#include "app/api/vexo_instance.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/models/enums/dental_interest.h"
#include "app/models/user/canonical_user_field.h"
#include "app/providers/user/current_user_controller.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/services/npi/npi_auto_population_service.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/views/location/location_controller.h"
#include "app/views/profile/view/profile_settings_page_parts.h"
#include "app/views/profile/widgets/career_tab_content.h"
#include "app/views/profile/widgets/secondary_specialty_chips.h"
#include "app/views/profile/widgets/specialty_picker.h"
#include "app/views/profile_photo/profile_photo_editing.h"
#include "app/views/shared/npi/auto_fill_selection_dialog.h"
#include "app/views/shared/npi/npi_verification_card.h"
#include "app/widgets/interests/dental_interests_selector.h"
#include "app/widgets/profile/shared/handle_settings_field.h"
#include "app/widgets/profile/shared/profile_form_fields.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

// A labelled single-line field bound to a registry entry.
Gtk::Widget* profileField(const std::string& registryName, Glib::RefPtr<Gtk::EntryBuffer> buffer, bool optional,
                          int maxLength = 0, std::function<std::string(std::string_view)> keep = nullptr) {
    const CanonicalUserField* field = fieldByZephName(registryName);
    std::string label = field ? std::string(field->label) : registryName;
    if (optional) label += " (optional)";
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* caption = Gtk::make_managed<Gtk::Label>(label);
    caption->set_xalign(0);
    auto* entry = Gtk::make_managed<Gtk::Entry>(buffer);
    entry->set_name("profile_settings_" + registryName);
    if (field && field->hint) entry->set_placeholder_text(std::string(*field->hint));
    if (maxLength > 0) entry->set_max_length(maxLength);
    if (keep) {
        // Typed and pasted text alike: what the field does not take never lands.
        entry->signal_insert_text().connect(
            [entry, keep](const Glib::ustring& text, int* position) {
                const std::string kept = keep(text.raw());
                if (kept == text.raw()) return;
                g_signal_stop_emission_by_name(entry->gobj(), "insert-text");
                if (!kept.empty()) entry->insert_text(kept, static_cast<int>(Glib::ustring(kept).size()), *position);
            },
            false);
    }
    if (registryName == "firstName" || registryName == "lastName" || registryName == "preferredFirstName")
        entry->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
    a11y::setName(*entry, label);
    caption->set_mnemonic_widget(*entry);
    box->pack_start(*caption, Gtk::PACK_SHRINK);
    box->pack_start(*entry, Gtk::PACK_SHRINK);
    box->set_margin_bottom(8);
    return box;
}

}  // namespace

Gtk::Widget* ProfileSettingsPage::buildProfileTab() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    const UserModel& m = *member_;
    col->pack_start(*profile_settings::sectionHeader("photo_camera", "Profile Photo"), Gtk::PACK_SHRINK);
    auto* photo = Gtk::make_managed<OwnProfilePhotoEditView>(m.photo, pendingPhoto_,
                                                              [this](std::optional<PickedFile> f) { setPhoto(std::move(f)); });
    photo->set_halign(Gtk::ALIGN_CENTER);
    col->pack_start(*photo, Gtk::PACK_SHRINK);
    auto* cloud = Gtk::make_managed<ImportGooglePhotoButton>();
    cloud->set_halign(Gtk::ALIGN_CENTER);
    col->pack_start(*cloud, Gtk::PACK_SHRINK);
    autoFillSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    col->pack_start(*autoFillSlot_, Gtk::PACK_SHRINK);
    refreshSection(autoFillSlot_, &ProfileSettingsPage::buildAutoFillSection);

    col->pack_start(*profile_settings::sectionHeader("person", "Personal Information"), Gtk::PACK_SHRINK);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    names->set_homogeneous(true);
    names->pack_start(*profileField("firstName", firstName, false), Gtk::PACK_EXPAND_WIDGET);
    names->pack_start(*profileField("lastName", lastName, false), Gtk::PACK_EXPAND_WIDGET);
    col->pack_start(*names, Gtk::PACK_SHRINK);
    col->pack_start(*profileField("phone", phone, false, 20, phoneFieldCharacters), Gtk::PACK_SHRINK);
    col->pack_start(*profileField("preferredFirstName", preferredFirstName, true), Gtk::PACK_SHRINK);
    col->pack_start(*profileField("secondaryEmail", secondaryEmail, true), Gtk::PACK_SHRINK);

    col->pack_start(*profile_settings::sectionHeader("alternate_email", "Handle"), Gtk::PACK_SHRINK);
    if (m.id) {
        HandleSettingsField::Inputs inputs;
        inputs.userId = *m.id;
        inputs.currentHandle = m.handle;
        inputs.handleKnown = m.handleKnown;
        inputs.firstName = m.firstName;
        inputs.lastName = m.lastName;
        platform::ProviderContainer* c = &container_;
        inputs.onSaved = [c](std::string) {
            return platform::notifier(*c, currentUserControllerProvider)->refreshCurrentUser();
        };
        col->pack_start(*Gtk::make_managed<HandleSettingsField>(
                            [c] { return platform::read(*c, handleRepositoryProvider); }, std::move(inputs)),
                        Gtk::PACK_SHRINK);
    }

    col->pack_start(*profile_settings::sectionHeader("info", "About You"), Gtk::PACK_SHRINK);
    const CanonicalUserField* bioField = fieldByZephName("bio");
    auto* bioLabel = Gtk::make_managed<Gtk::Label>(std::string(bioField ? bioField->label : "Bio") + " (optional)");
    bioLabel->set_xalign(0);
    col->pack_start(*bioLabel, Gtk::PACK_SHRINK);
    auto* bioView = Gtk::make_managed<Gtk::TextView>(bio);
    bioView->set_name("profile_settings_bio");
    bioView->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    bioView->set_accepts_tab(false);
    bioView->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
    bioView->set_top_margin(8);
    bioView->set_bottom_margin(8);
    bioView->set_left_margin(8);
    bioView->set_right_margin(8);
    bioView->get_style_context()->add_class("profile-settings-bio");
    a11y::setName(*bioView, bioLabel->get_text());
    // Two lines at least; past four it scrolls.
    int lineWidth = 0, lineHeight = 0;
    bioView->create_pango_layout("Ag")->get_pixel_size(lineWidth, lineHeight);
    auto* bioScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    bioScroller->set_name("profile_settings_bio_scroll");
    bioScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    bioScroller->set_shadow_type(Gtk::SHADOW_IN);
    bioScroller->set_min_content_height(2 * lineHeight + 16);
    bioScroller->set_max_content_height(4 * lineHeight + 16);
    bioScroller->set_propagate_natural_height(true);
    bioScroller->add(*bioView);
    col->pack_start(*bioScroller, Gtk::PACK_SHRINK);

    col->pack_start(*profile_settings::sectionHeader("work", "Professional Position"), Gtk::PACK_SHRINK);
    positionSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    col->pack_start(*positionSlot_, Gtk::PACK_SHRINK);
    refreshSection(positionSlot_, &ProfileSettingsPage::buildPositionSelector);
    specialtiesSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    col->pack_start(*specialtiesSlot_, Gtk::PACK_SHRINK);
    refreshSection(specialtiesSlot_, &ProfileSettingsPage::buildSpecialties);
    interestsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    col->pack_start(*interestsSlot_, Gtk::PACK_SHRINK);
    refreshSection(interestsSlot_, &ProfileSettingsPage::buildInterests);
    return profile_settings::tabScroller(col, "profile-settings-profile-scroll");
}

Gtk::Widget* ProfileSettingsPage::buildPositionSelector() {
    return ProfileFormFields::buildPositionSelector(
        [this](JobPosition p) {
            state_.selectedPosition = p;
            changed();
        },
        state_.selectedPosition);
}

Gtk::Widget* ProfileSettingsPage::buildAutoFillSection() {
    if (!state_.npiSectionShown() || !npiResult_ || !npiResult_->isValid || !npiSuggestions_ ||
        !npiSuggestions_->hasSuggestions())
        return nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("profile-settings-auto-fill");
    box->pack_start(*profile_settings::sectionHeader("auto_fix_high", "Auto-Fill from NPI"), Gtk::PACK_SHRINK);
    auto* lead = Gtk::make_managed<Gtk::Label>("Use your verified NPI data to quickly fill in profile information.");
    lead->set_xalign(0);
    lead->set_line_wrap(true);
    lead->get_style_context()->add_class("text-body-small");
    box->pack_start(*lead, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    auto* fill = Gtk::make_managed<MButton>(MButton::Params{.label = "Auto-Fill Profile",
                                                            .onPressed = [this, alive] {
                                                                if (alive) showAutoFillDialog().ignore();
                                                            },
                                                            .variant = MButtonVariant::secondary,
                                                            .icon = "auto_fix_high",
                                                            .expand = true,
                                                            .key = "profile_settings_auto_fill"});
    fill->set_size_request(-1, 44);
    box->pack_start(*fill, Gtk::PACK_SHRINK);
    box->set_margin_bottom(32);
    return box;
}

platform::Future<void> ProfileSettingsPage::showAutoFillDialog() {
    auto alive = lifetime_.token();
    if (!npiSuggestions_ || !npiSuggestions_->hasSuggestions()) {
        SnackBarMessenger::showInfo(WidgetSnackBarContext(*this), "No profile suggestions available",
                                    std::chrono::seconds(2));
        co_return;
    }
    const NPIFieldSuggestions suggestions = *npiSuggestions_;
    auto asking = AutoFillSelectionDialog::show(
        *this, AutoFillSelectionInputs::of(suggestions, firstName->get_text(), lastName->get_text(), phone->get_text(),
                                           std::string(state_.selectedPosition.name())));
    const std::optional<std::map<std::string, bool>> chosen = co_await std::move(asking);
    if (!alive || !chosen || chosen->empty()) co_return;
    handleAutoFillSelections(*chosen, suggestions);
}

void ProfileSettingsPage::handleAutoFillSelections(const std::map<std::string, bool>& chosen,
                                                   const NPIFieldSuggestions& suggestions) {
    auto picked = [&](const char* key) -> const std::string* {
        auto it = chosen.find(key);
        if (it == chosen.end() || !it->second) return nullptr;
        const SuggestionValue* v = suggestions.find(key);
        const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
        return text && !text->empty() ? text : nullptr;
    };
    bool applied = false;
    for (const auto& [key, buffer] : {std::pair{"firstName", firstName}, std::pair{"lastName", lastName},
                                      std::pair{"phone", phone}})
        if (const std::string* value = picked(key)) {
            buffer->set_text(*value);
            applied = true;
        }
    if (const std::string* value = picked("position")) {
        state_.selectedPosition = JobPosition::fromJson(*value);
        applied = true;
        refreshSection(positionSlot_, &ProfileSettingsPage::buildPositionSelector);
    }
    if (const std::string* value = picked("practiceName")) {
        state_.practiceNameSuggestion = *value;
        state_.isDirty = true;
        applied = true;
    }
    if (auto it = chosen.find("location"); it != chosen.end() && it->second) {
        state_.locationsChanged = true;
        platform::notifier(container_, locationControllerProvider)->refreshLocations().ignore();
    }
    if (applied) state_.isDirty = true;
    changed();
    if (applied)
        SnackBarMessenger::showSuccess(WidgetSnackBarContext(*this), "Profile updated with NPI data",
                                       std::chrono::seconds(2));
}

Gtk::Widget* ProfileSettingsPage::buildSpecialties() {
    if (!state_.specialtiesShown()) return nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_margin_top(12);
    SpecialtyPicker::Params p;
    p.npiTaxonomies = member_->npiTaxonomies;
    p.value = state_.displaySpecialty;
    p.npiDefault = state_.npiDefaultSpecialty();
    if (state_.selectedPosition != JobPosition::other) p.positionDefault = state_.selectedPosition;
    p.onChanged = [this](std::optional<JobPosition> chosen) {
        state_.chooseDisplaySpecialty(chosen);
        changed();
    };
    box->pack_start(*Gtk::make_managed<SpecialtyPicker>(std::move(p)), Gtk::PACK_SHRINK);
    const std::optional<JobPosition> primary = state_.displaySpecialty ? state_.displaySpecialty : state_.npiDefaultSpecialty();
    box->pack_start(*Gtk::make_managed<SecondarySpecialtyChips>(SecondarySpecialtyChips::Params{
                        .selected = state_.secondarySpecialties,
                        .onChanged = [this](std::vector<JobPosition> next) {
                            state_.secondarySpecialties = std::move(next);
                            changed();
                        },
                        .npiTaxonomies = member_->npiTaxonomies,
                        .primarySpecialty = primary}),
                    Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* ProfileSettingsPage::buildInterests() {
    if (state_.selectedPosition != JobPosition::dentalStudent) return nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->set_margin_top(24);
    box->pack_start(*profile_settings::sectionHeader("favorite", "Interests & Specialties"), Gtk::PACK_SHRINK);
    std::vector<DentalInterest> chosen;
    for (const std::string& name : state_.selectedInterests)
        for (DentalInterest i : DentalInterest::values())
            if (i.name() == name) chosen.push_back(i);
    box->pack_start(*Gtk::make_managed<DentalInterestsSelector>(
                        chosen,
                        [this](std::vector<DentalInterest> next) {
                            std::vector<std::string> names;
                            for (DentalInterest i : next) names.emplace_back(i.name());
                            state_.setInterests(std::move(names));
                            refreshBar();
                        },
                        "", "Select areas of dentistry that interest you"),
                    Gtk::PACK_SHRINK);
    return box;
}

void ProfileSettingsPage::showNpiDialog() {
    auto api = platform::read(container_, vexoInstanceProvider(std::nullopt));
    auto alive = lifetime_.token();
    platform::showDialog<bool>(
        *this,
        [this, api, alive](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_size_request(400, -1);
            box->pack_start(*Gtk::make_managed<NPIStatusBadge>(
                                npi,
                                [this, alive](const std::optional<NPIValidationResult>& r) {
                                    if (alive) handleNpiValidationChanged(r);
                                },
                                api),
                            Gtk::PACK_SHRINK);
            auto* done = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Done", .onPressed = [handle] { handle->close(true); }, .key = "profile_settings_npi_done"});
            done->set_halign(Gtk::ALIGN_END);
            box->pack_start(*done, Gtk::PACK_SHRINK);
            return box;
        },
        platform::DialogOptions{.title = "NPI Verification"})
        .ignore();
}

platform::Future<void> ProfileSettingsPage::validateNpiOnLoad(std::string saved) {
    auto alive = lifetime_.token();
    std::optional<NPIValidationResult> result;
    try {
        auto service = std::make_shared<NPIValidationService>(platform::read(container_, vexoInstanceProvider(std::nullopt)));
        auto validating = service->validateNPI(saved);
        result = co_await std::move(validating);
    } catch (...) {
        co_return;
    }
    if (alive) handleNpiValidationChanged(result);
}

void ProfileSettingsPage::handleNpiValidationChanged(const std::optional<NPIValidationResult>& result) {
    npiResult_ = result;
    refreshBar();
    refreshSection(degreesSlot_, &ProfileSettingsPage::buildDegreesSection);
    if (auto* career = dynamic_cast<CareerTabContent*>(built_.at(4))) career->setNpiValidationResult(result);
    if (!result || !result->isValid) {
        npiSuggestions_.reset();
        refreshSection(autoFillSlot_, &ProfileSettingsPage::buildAutoFillSection);
        return;
    }
    auto alive = lifetime_.token();
    auto service = std::make_shared<NPIAutoPopulationService>(platform::read(container_, vexoInstanceProvider(std::nullopt)));
    auto generating = service->generateSuggestions(profile_settings::trimmedText(npi->get_text()));
    generating.onResult([this, alive, service](const NPIFieldSuggestions* s, std::exception_ptr) {
        if (!alive || !s) return;
        npiSuggestions_ = *s;
        refreshSection(autoFillSlot_, &ProfileSettingsPage::buildAutoFillSection);
    });
}

}  // namespace quorvane
