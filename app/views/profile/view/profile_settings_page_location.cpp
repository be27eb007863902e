// The Location tab: where the member appears on the map, chosen from the
// home address and the current practices and faculty posts. Each choice is
// written at once.
#include "app/views/profile/view/profile_settings_page.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <utility>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/location/location_controller.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/providers/faculty_memberships_provider.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/profile/view/profile_settings_page_parts.h"
#include "app/widgets/location/home_address_form_widget.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

bool sameIgnoringCase(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return false;
    return Glib::ustring(*a).casefold() == Glib::ustring(*b).casefold();
}

// Where the member is shown: a practice or faculty address as a new
// location. Coordinates the organization does not have stay unset.
UserLocationModel locationFromOrganization(const OrganizationModel& o) {
    UserLocationModel l;
    l.locationType = LocationType::practice;
    l.addressLine1 = o.addressLine1.value_or("");
    l.city = o.city.value_or("");
    l.state = o.state.value_or("");
    l.postalCode = o.postalCode.value_or("");
    l.country = o.country && !o.country->empty() ? *o.country : "USA";
    l.latitude = o.latitude;
    l.longitude = o.longitude;
    l.googlePlaceId = o.googlePlaceId;
    l.isPrimary = true;
    l.isPublic = true;
    l.practiceName = o.name;
    l.practicePhone = o.phone;
    l.practiceWebsite = o.website;
    return l;
}

bool organizationIsPrimary(const OrganizationModel& o, const std::optional<UserLocationModel>& primary) {
    if (!primary || primary->locationType != LocationType::practice) return false;
    if (sameIgnoringCase(primary->practiceName, o.name)) return true;
    if (o.googlePlaceId && primary->googlePlaceId == o.googlePlaceId) return true;
    return primary->addressLine1 && !primary->addressLine1->empty() &&
           sameIgnoringCase(primary->addressLine1, o.addressLine1) && sameIgnoringCase(primary->city, o.city);
}

Gtk::Widget* locationOption(const std::string& icon, bool selected, const std::string& title,
                            const std::string& subtitle, std::optional<std::string> badge, std::function<void()> onTap,
                            Gtk::Widget* trailing = nullptr) {
    ensureProfileSectionStyles();
    auto* card = Gtk::make_managed<Gtk::Button>();
    card->set_name("profile-settings-location-option");
    card->get_style_context()->add_class(selected ? "location-option-selected" : "location-option");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*Gtk::make_managed<MIcon>(selected ? "radio_button_checked" : "radio_button_unchecked", 20),
                    Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* t = Gtk::make_managed<Gtk::Label>();
    t->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    t->set_xalign(0);
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    line->pack_start(*t, Gtk::PACK_SHRINK);
    if (badge) {
        auto* b = Gtk::make_managed<Gtk::Label>(*badge);
        b->get_style_context()->add_class("location-option-badge");
        line->pack_start(*b, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*line, Gtk::PACK_SHRINK);
    auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
    s->set_xalign(0);
    s->set_line_wrap(true);
    s->set_lines(2);
    s->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*s, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    card->add(*row);
    a11y::setName(*card, title + ", " + subtitle + (badge ? ", " + *badge : "") + (selected ? ", selected" : ""));
    if (onTap) card->signal_clicked().connect(onTap);
    if (!trailing) return card;
    // Over the card, not inside it: a button's own window would take its clicks.
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*card);
    trailing->set_halign(Gtk::ALIGN_END);
    trailing->set_valign(Gtk::ALIGN_CENTER);
    trailing->set_margin_end(12);
    overlay->add_overlay(*trailing);
    row->set_margin_end(72);
    return overlay;
}

Gtk::Widget* optionSkeleton() {
    ensureProfileSectionStyles();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    box->get_style_context()->add_class("location-option-skeleton");
    box->set_size_request(-1, 56);
    a11y::setName(*box, "Loading location");
    return box;
}

Gtk::Widget* optionError() {
    ensureProfileSectionStyles();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    box->get_style_context()->add_class("location-option-error");
    box->pack_start(*Gtk::make_managed<MIcon>("error", 20), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>("Unable to load location"), Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

void ProfileSettingsPage::showHomeAddressSheet(std::optional<UserLocationModel> home) {
    platform::ProviderContainer* c = &container_;
    auto alive = lifetime_.token();
    auto sheet = platform::showBottomSheet<UserLocationModel>(
        *this,
        [c, home](std::shared_ptr<platform::DialogHandle<UserLocationModel>> handle) -> Gtk::Widget* {
            HomeAddressFormWidget::Params params;
            params.initialLocation = home;
            params.showHeader = true;
            params.lookups.autocomplete = [c](std::string input) {
                return platform::notifier(*c, locationControllerProvider)->getPlacesAutocomplete(std::move(input));
            };
            params.lookups.details = [c](std::string placeId) {
                return platform::notifier(*c, locationControllerProvider)->getPlaceDetails(std::move(placeId));
            };
            params.onSave = [handle](UserLocationModel location) { handle->close(std::move(location)); };
            params.onCancel = [handle] { handle->dismiss(); };
            return Gtk::make_managed<HomeAddressFormWidget>(std::move(params));
        },
        // The form's own header names the sheet.
        platform::DialogOptions{});
    sheet.onResult([this, alive](const std::optional<UserLocationModel>* location, std::exception_ptr) {
        if (alive && location && *location) saveHomeAddress(**location).ignore();
    });
}

platform::Future<void> ProfileSettingsPage::saveHomeAddress(UserLocationModel location) {
    auto alive = lifetime_.token();
    constexpr const char* kFailed = "Couldn't save your home address. Please try again.";
    bool failed = false;
    try {
        auto controller = platform::notifier(container_, locationControllerProvider);
        if (location.id) {
            auto updating = controller->updateLocation(*location.id, location);
            co_await std::move(updating);
        } else {
            auto creating = controller->createLocation(location);
            co_await std::move(creating);
        }
        if (!alive) co_return;
        auto now = platform::read(container_, locationControllerProvider);
        const LocationState* s = now.valueOrNull();
        failed = s && s->updateStatus == StateStatus::error;
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    WidgetSnackBarContext snack(*this);
    if (failed) {
        SnackBarMessenger::showError(snack, kFailed);
        co_return;
    }
    state_.locationsChanged = true;
    refreshBar();
    SnackBarMessenger::showSuccess(snack, "Home address saved");
}

Gtk::Widget* ProfileSettingsPage::buildLocationTab() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    col->pack_start(*profile_settings::sectionHeader("location_on", "Primary Visibility Location"), Gtk::PACK_SHRINK);
    auto* lead = Gtk::make_managed<Gtk::Label>("This is where you appear on the map for colleagues");
    lead->set_xalign(0);
    lead->set_line_wrap(true);
    col->pack_start(*lead, Gtk::PACK_SHRINK);
    locationSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    locationSlot_->set_margin_top(8);
    col->pack_start(*locationSlot_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    auto redraw = [this, alive] {
        if (!alive) return;
        platform::EventLoop::current().post([this, alive] {
            if (alive) refreshSection(locationSlot_, &ProfileSettingsPage::buildLocationOptions);
        });
    };
    platform::ProviderBinding::watch(*locationSlot_, container_, locationControllerProvider,
                                     [this, redraw](const platform::AsyncValue<LocationState>& v) {
                                         locations_ = v;
                                         redraw();
                                     });
    platform::ProviderBinding::watch(
        *locationSlot_, container_, userPracticeMembershipsProvider,
        [this, redraw](const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& v) {
            practices_ = v;
            redraw();
        });
    platform::ProviderBinding::watch(
        *locationSlot_, container_, facultyMembershipsProvider,
        [this, redraw](const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& v) {
            faculty_ = v;
            redraw();
        });
    return profile_settings::tabScroller(col, "profile-settings-location-scroll");
}

Gtk::Widget* ProfileSettingsPage::buildLocationOptions() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    const LocationState* ls = locations_.valueOrNull();
    const std::optional<UserLocationModel> primary = ls ? ls->primaryLocation : std::nullopt;
    if (ls) {
        const UserLocationModel* home = nullptr;
        for (const auto& l : ls->userLocations)
            if (l.locationType == LocationType::home) {
                home = &l;
                break;
            }
        std::optional<std::string> homeId = home ? home->id : std::nullopt;
        Gtk::Widget* trailing = nullptr;
        auto alive = lifetime_.token();
        if (!home) {
            trailing = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Add",
                .onPressed = [this, alive] {
                    if (alive) showHomeAddressSheet(std::nullopt);
                },
                .variant = MButtonVariant::tertiary,
                .key = "profile_settings_add_home"});
        } else {
            const UserLocationModel saved = *home;
            trailing = Gtk::make_managed<MIconButton>(MIconButton::Params{
                .icon = "edit", .tooltip = "Edit home address", .onPressed = [this, alive, saved] {
                    if (alive) showHomeAddressSheet(saved);
                }});
        }
        box->pack_start(*locationOption("home", primary && primary->locationType == LocationType::home, "Home Address",
                                        home ? home->formattedAddress() : "No home address set", std::nullopt,
                                        home ? std::function<void()>([this, homeId] { selectPrimaryLocation(homeId).ignore(); })
                                             : std::function<void()>(),
                                        trailing),
                        Gtk::PACK_SHRINK);
    } else if (locations_.hasError()) {
        box->pack_start(*optionError(), Gtk::PACK_SHRINK);
    } else {
        box->pack_start(*optionSkeleton(), Gtk::PACK_SHRINK);
    }

    std::vector<std::pair<OrganizationMembershipModel, bool>> work;  // membership, is faculty
    bool hasWork = false;
    if (practices_.isLoading() && !practices_.hasValue()) {
        box->pack_start(*optionSkeleton(), Gtk::PACK_SHRINK);
    } else if (const auto* list = practices_.valueOrNull()) {
        for (const auto& m : *list)
            if (m.isCurrentAndActive()) work.emplace_back(m, false);
    }
    if (!work.empty()) hasWork = true;
    if (const auto* list = faculty_.valueOrNull())
        for (const auto& m : *list) {
            work.emplace_back(m, true);
            hasWork = true;
        }
    for (const auto& [membership, faculty] : work) {
        auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        holder->pack_start(*optionSkeleton(), Gtk::PACK_SHRINK);
        box->pack_start(*holder, Gtk::PACK_SHRINK);
        auto alive = lifetime_.token();
        const bool isFaculty = faculty;
        platform::ProviderBinding::watch(
            *holder, container_, organizationDetailProvider(membership.organizationId),
            [this, alive, holder, isFaculty, primary](const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
                if (!alive) return;
                for (Gtk::Widget* c : holder->get_children()) holder->remove(*c);
                if (v.isLoading() && !v.hasValue()) {
                    holder->pack_start(*optionSkeleton(), Gtk::PACK_SHRINK);
                } else if (const auto* org = v.valueOrNull(); org && *org) {
                    const OrganizationModel o = **org;
                    holder->pack_start(
                        *locationOption(isFaculty ? "school" : "business", organizationIsPrimary(o, primary), o.name,
                                        o.formattedAddress.value_or(o.fullAddress()),
                                        std::string(isFaculty ? "Current Faculty" : "Current Practice"),
                                        [this, o] { selectOrganizationAsPrimary(o).ignore(); }),
                        Gtk::PACK_SHRINK);
                }
                holder->show_all();
            });
    }
    if (!hasWork) {
        auto* tip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        tip->set_margin_top(16);
        tip->set_name("profile-settings-location-tip");
        auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        head->pack_start(*Gtk::make_managed<MIcon>("lightbulb", 20), Gtk::PACK_SHRINK);
        auto* t = Gtk::make_managed<Gtk::Label>();
        t->set_markup("<b>Want more location options?</b>");
        head->pack_start(*t, Gtk::PACK_SHRINK);
        tip->pack_start(*head, Gtk::PACK_SHRINK);
        auto* body = Gtk::make_managed<Gtk::Label>(
            "Add a current practice or academic affiliation in the Career tab to use your work address.");
        body->set_xalign(0);
        body->set_line_wrap(true);
        tip->pack_start(*body, Gtk::PACK_SHRINK);
        auto* go = Gtk::make_managed<MButton>(MButton::Params{.label = "Go to Career",
                                                              .onPressed = [this] { selectTab(4); },
                                                              .variant = MButtonVariant::tertiary,
                                                              .icon = std::string("arrow_forward")});
        go->set_halign(Gtk::ALIGN_START);
        tip->pack_start(*go, Gtk::PACK_SHRINK);
        box->pack_start(*tip, Gtk::PACK_SHRINK);
    }
    return box;
}

platform::Future<void> ProfileSettingsPage::selectOrganizationAsPrimary(OrganizationModel organization) {
    auto alive = lifetime_.token();
    auto controller = platform::notifier(container_, locationControllerProvider);
    const LocationState* ls = locations_.valueOrNull();
    std::optional<std::string> existing;
    if (ls)
        for (const auto& l : ls->userLocations) {
            if (l.locationType != LocationType::practice) continue;
            if (sameIgnoringCase(l.practiceName, organization.name) ||
                (organization.googlePlaceId && l.googlePlaceId == organization.googlePlaceId)) {
                existing = l.id;
                if (!existing) existing = std::string();
                break;
            }
        }
    bool failed = false;
    bool created = false;
    try {
        if (existing && !existing->empty()) {
            auto setting = controller->setPrimaryLocation(*existing);
            co_await std::move(setting);
        } else {
            created = true;
            auto creating = controller->createLocation(locationFromOrganization(organization));
            co_await std::move(creating);
        }
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    WidgetSnackBarContext snack(*this);
    if (failed) {
        SnackBarMessenger::showError(snack, "Couldn't set your primary location. Please try again.");
        co_return;
    }
    if (created) {
        auto now = platform::read(container_, locationControllerProvider);
        if (const LocationState* s = now.valueOrNull(); s && s->updateStatus == StateStatus::error) {
            SnackBarMessenger::showError(snack, "Couldn't set " + organization.name +
                                                    " as your primary location. Please try again.");
            co_return;
        }
    }
    state_.locationsChanged = true;
    refreshBar();
    SnackBarMessenger::showSuccess(snack, "Primary location set to " + organization.name);
}

platform::Future<void> ProfileSettingsPage::selectPrimaryLocation(std::optional<std::string> locationId) {
    if (!locationId) co_return;
    auto alive = lifetime_.token();
    std::exception_ptr error;
    try {
        auto setting = platform::notifier(container_, locationControllerProvider)->setPrimaryLocation(*locationId);
        co_await std::move(setting);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return;
    if (error) {
        snackError(error, "ProfileSettings.setPrimaryLocation", "Couldn't update your primary location. Please try again.");
        co_return;
    }
    state_.locationsChanged = true;
    refreshBar();
}

}  // namespace quorvane
