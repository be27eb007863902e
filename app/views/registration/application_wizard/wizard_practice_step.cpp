#include "app/views/registration/application_wizard/wizard_practice_step.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "app/utils/unicode_text.h"
#include "app/views/location/location_controller.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/widgets/location/home_address_form_widget.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

namespace {


std::string homeLine(const UserLocationModel& home) {
    std::string line = home.addressLine1.value_or("") + ", " + home.city + ", " + home.state + " " +
                       home.postalCode.value_or("");
    return text::trim(line);
}

Gtk::Box* practiceIconLine(const std::string& icon, const std::string& text, const char* styleClass) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
    row->pack_start(*wizardText(text, styleClass), Gtk::PACK_EXPAND_WIDGET);
    return row;
}

Gtk::Box* practiceTitledCard(const std::string& icon, const std::string& title, const std::string& badge) {
    auto* card = wizardCard(title, icon);
    if (!badge.empty()) {
        auto* header = dynamic_cast<Gtk::Box*>(card->get_children().front());
        auto* chip = wizardText(badge, "wizard-optional-badge");
        chip->set_hexpand(false);
        chip->set_line_wrap(false);
        if (header) header->pack_end(*chip, Gtk::PACK_SHRINK);
    }
    return card;
}

Gtk::Button* practiceIconButton(const std::string& icon, const std::string& tooltip, const char* styleClass = nullptr) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add(*Gtk::make_managed<MIcon>(icon, 20));
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_size_request(48, 48);
    if (styleClass) button->get_style_context()->add_class(styleClass);
    return button;
}

std::string locationSignature(const NPIPracticeLocation& l) {
    return l.formattedAddress() + "|" + l.phone.value_or("");
}

}  // namespace

const std::vector<PracticeRelationType>& wizardLocationRoles() {
    static const std::vector<PracticeRelationType> roles = {
        PracticeRelationType::owner,    PracticeRelationType::partner,      PracticeRelationType::associate,
        PracticeRelationType::employee, PracticeRelationType::pastEmployee, PracticeRelationType::interestedIn};
    return roles;
}

ApplicationController::PracticeInfo wizardToggledLocation(const ApplicationState& s, int index) {
    std::vector<int> selected = s.selectedPracticeLocationIndices;
    std::map<int, PracticeRelationType> roles = s.locationRoleAssignments;
    std::map<int, bool> status = s.locationTemporalStatus;
    auto at = std::find(selected.begin(), selected.end(), index);
    if (at != selected.end()) {
        selected.erase(at);
        roles.erase(index);
        status.erase(index);
    } else {
        selected.push_back(index);
        status[index] = true;
    }
    ApplicationController::PracticeInfo p;
    p.selectedPracticeLocationIndices = selected;
    p.locationRoleAssignments = roles;
    p.locationTemporalStatus = status;
    return p;
}

// ---- Mailing address

WizardMailingAddressCard::WizardMailingAddressCard(WizardStepContext& ctx, const ApplicationState& s)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    const NPIPracticeLocation& m = *s.primaryMailingAddress;
    const bool primary = !s.selectedPracticeLocationIndex || *s.selectedPracticeLocationIndex == -1;
    auto* card = practiceTitledCard("mail", "Mailing Address", "");
    card->get_style_context()->add_class(primary ? "wizard-mailing-primary" : "wizard-mailing");
    a11y::setKey(*card, "applicationWizard.mailingAddress");
    if (auto* header = dynamic_cast<Gtk::Box*>(card->get_children().front())) {
        auto* from = wizardText("From NPI Registry", "wizard-npi-note");
        from->set_hexpand(false);
        from->set_line_wrap(false);
        header->pack_end(*from, Gtk::PACK_SHRINK);
    }
    if (m.address1 && !m.address1->empty()) card->pack_start(*wizardText(*m.address1), Gtk::PACK_SHRINK);
    if (m.address2 && !m.address2->empty()) card->pack_start(*wizardText(*m.address2), Gtk::PACK_SHRINK);
    if (m.city && !m.city->empty() && m.state && !m.state->empty()) {
        card->pack_start(*wizardText(*m.city + ", " + *m.state + " " + m.postalCode.value_or("")), Gtk::PACK_SHRINK);
        auto* chip = practiceIconLine("check", "City & State populated from this address", "wizard-chip-text");
        chip->get_style_context()->add_class("wizard-filled-chip");
        chip->set_halign(Gtk::ALIGN_START);
        card->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    if (m.phone && !m.phone->empty()) card->pack_start(*practiceIconLine("phone", *m.phone, nullptr), Gtk::PACK_SHRINK);
    if (primary) {
        auto* badge = wizardText("CURRENT PRIMARY", "wizard-badge");
        badge->set_hexpand(false);
        badge->set_halign(Gtk::ALIGN_START);
        card->pack_start(*badge, Gtk::PACK_SHRINK);
    } else {
        useAsPrimary_ = Gtk::make_managed<Gtk::Button>();
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        inner->pack_start(*Gtk::make_managed<MIcon>("restore", 18), Gtk::PACK_SHRINK);
        inner->pack_start(*Gtk::make_managed<Gtk::Label>("Use Mailing Address as Primary"), Gtk::PACK_SHRINK);
        useAsPrimary_->add(*inner);
        useAsPrimary_->get_style_context()->add_class("wizard-outlined-button");
        useAsPrimary_->set_halign(Gtk::ALIGN_START);
        useAsPrimary_->set_size_request(-1, 48);
        a11y::setName(*useAsPrimary_, "Use Mailing Address as Primary");
        WizardStepContext* c = &ctx;
        useAsPrimary_->signal_clicked().connect([c] {
            c->controller->updatePracticeInfo({.selectedPracticeLocationIndex = -1});
            WizardFormControllers::setText(c->controllers->practiceLocationController, "");
            if (c->updatePracticeInfo) c->updatePracticeInfo();
        });
        card->pack_start(*useAsPrimary_, Gtk::PACK_SHRINK);
    }
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

// ---- Practice locations

WizardPracticeLocationCard::WizardPracticeLocationCard(WizardStepContext& ctx, const ApplicationState& s, int index,
                                                       const NPIPracticeLocation& location)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), ctx_(ctx), index_(index) {
    const bool selected = std::find(s.selectedPracticeLocationIndices.begin(), s.selectedPracticeLocationIndices.end(),
                                    index) != s.selectedPracticeLocationIndices.end();
    get_style_context()->add_class(selected ? "wizard-location-selected" : "wizard-location");
    const std::string title =
        wizardPracticeLocationTitle(s, index, WizardFormControllers::text(ctx.controllers->practiceNameController));
    const std::string address = location.formattedAddress();
    auto* upper = Gtk::make_managed<Gtk::EventBox>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    check_.set_active(selected);
    check_.set_valign(Gtk::ALIGN_START);
    a11y::setKey(check_, "applicationWizard.practiceLocation." + std::to_string(index));
    a11y::setName(check_, (title.empty() ? std::string() : title + ", ") + address);
    check_.signal_toggled().connect([this] { toggle(); });
    row->pack_start(check_, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    if (!title.empty()) texts->pack_start(*wizardText(title, "wizard-card-title"), Gtk::PACK_SHRINK);
    texts->pack_start(*wizardText(address), Gtk::PACK_SHRINK);
    if (location.phone && !location.phone->empty())
        texts->pack_start(*practiceIconLine("phone", *location.phone, "wizard-muted"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    upper->add(*row);
    upper->signal_button_release_event().connect([this](GdkEventButton*) {
        check_.set_active(!check_.get_active());
        return true;
    });
    pack_start(*upper, Gtk::PACK_SHRINK);
    if (selected) {
        pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        auto* roleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* roleLabel = wizardText("Role:", "wizard-heading");
        roleLabel->set_hexpand(false);
        roleRow->pack_start(*roleLabel, Gtk::PACK_SHRINK);
        role_ = Gtk::make_managed<Gtk::ComboBoxText>();
        role_->append("", "Select your role");
        for (PracticeRelationType r : wizardLocationRoles())
            role_->append(std::string(r.relationshipType()), std::string(r.displayName()));
        auto chosen = s.locationRoleAssignments.find(index);
        role_->set_active_id(chosen == s.locationRoleAssignments.end() ? std::string()
                                                                       : std::string(chosen->second.relationshipType()));
        a11y::setKey(*role_, "applicationWizard.locationRole." + std::to_string(index));
        a11y::nameDropDown(*role_, "Your role at " + (title.empty() ? address : title));
        role_->signal_changed().connect([this] {
            const std::string id = role_->get_active_id();
            for (PracticeRelationType r : wizardLocationRoles()) {
                if (id != r.relationshipType()) continue;
                auto roles = ctx_.controller->state().locationRoleAssignments;
                if (auto it = roles.find(index_); it != roles.end() && it->second == r) return;
                roles.insert_or_assign(index_, r);
                ctx_.controller->updatePracticeInfo({.locationRoleAssignments = roles});
                return;
            }
        });
        roleRow->pack_start(*role_, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*roleRow, Gtk::PACK_SHRINK);
        auto* statusRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* statusLabel = wizardText("Status:", "wizard-heading");
        statusLabel->set_hexpand(false);
        statusRow->pack_start(*statusLabel, Gtk::PACK_SHRINK);
        auto current = s.locationTemporalStatus.find(index);
        const bool isCurrent = current == s.locationTemporalStatus.end() || current->second;
        platform::SegmentedControl::Params params;
        params.segments = {{"current", "Current"}, {"previous", "Previous"}};
        params.selected = isCurrent ? "current" : "previous";
        params.accessibleName = "Status at " + (title.empty() ? address : title);
        params.showCheckmark = true;
        params.onChanged = [this](const std::string& id) {
            auto status = ctx_.controller->state().locationTemporalStatus;
            status.insert_or_assign(index_, id == "current");
            ctx_.controller->updatePracticeInfo({.locationTemporalStatus = status});
        };
        status_ = Gtk::make_managed<MSegmentedControl>(params);
        a11y::setKey(*status_, "applicationWizard.locationStatus." + std::to_string(index));
        statusRow->pack_start(*status_, Gtk::PACK_SHRINK);
        pack_start(*statusRow, Gtk::PACK_SHRINK);
    }
    show_all();
}

void WizardPracticeLocationCard::toggle() {
    const ApplicationState before = ctx_.controller->state();
    const bool selected = std::find(before.selectedPracticeLocationIndices.begin(),
                                    before.selectedPracticeLocationIndices.end(),
                                    index_) != before.selectedPracticeLocationIndices.end();
    if (selected == check_.get_active()) return;
    ApplicationController::PracticeInfo p = wizardToggledLocation(before, index_);
    const std::vector<int> list = *p.selectedPracticeLocationIndices;
    WizardStepContext& ctx = ctx_;
    ctx.controller->updatePracticeInfo(p);
    // `this` may be gone: the selector draws its cards again on the change.
    if (list.empty()) return;
    const ApplicationState& now = ctx.controller->state();
    const int first = list.front();
    if (first < 0 || first >= static_cast<int>(now.practiceLocations.size())) return;
    const NPIPracticeLocation& l = now.practiceLocations[static_cast<std::size_t>(first)];
    if (!l.city || l.city->empty() || !l.state || l.state->empty()) return;
    WizardFormControllers::setText(ctx.controllers->practiceLocationController, *l.city + ", " + *l.state);
    if (ctx.updatePracticeInfo) ctx.updatePracticeInfo();
}

WizardPracticeLocationSelector::WizardPracticeLocationSelector(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 0), ctx_(ctx) {
    auto* card = practiceTitledCard("location_on", "Practice Addresses from NPI Registry", "OPTIONAL");
    card->pack_start(*wizardText("Select which practice locations to associate with your profile and assign your role at each.",
                                 "wizard-muted"),
                     Gtk::PACK_SHRINK);
    list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->pack_start(*list_, Gtk::PACK_SHRINK);
    card->pack_start(*practiceIconLine("info_outline",
                                       "No selection required. If you don't select any practice locations, your mailing "
                                       "address will be used.",
                                       "wizard-npi-note"),
                     Gtk::PACK_SHRINK);
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

void WizardPracticeLocationSelector::update(const ApplicationState& s) {
    std::string signature = WizardFormControllers::text(ctx_.controllers->practiceNameController);
    for (std::size_t i = 0; i < s.practiceLocations.size(); ++i) {
        const int index = static_cast<int>(i);
        signature += "\n" + locationSignature(s.practiceLocations[i]) + "|" + wizardPracticeLocationTitle(s, index, "");
        if (auto r = s.locationRoleAssignments.find(index); r != s.locationRoleAssignments.end())
            signature += "|r" + std::string(r->second.relationshipType());
        if (auto t = s.locationTemporalStatus.find(index); t != s.locationTemporalStatus.end())
            signature += t->second ? "|now" : "|before";
    }
    signature += "\n";
    for (int i : s.selectedPracticeLocationIndices) signature += std::to_string(i) + ",";
    if (signature == shown_) return;
    shown_ = signature;
    wizardClearBox(*list_);
    cards_.clear();
    for (std::size_t i = 0; i < s.practiceLocations.size(); ++i) {
        auto* card = Gtk::make_managed<WizardPracticeLocationCard>(ctx_, s, static_cast<int>(i), s.practiceLocations[i]);
        cards_.push_back(card);
        list_->pack_start(*card, Gtk::PACK_SHRINK);
    }
    list_->show_all();
}

// ---- Home address

WizardSavedHomeAddressCard::WizardSavedHomeAddressCard(WizardStepContext& ctx, const ApplicationState& s,
                                                       std::function<void()> onEdit)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
    get_style_context()->add_class("wizard-saved-home");
    a11y::setKey(*this, "applicationWizard.savedHomeAddress");
    const UserLocationModel& h = *s.homeAddress;
    auto* check = Gtk::make_managed<MIcon>("check_circle", 20);
    check->get_style_context()->add_class("wizard-success");
    pack_start(*check, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    if (s.homeAddressFromNPI) {
        auto* badge = wizardText("Imported from NPI", "wizard-badge");
        badge->set_hexpand(false);
        badge->set_halign(Gtk::ALIGN_START);
        texts->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    const std::string street = h.addressLine1.value_or("");
    const std::string first = street.empty() ? h.city + ", " + h.state : street;
    const std::string second = text::trim(h.city + ", " + h.state + " " + h.postalCode.value_or(""));
    texts->pack_start(*wizardText(first, "wizard-card-title"), Gtk::PACK_SHRINK);
    texts->pack_start(*wizardText(second, "wizard-muted"), Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    edit_ = practiceIconButton("edit", "Edit");
    a11y::setName(*edit_, "Edit home address");
    edit_->signal_clicked().connect([onEdit] {
        if (onEdit) onEdit();
    });
    pack_start(*edit_, Gtk::PACK_SHRINK);
    remove_ = practiceIconButton("delete_outline", "Remove", "wizard-remove-button");
    a11y::setName(*remove_, "Remove home address");
    WizardStepContext* c = &ctx;
    remove_->signal_clicked().connect([c] {
        if (c->controller->state().homeAddressFromNPI) *c->importedHomeAddressRemoved = true;
        ApplicationController::PracticeInfo p;
        p.homeAddress = std::optional<UserLocationModel>();
        p.homeAddressFromNPI = false;
        c->controller->updatePracticeInfo(p);
    });
    pack_start(*remove_, Gtk::PACK_SHRINK);
    show_all();
}

WizardHomeAddressSection::WizardHomeAddressSection(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 0), ctx_(ctx) {
    auto* card = practiceTitledCard("home", "Home Address", "OPTIONAL");
    a11y::setKey(*card, "applicationWizard.homeAddress");
    line_ = wizardText("", "wizard-muted");
    card->pack_start(*line_, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->pack_start(*body_, Gtk::PACK_SHRINK);
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

void WizardHomeAddressSection::setFormOpen(bool open) {
    *ctx_.homeAddressFormOpen = open;
    update(ctx_.controller->state());
}

void WizardHomeAddressSection::update(const ApplicationState& s) {
    line_->set_text(s.homeAddress && s.homeAddressFromNPI
                        ? "Your NPI mailing address was imported as your home address. You can edit or remove it."
                        : "You may optionally add your home address for map visibility.");
    const bool open = *ctx_.homeAddressFormOpen;
    std::string signature = open ? "form" : (s.homeAddress ? "saved" : "add");
    if (s.homeAddress)
        signature += "|" + s.homeAddress->addressLine1.value_or("") + "|" + s.homeAddress->city + "|" + s.homeAddress->state +
                     "|" + s.homeAddress->postalCode.value_or("") + (s.homeAddressFromNPI ? "|npi" : "");
    if (signature != shown_) {
        shown_ = signature;
        wizardClearBox(*body_);
        form_ = nullptr;
        saved_ = nullptr;
        add_ = nullptr;
        if (open) {
            HomeAddressFormWidget::Params params;
            params.initialLocation = s.homeAddress;
            params.showHeader = false;
            platform::ProviderContainer* c = ctx_.container;
            // Without the places service the form is typed by hand.
            params.lookups.autocomplete = [c](std::string input) {
                try {
                    return platform::notifier(*c, locationControllerProvider)->getPlacesAutocomplete(std::move(input));
                } catch (...) {
                    return platform::makeReadyFuture(nlohmann::ordered_json{{"predictions", nlohmann::ordered_json::array()},
                                                                            {"status", "ERROR"}});
                }
            };
            params.lookups.details = [c](std::string placeId) {
                try {
                    return platform::notifier(*c, locationControllerProvider)->getPlaceDetails(std::move(placeId));
                } catch (...) {
                    return platform::makeReadyFuture(nlohmann::ordered_json{{"status", "ERROR"}});
                }
            };
            params.onSave = lifetime_.guard([this](UserLocationModel location) {
                ApplicationController::PracticeInfo p;
                p.homeAddress = std::optional<UserLocationModel>(std::move(location));
                ctx_.controller->updatePracticeInfo(p);
                setFormOpen(false);
            });
            params.onCancel = lifetime_.guard([this] { setFormOpen(false); });
            form_ = Gtk::make_managed<HomeAddressFormWidget>(std::move(params));
            body_->pack_start(*form_, Gtk::PACK_SHRINK);
        } else if (!s.homeAddress) {
            add_ = Gtk::make_managed<Gtk::Button>();
            auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            inner->pack_start(*Gtk::make_managed<MIcon>("add", 18), Gtk::PACK_SHRINK);
            inner->pack_start(*Gtk::make_managed<Gtk::Label>("Add Home Address"), Gtk::PACK_SHRINK);
            add_->add(*inner);
            add_->get_style_context()->add_class("wizard-outlined-button");
            add_->set_halign(Gtk::ALIGN_START);
            add_->set_size_request(-1, 48);
            a11y::setKey(*add_, "applicationWizard.addHomeAddress");
            a11y::setName(*add_, "Add Home Address");
            add_->signal_clicked().connect(lifetime_.guard([this] { setFormOpen(true); }));
            body_->pack_start(*add_, Gtk::PACK_SHRINK);
        } else {
            saved_ = Gtk::make_managed<WizardSavedHomeAddressCard>(ctx_, s, lifetime_.guard([this] { setFormOpen(true); }));
            body_->pack_start(*saved_, Gtk::PACK_SHRINK);
        }
        body_->show_all();
    }
    const bool importable = mailingAddressDiffersFromPractices(s) && !s.homeAddress && !s.homeAddressFromNPI &&
                            !*ctx_.importedHomeAddressRemoved;
    if (importable && !importPending_) {
        // Stored once drawn, and only while the section is still on screen.
        importPending_ = true;
        platform::addPostFrameCallback(lifetime_.guard([this] {
            importPending_ = false;
            const ApplicationState now = ctx_.controller->state();
            if (!get_mapped() || now.homeAddress || now.homeAddressFromNPI || *ctx_.importedHomeAddressRemoved) return;
            if (!mailingAddressDiffersFromPractices(now)) return;
            std::optional<UserLocationModel> home = createHomeAddressFromNPIMailing(now);
            if (!home) return;
            ApplicationController::PracticeInfo p;
            p.homeAddress = std::optional<UserLocationModel>(std::move(*home));
            p.homeAddressFromNPI = true;
            ctx_.controller->updatePracticeInfo(p);
        }));
    }
}

// ---- The step

WizardPracticeInfoStep::WizardPracticeInfoStep(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 16), ctx_(ctx) {
    set_border_width(16);
    pack_start(*wizardText("Select your primary practice address", "wizard-prompt"), Gtk::PACK_SHRINK);
    mailingSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*mailingSlot_, Gtk::PACK_SHRINK);
    noteSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*noteSlot_, Gtk::PACK_SHRINK);
    locations_ = Gtk::make_managed<WizardPracticeLocationSelector>(ctx);
    locations_->set_no_show_all(true);
    pack_start(*locations_, Gtk::PACK_SHRINK);
    home_ = Gtk::make_managed<WizardHomeAddressSection>(ctx);
    pack_start(*home_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardPracticeInfoStep::update(const ApplicationState& s) {
    std::string mailing = "-";
    if (s.primaryMailingAddress)
        mailing = locationSignature(*s.primaryMailingAddress) + "|" + std::to_string(s.selectedPracticeLocationIndex.value_or(-1));
    if (mailing != mailingShown_) {
        mailingShown_ = mailing;
        wizardClearBox(*mailingSlot_);
        mailing_ = nullptr;
        if (s.primaryMailingAddress) {
            mailing_ = Gtk::make_managed<WizardMailingAddressCard>(ctx_, s);
            mailingSlot_->pack_start(*mailing_, Gtk::PACK_SHRINK);
        }
    }
    const std::string note = s.practiceLocations.empty() ? "none" : (s.primaryMailingAddress ? "mailing" : "plain");
    if (note != noteShown_) {
        noteShown_ = note;
        wizardClearBox(*noteSlot_);
        Gtk::Box* line = nullptr;
        if (note == "none") {
            line = practiceIconLine("info_outline", "No practice addresses found in NPI registry", nullptr);
            line->get_style_context()->add_class("wizard-warning-notice");
        } else {
            line = practiceIconLine("info_outline",
                                    note == "mailing" ? "Your mailing address above will be used by default. You can "
                                                        "optionally select a different practice location below if you prefer."
                                                      : "Select the practice location below to use as your primary address.",
                                    "wizard-muted");
        }
        noteSlot_->pack_start(*line, Gtk::PACK_SHRINK);
        noteSlot_->show_all();
    }
    const bool any = !s.practiceLocations.empty();
    if (locations_->get_visible() != any) {
        locations_->set_visible(any);
        if (any) locations_->show_all();
    }
    if (any) locations_->update(s);
    home_->update(s);
}

std::string wizardPracticeLocationTitle(const ApplicationState& s, int index, const std::string& practiceName) {
    if (auto it = s.enhancedLocationData.find(index); it != s.enhancedLocationData.end()) {
        auto name = it->second.find("google_name");
        if (name != it->second.end() && name->second.is_string()) return name->second.get<std::string>();
    }
    return text::trim(practiceName);
}

std::vector<WizardPrimaryLocationOption> wizardPrimaryLocationOptions(const ApplicationState& s,
                                                                      const std::string& practiceName) {
    std::vector<WizardPrimaryLocationOption> out;
    for (int i : s.selectedPracticeLocationIndices) {
        if (i < 0 || i >= static_cast<int>(s.practiceLocations.size())) continue;
        std::string title = wizardPracticeLocationTitle(s, i, practiceName);
        if (title.empty()) title = "Practice";
        out.push_back({"practice_" + std::to_string(i), title,
                       s.practiceLocations[static_cast<std::size_t>(i)].formattedAddress(), "business"});
    }
    if (s.homeAddress) out.push_back({"home", "Home", homeLine(*s.homeAddress), "home"});
    return out;
}

std::optional<int> wizardPracticeIndexOf(const std::string& id) {
    const std::string prefix = "practice_";
    if (id.rfind(prefix, 0) != 0 || id.size() == prefix.size()) return std::nullopt;
    int index = 0;
    for (char c : id.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + (c - '0');
        if (index > 100000) return std::nullopt;
    }
    return index;
}

WizardPrimaryLocationRadio::WizardPrimaryLocationRadio(Gtk::RadioButton::Group& group,
                                                       const WizardPrimaryLocationOption& option, bool selected)
    : Gtk::RadioButton(group), option_(option) {
    get_style_context()->add_class(selected ? "wizard-primary-option-selected" : "wizard-primary-option");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<MIcon>(option.icon, 20);
    if (selected) icon->get_style_context()->add_class("wizard-accent");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = wizardText(option.title, selected ? "wizard-primary-title-selected" : "wizard-primary-title");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    auto* address = wizardText(option.addressLine, "wizard-muted");
    texts->pack_start(*address, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    add(*row);
    a11y::setKey(*this, "applicationWizard.primaryLocation." + option.id);
    a11y::setName(*this, option.title + ", " + option.addressLine);
    set_active(selected);
}

WizardPrimaryLocationSelector::WizardPrimaryLocationSelector(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 0), ctx_(ctx) {
    a11y::setKey(*this, "applicationWizard.primaryLocationSelector");
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*rows_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardPrimaryLocationSelector::choose(const WizardPrimaryLocationOption& option) {
    ApplicationController::PracticeInfo p;
    p.primaryLocationId = std::optional<std::string>(option.id);
    // The submission names its primary practice by this index: a practice
    // chosen for the map is that practice.
    if (auto index = wizardPracticeIndexOf(option.id)) p.selectedPracticeLocationIndex = *index;
    ctx_.controller->updatePracticeInfo(p);
}

void WizardPrimaryLocationSelector::update(const ApplicationState& s) {
    const std::string practiceName = WizardFormControllers::text(ctx_.controllers->practiceNameController);
    const auto options = wizardPrimaryLocationOptions(s, practiceName);
    std::optional<std::string> selected = s.primaryLocationId;
    const bool single = !selected && options.size() == 1;
    if (single) selected = options.front().id;
    std::string signature = selected.value_or("-");
    for (const auto& o : options) signature += "\n" + o.id + "|" + o.title + "|" + o.addressLine;
    if (signature != shown_) {
        shown_ = signature;
        wizardClearBox(*rows_);
        radios_.clear();
        if (!options.empty()) {
            auto* card = wizardCard("Primary Location for Map Visibility", "location_on");
            card->pack_start(*wizardText("Select which location appears on your profile map.", "wizard-muted"),
                             Gtk::PACK_SHRINK);
            Gtk::RadioButton::Group group;
            // A hidden first member, so that no row shows chosen while nothing is.
            auto* none = Gtk::make_managed<Gtk::RadioButton>(group);
            none->set_no_show_all(true);
            none->set_active(true);
            card->pack_start(*none, Gtk::PACK_SHRINK);
            syncing_ = true;
            for (const auto& o : options) {
                auto* radio = Gtk::make_managed<WizardPrimaryLocationRadio>(group, o, selected == o.id);
                radio->signal_toggled().connect([this, radio] {
                    if (syncing_ || !radio->get_active()) return;
                    choose(radio->option());
                });
                radios_.push_back(radio);
                card->pack_start(*radio, Gtk::PACK_SHRINK);
            }
            syncing_ = false;
            rows_->pack_start(*card, Gtk::PACK_SHRINK);
            rows_->show_all();
        }
    }
    if (single && !singlePending_) {
        // Stored once drawn, and only while the row is still on screen.
        singlePending_ = true;
        const WizardPrimaryLocationOption only = options.front();
        platform::addPostFrameCallback(lifetime_.guard([this, only] {
            singlePending_ = false;
            if (!get_mapped() || ctx_.controller->state().primaryLocationId) return;
            const auto now = wizardPrimaryLocationOptions(ctx_.controller->state(),
                                                          WizardFormControllers::text(ctx_.controllers->practiceNameController));
            if (now.size() == 1 && now.front().id == only.id) choose(only);
        }));
    }
}

}  // namespace quorvane
