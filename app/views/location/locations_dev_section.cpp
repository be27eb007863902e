#include "app/views/location/locations_dev_section.h"

#include <gtkmm/button.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/api/vexo_instance.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/services/npi/npi_auto_population_service.h"
#include "app/services/npi/npi_location_enhancement_service.h"
#include "app/views/location/location_controller.h"
#include "app/widgets/location/home_address_form_widget.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* locationsDevHeading(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-title-small");
    label->get_style_context()->add_class("dim-label");
    return label;
}

void clearBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

std::string typeLabel(LocationType type) {
    switch (type) {
        case LocationType::home: return "Home";
        case LocationType::practice: return "Practice";
        case LocationType::event: return "Event";
        case LocationType::jobSearchLocation: return "Job search area";
    }
    return "Practice";
}

const UserLocationModel* homeOf(const LocationState& state) {
    for (const auto& l : state.userLocations)
        if (l.locationType == LocationType::home) return &l;
    return nullptr;
}

}  // namespace

LocationsDevSection::LocationsDevSection(platform::ProviderContainer& container, std::string npi)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), npi_(Gtk::EntryBuffer::create(npi)) {
    set_name("locations-dev-section");
    pack_start(*locationsDevHeading("Home address"), Gtk::PACK_SHRINK);
    pack_start(formSlot_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    pack_start(*locationsDevHeading("My locations"), Gtk::PACK_SHRINK);
    list_.set_name("my-locations");
    pack_start(list_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    pack_start(*locationsDevHeading("NPI record locations"), Gtk::PACK_SHRINK);
    auto* npiRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* npiField = Gtk::make_managed<MTextField>(
        MTextField::Params{.label = "NPI of the record", .controller = npi_, .keyboardType = KeyboardType::number});
    npiField->set_name("npi-locations-number");
    npiRow->pack_start(*npiField, Gtk::PACK_EXPAND_WIDGET);
    auto* load = Gtk::make_managed<MButton>(MButton::Params{.label = "Check record locations",
                                                           .onPressed = lifetime_.guard([this] { loadNpiLocations(); }),
                                                           .variant = MButtonVariant::secondary,
                                                           .key = "npi-locations-load"});
    load->set_valign(Gtk::ALIGN_END);
    npiRow->pack_start(*load, Gtk::PACK_SHRINK);
    pack_start(*npiRow, Gtk::PACK_SHRINK);
    npiList_.set_name("npi-record-locations");
    pack_start(npiList_, Gtk::PACK_SHRINK);
    showNpiLocations();

    platform::ProviderBinding::watch(
        *this, container_, locationControllerProvider,
        lifetime_.guard([this](const platform::AsyncValue<LocationState>& value) {
            const LocationState* state = value.valueOrNull();
            const bool loading = value.isLoading() || (state && state->status == StateStatus::loading);
            showLocations(state, loading, value.hasError() ? value.error() : nullptr);
        }));
    show_all();
}

LocationsDevSection::~LocationsDevSection() { lifetime_.end(); }

void LocationsDevSection::rebuildForm(const LocationState* state) {
    const UserLocationModel* home = state ? homeOf(*state) : nullptr;
    std::optional<std::string> homeId = home ? home->id : std::nullopt;
    if (formBuilt_ && homeId == formFor_) return;
    formBuilt_ = true;
    formFor_ = homeId;
    clearBox(formSlot_);
    platform::ProviderContainer* c = &container_;
    HomeAddressFormWidget::Params params;
    if (home) params.initialLocation = *home;
    params.showHeader = true;
    params.lookups.autocomplete = [c](std::string input) {
        return platform::notifier(*c, locationControllerProvider)->getPlacesAutocomplete(std::move(input));
    };
    params.lookups.details = [c](std::string placeId) {
        return platform::notifier(*c, locationControllerProvider)->getPlaceDetails(std::move(placeId));
    };
    params.onSave = [c](UserLocationModel location) {
        auto controller = platform::notifier(*c, locationControllerProvider);
        if (location.id) controller->updateLocation(*location.id, location).ignore();
        else controller->createLocation(location).ignore();
    };
    params.onCancel = lifetime_.guard([this] {
        formBuilt_ = false;
        const auto value = platform::read(container_, locationControllerProvider);
        rebuildForm(value.valueOrNull());
    });
    form_ = Gtk::make_managed<HomeAddressFormWidget>(std::move(params));
    formSlot_.pack_start(*form_, Gtk::PACK_SHRINK);
    formSlot_.show_all();
}

void LocationsDevSection::showLocations(const LocationState* state, bool loading, std::exception_ptr error) {
    rebuildForm(state);
    clearBox(list_);
    if (loading && (!state || state->userLocations.empty())) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("my-locations-loading");
        a11y::setName(*spinner, "Loading your locations");
        spinner->start();
        list_.pack_start(*spinner, Gtk::PACK_SHRINK);
        list_.show_all();
        return;
    }
    if (error || (state && state->status == StateStatus::error)) {
        platform::ProviderContainer* c = &container_;
        auto* failed = Gtk::make_managed<MErrorState>(MErrorState::Params{
            .title = "Couldn't load your locations",
            .error = error,
            .onRetry = [c] { c->invalidate(locationControllerProvider.def()); },
            .compact = true});
        failed->set_name("my-locations-error");
        list_.pack_start(*failed, Gtk::PACK_SHRINK);
        list_.show_all();
        return;
    }
    if (!state || state->userLocations.empty()) {
        auto* empty = Gtk::make_managed<MEmptyState>(
            MEmptyState::Params{.title = "No locations yet", .icon = std::string("location_off"), .compact = true});
        empty->set_name("my-locations-empty");
        list_.pack_start(*empty, Gtk::PACK_SHRINK);
        list_.show_all();
        return;
    }
    for (const UserLocationModel& l : state->userLocations) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("my-location-" + l.id.value_or(""));
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* title = Gtk::make_managed<Gtk::Label>(l.practiceName.value_or(typeLabel(l.locationType)));
        title->set_xalign(0);
        auto* address = Gtk::make_managed<Gtk::Label>(l.formattedAddress());
        address->set_xalign(0);
        address->set_line_wrap(true);
        address->get_style_context()->add_class("dim-label");
        texts->pack_start(*title, Gtk::PACK_SHRINK);
        texts->pack_start(*address, Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (l.isPrimary) {
            auto* badge = Gtk::make_managed<Gtk::Label>("Primary");
            badge->set_name("my-location-primary");
            badge->get_style_context()->add_class("m-badge");
            row->pack_end(*badge, Gtk::PACK_SHRINK);
        } else if (l.id) {
            const bool pending = state->updatingLocationId == l.id;
            const std::string id = *l.id;
            auto onPress = lifetime_.guard([this, id] {
                auto controller = platform::notifier(container_, locationControllerProvider);
                platform::WidgetLifetime::Token alive = lifetime_.token();
                controller->setPrimaryLocation(id).onResult([this, alive](const std::monostate*, std::exception_ptr e) {
                    if (!e || !alive.alive()) return;
                    WidgetSnackBarContext snacks(*this);
                    SnackBarMessenger::showError(snacks, userMessageFor(e, "Couldn't make it primary. Please try again."));
                });
            });
            auto* make = Gtk::make_managed<MButton>(MButton::Params{.label = "Make primary",
                                                                   .onPressed = pending ? std::function<void()>() : std::function<void()>(onPress),
                                                                   .variant = MButtonVariant::tertiary,
                                                                   .loading = pending,
                                                                   .key = "make-primary-" + id});
            a11y::setName(*make, "Make primary: " + l.formattedAddress());
            row->pack_end(*make, Gtk::PACK_SHRINK);
        }
        list_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    list_.show_all();
}

// A free coroutine: its parameters live in its frame (a lambda's captures
// would not outlive the call that made it).
platform::Future<std::vector<EnrichedNPILocation>> enrichedRecordLocations(
    std::string npi, std::shared_ptr<NPIAutoPopulationService> autofill,
    std::shared_ptr<NPILocationEnhancementService> enhancement, std::shared_ptr<NPILinkStatusService> links) {
    auto pending = autofill->generateSuggestions(std::move(npi));
    auto suggestions = co_await std::move(pending);
    if (!suggestions.isValid) throw std::runtime_error(suggestions.errorMessage.value_or("No suggestions"));
    std::vector<UserLocationModel> all;
    if (const SuggestionValue* v = suggestions.find("allLocations"))
        if (const auto* list = std::get_if<std::vector<UserLocationModel>>(v)) all = *list;
    auto enhancing = enhancement->enhanceUserLocations(std::move(all));
    auto enhanced = co_await std::move(enhancing);
    auto checking = links->checkLinkedStatus(std::move(enhanced));
    co_return co_await std::move(checking);
}

void LocationsDevSection::loadNpiLocations() {
    if (npiLoading_) return;
    npiLoading_ = true;
    npiError_.reset();
    showNpiLocations();
    std::shared_ptr<platform::Vexo> api = platform::read(container_, vexoInstanceProvider(std::nullopt));
    auto autofill = std::make_shared<NPIAutoPopulationService>(api);
    auto enhancement = std::make_shared<NPILocationEnhancementService>(api);
    auto links = std::make_shared<NPILinkStatusService>(api);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    enrichedRecordLocations(std::string(npi_->get_text()), autofill, enhancement, links)
        .onResult([this, alive](const std::vector<EnrichedNPILocation>* result, std::exception_ptr error) {
            if (!alive.alive()) return;
            npiLoading_ = false;
            if (error) npiError_ = userMessageFor(error, "Couldn't check the record's locations. Please try again.");
            else npiLocations_ = *result;
            showNpiLocations();
        });
}

void LocationsDevSection::showNpiLocations() {
    clearBox(npiList_);
    if (npiLoading_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("npi-locations-loading");
        a11y::setName(*spinner, "Checking the record's locations");
        spinner->start();
        npiList_.pack_start(*spinner, Gtk::PACK_SHRINK);
    } else if (npiError_) {
        auto* failed = Gtk::make_managed<MErrorState>(MErrorState::Params{
            .title = "Couldn't check the record's locations",
            .message = npiError_,
            .onRetry = lifetime_.guard([this] { loadNpiLocations(); }),
            .compact = true});
        failed->set_name("npi-locations-error");
        npiList_.pack_start(*failed, Gtk::PACK_SHRINK);
    } else if (npiLocations_.empty()) {
        auto* empty = Gtk::make_managed<MEmptyState>(MEmptyState::Params{
            .title = "No record locations checked yet", .icon = std::string("location_searching"), .compact = true});
        empty->set_name("npi-locations-empty");
        npiList_.pack_start(*empty, Gtk::PACK_SHRINK);
    }
    for (std::size_t i = 0; i < npiLocations_.size() && !npiLoading_ && !npiError_; ++i) {
        const EnrichedNPILocation& e = npiLocations_[i];
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        row->set_name("npi-location-" + std::to_string(i));
        const std::string name = e.location.practiceName.value_or(typeLabel(e.location.locationType));
        const std::string status = e.existingRoleDisplay().value_or(e.isAlreadyLinked ? "Linked" : "Not linked yet");
        auto* title = Gtk::make_managed<Gtk::Label>(name);
        title->set_xalign(0);
        auto* address = Gtk::make_managed<Gtk::Label>(e.location.formattedAddress());
        address->set_xalign(0);
        address->set_line_wrap(true);
        address->get_style_context()->add_class("dim-label");
        auto* link = Gtk::make_managed<Gtk::Label>(status);
        link->set_xalign(0);
        link->set_name("npi-location-status");
        row->pack_start(*title, Gtk::PACK_SHRINK);
        row->pack_start(*address, Gtk::PACK_SHRINK);
        row->pack_start(*link, Gtk::PACK_SHRINK);
        a11y::merge(*row, name + ", " + e.location.formattedAddress() + ", " + status);
        npiList_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    npiList_.show_all();
}

}  // namespace quorvane
