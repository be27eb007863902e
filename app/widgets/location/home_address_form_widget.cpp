#include "app/widgets/location/home_address_form_widget.h"

#include <gtkmm/stylecontext.h>

#include <typeinfo>

#include "app/core/errors/developer_log.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/combinators.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// A developer line names the kind of failure, never its text: that may
// carry the typed address.
std::string failureKindOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return typeid(e).name();
    } catch (...) {
        return "unknown";
    }
}

const Json* jsonMember(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string jsonTextOr(const Json& object, const char* key) {
    const Json* v = jsonMember(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::optional<double> jsonNumber(const Json* object, const char* key) {
    const Json* v = object ? jsonMember(*object, key) : nullptr;
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

bool statusOk(const Json& answer) { return jsonTextOr(answer, "status") == "OK"; }

std::string fieldText(const Glib::RefPtr<Gtk::EntryBuffer>& buffer) { return std::string(buffer->get_text()); }

bool knownCoordinate(const std::optional<double>& v) { return v && *v != 0.0; }

}  // namespace

HomeAddressFormWidget::HomeAddressFormWidget(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      params_(std::move(params)),
      street_(Gtk::EntryBuffer::create()),
      city_(Gtk::EntryBuffer::create()),
      state_(Gtk::EntryBuffer::create()),
      zip_(Gtk::EntryBuffer::create()) {
    set_name("home-address-form");
    set_border_width(24);
    if (const auto& initial = params_.initialLocation) {
        street_->set_text(initial->addressLine1.value_or(""));
        city_->set_text(initial->city);
        state_->set_text(initial->state);
        zip_->set_text(initial->postalCode.value_or(""));
        latitude_ = initial->latitude;
        longitude_ = initial->longitude;
        placeId_ = initial->googlePlaceId;
    }

    if (params_.showHeader) {
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        header->pack_start(*Gtk::make_managed<MIcon>("home", 24), Gtk::PACK_SHRINK);
        auto* title = Gtk::make_managed<Gtk::Label>(params_.initialLocation ? "Edit Home Address" : "Add Home Address");
        title->set_xalign(0);
        title->get_style_context()->add_class("text-title-medium");
        header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        auto* close = Gtk::make_managed<MIconButton>(MIconButton::Params{
            .icon = "close", .tooltip = "Close", .onPressed = lifetime_.guard([this] {
                if (params_.onCancel) params_.onCancel();
            })});
        close->set_name("home-address-close");
        header->pack_end(*close, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);
        auto* note = Gtk::make_managed<Gtk::Label>(
            "Your home address is used for map visibility and connecting with nearby colleagues.");
        note->set_xalign(0);
        note->set_line_wrap(true);
        note->get_style_context()->add_class("dim-label");
        pack_start(*note, Gtk::PACK_SHRINK);
    }

    auto* streetRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    streetField_ = Gtk::make_managed<MTextField>(MTextField::Params{.label = "Street Address",
                                                                    .controller = street_,
                                                                    .hint = std::string("Start typing to search…"),
                                                                    .required = true,
                                                                    .prefixIcon = std::string("location_on")});
    streetField_->set_name("home-address-street");
    streetField_->entry().set_name("home-address-street-entry");
    streetRow->pack_start(*streetField_, Gtk::PACK_EXPAND_WIDGET);
    searchSpinner_.set_name("home-address-searching");
    searchSpinner_.set_valign(Gtk::ALIGN_END);
    a11y::setName(searchSpinner_, "Searching addresses");
    streetRow->pack_start(searchSpinner_, Gtk::PACK_SHRINK);
    pack_start(*streetRow, Gtk::PACK_SHRINK);
    streetChanged_ =
        street_->property_text().signal_changed().connect(lifetime_.guard([this] { onStreetChanged(); }));
    // Down from the street field reaches the first suggestion.
    streetField_->entry().signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Down || predictions_.empty()) return false;
            if (Gtk::ListBoxRow* first = suggestionList_.get_row_at_index(0)) {
                if (Gtk::Widget* child = first->get_child()) child->grab_focus();
            }
            return true;
        },
        false);

    suggestionScroll_.set_name("home-address-suggestions");
    suggestionScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    suggestionScroll_.set_propagate_natural_height(true);
    suggestionScroll_.set_max_content_height(kSuggestionsMaxHeight);
    suggestionList_.set_selection_mode(Gtk::SELECTION_NONE);
    a11y::setName(suggestionList_, "Address suggestions");
    suggestionScroll_.add(suggestionList_);
    suggestionScroll_.set_no_show_all(true);
    pack_start(suggestionScroll_, Gtk::PACK_SHRINK);

    auto* cityRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    cityRow->set_homogeneous(false);
    auto* cityField = Gtk::make_managed<MTextField>(MTextField::Params{.label = "City", .controller = city_, .required = true});
    cityField->set_name("home-address-city");
    auto* stateField =
        Gtk::make_managed<MTextField>(MTextField::Params{.label = "State", .controller = state_, .required = true});
    stateField->set_name("home-address-state");
    // Two thirds and one third of the row.
    auto* cityBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    cityBox->pack_start(*cityField, Gtk::PACK_EXPAND_WIDGET);
    cityRow->pack_start(*cityBox, Gtk::PACK_EXPAND_WIDGET);
    cityRow->pack_start(*stateField, Gtk::PACK_SHRINK);
    stateField->set_size_request(120, -1);
    pack_start(*cityRow, Gtk::PACK_SHRINK);

    auto* zipField = Gtk::make_managed<MTextField>(
        MTextField::Params{.label = "ZIP Code", .controller = zip_, .keyboardType = KeyboardType::number});
    zipField->set_name("home-address-zip");
    pack_start(*zipField, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    buttons->set_homogeneous(true);
    auto* cancel = Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                             .onPressed = lifetime_.guard([this] {
                                                                 if (params_.onCancel) params_.onCancel();
                                                             }),
                                                             .variant = MButtonVariant::secondary,
                                                             .expand = true,
                                                             .key = "home-address-cancel"});
    buttons->pack_start(*cancel, Gtk::PACK_EXPAND_WIDGET);
    save_.set_name("home-address-save");
    save_.get_style_context()->add_class("m-button");
    save_.get_style_context()->add_class("primary");
    auto* saveContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    saveContent->set_halign(Gtk::ALIGN_CENTER);
    saveContent->pack_start(saveLabel_, Gtk::PACK_SHRINK);
    saveContent->pack_start(saveSpinner_, Gtk::PACK_SHRINK);
    saveSpinner_.set_no_show_all(true);
    save_.add(*saveContent);
    a11y::setName(save_, "Save");
    save_.signal_clicked().connect(lifetime_.guard([this] { save(); }));
    buttons->pack_start(save_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*buttons, Gtk::PACK_SHRINK);
    show_all();
    searchSpinner_.hide();
}

HomeAddressFormWidget::~HomeAddressFormWidget() {
    timer_.cancel();
    streetChanged_.disconnect();
    lifetime_.end();
}

void HomeAddressFormWidget::setField(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const std::string& text) {
    filling_ = true;
    buffer->set_text(text);
    filling_ = false;
}

void HomeAddressFormWidget::onStreetChanged() {
    if (filling_) return;
    const std::string text = street_->get_text();
    if (text::codePointCount(text) >= kMinSearchLength) {
        timer_.cancel();
        timer_ = platform::EventLoop::current().postDelayed(kDebounce,
                                                             lifetime_.guard([this, text] { search(text); }));
        return;
    }
    timer_.cancel();
    if (!predictions_.empty()) showPredictions({});
}

void HomeAddressFormWidget::setSearching(bool on) {
    searching_ = on;
    if (on) {
        searchSpinner_.show();
        searchSpinner_.start();
    } else {
        searchSpinner_.stop();
        searchSpinner_.hide();
    }
}

void HomeAddressFormWidget::setSaving(bool on) {
    saving_ = on;
    save_.set_sensitive(!on);
    saveLabel_.set_visible(!on);
    saveSpinner_.set_visible(on);
    if (on) saveSpinner_.start();
    else saveSpinner_.stop();
    a11y::setName(save_, on ? "Saving" : "Save");
}

void HomeAddressFormWidget::showPredictions(std::vector<Json> predictions) {
    predictions_ = std::move(predictions);
    for (Gtk::Widget* row : suggestionList_.get_children()) suggestionList_.remove(*row);
    for (std::size_t i = 0; i < predictions_.size(); ++i) {
        const std::string description = jsonTextOr(predictions_[i], "description");
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_name("home-address-suggestion-" + std::to_string(i));
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        content->pack_start(*Gtk::make_managed<MIcon>("location_on", 18), Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(description);
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        content->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        button->add(*content);
        a11y::merge(*button, description + ", use this address");
        // After the click: choosing removes the row that was clicked.
        button->signal_clicked().connect(lifetime_.guard([this, i] {
            platform::EventLoop::current().post(lifetime_.guard([this, i] { chooseSuggestion(i); }));
        }));
        suggestionList_.append(*button);
    }
    suggestionList_.show_all();
    suggestionScroll_.set_visible(!predictions_.empty());
    if (!predictions_.empty()) suggestionScroll_.show_all();
}

void HomeAddressFormWidget::search(std::string text) {
    setSearching(true);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    auto ask = params_.lookups.autocomplete ? params_.lookups.autocomplete(text)
                                            : platform::makeReadyFuture(Json{{"predictions", Json::array()},
                                                                             {"status", "ERROR"}});
    auto bounded = platform::timeoutOr(std::move(ask), kLookupLimit, [] {
        return Json{{"predictions", Json::array()}, {"status", "TIMEOUT"}};
    });
    bounded.onResult([this, alive](const Json* answer, std::exception_ptr error) {
        if (!alive.alive()) return;
        if (error) {
            DeveloperLog::write(LogLevel::warning, "[HomeAddressFormWidget] Search error: " + failureKindOf(error));
            showPredictions({});
        } else {
            const Json* list = jsonMember(*answer, "predictions");
            if (statusOk(*answer) && list && list->is_array()) {
                std::vector<Json> next(list->begin(), list->end());
                showPredictions(std::move(next));
            } else {
                showPredictions({});
            }
        }
        setSearching(false);
    });
}

void HomeAddressFormWidget::chooseSuggestion(std::size_t index) {
    if (index >= predictions_.size()) return;
    choose(predictions_[index]).ignore();
}

platform::Future<void> HomeAddressFormWidget::choose(Json prediction) {
    const std::string placeId = jsonTextOr(prediction, "place_id");
    if (placeId.empty()) co_return;
    platform::WidgetLifetime::Token alive = lifetime_.token();
    showPredictions({});
    setSearching(true);
    placeId_ = placeId;
    std::exception_ptr failure;
    std::optional<Json> answer;
    try {
        auto ask = params_.lookups.details ? params_.lookups.details(placeId)
                                           : platform::makeReadyFuture(Json{{"result", nullptr}, {"status", "ERROR"}});
        auto bounded = platform::timeoutOr(std::move(ask), kLookupLimit,
                                           [] { return Json{{"result", nullptr}, {"status", "TIMEOUT"}}; });
        answer = co_await std::move(bounded);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.alive()) co_return;
    if (failure) {
        DeveloperLog::write(LogLevel::warning, "[HomeAddressFormWidget] Place details error: " + failureKindOf(failure));
    } else if (const Json* result = jsonMember(*answer, "result"); statusOk(*answer) && result) {
        fillFromDetails(*result);
    }
    setSearching(false);
}

void HomeAddressFormWidget::fillFromDetails(const Json& result) {
    const Json* location = jsonMember(result, "geometry") ? jsonMember(*jsonMember(result, "geometry"), "location")
                                                          : nullptr;
    if (location) {
        latitude_ = jsonNumber(location, "lat");
        longitude_ = jsonNumber(location, "lng");
    }
    if (const Json* id = jsonMember(result, "place_id"); id && id->is_string()) placeId_ = id->get<std::string>();
    const Json* components = jsonMember(result, "address_components");
    if (!components || !components->is_array()) return;
    std::optional<std::string> number, route, city, state, zip;
    for (const Json& c : *components) {
        const Json* types = jsonMember(c, "types");
        auto has = [&](const char* type) {
            if (!types || !types->is_array()) return false;
            for (const Json& t : *types)
                if (t.is_string() && t.get<std::string>() == type) return true;
            return false;
        };
        const std::string longName = jsonTextOr(c, "long_name");
        if (has("street_number")) number = longName;
        else if (has("route")) route = longName;
        else if (has("locality")) city = longName;
        else if (has("administrative_area_level_1")) state = jsonTextOr(c, "short_name");
        else if (has("postal_code")) zip = longName;
    }
    if (number || route) setField(street_, text::trim(number.value_or("") + " " + route.value_or("")));
    if (city) setField(city_, *city);
    if (state) setField(state_, *state);
    if (zip) setField(zip_, *zip);
}

void HomeAddressFormWidget::save() {
    if (saving_) return;
    runSave().ignore();
}

platform::Future<void> HomeAddressFormWidget::lookUpTypedAddress() {
    if (!params_.lookups.autocomplete || !params_.lookups.details) co_return;
    const std::string query = fieldText(street_) + ", " + fieldText(city_) + ", " +
                              fieldText(state_) + " " + fieldText(zip_);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    auto ask = params_.lookups.autocomplete(query);
    auto found = co_await std::move(ask);
    if (!alive.alive()) co_return;
    const Json* list = jsonMember(found, "predictions");
    if (!list || !list->is_array() || list->empty()) co_return;
    const std::string placeId = jsonTextOr(list->front(), "place_id");
    if (placeId.empty()) co_return;
    auto askDetails = params_.lookups.details(placeId);
    auto details = co_await std::move(askDetails);
    if (!alive.alive()) co_return;
    const Json* result = jsonMember(details, "result");
    const Json* geometry = result ? jsonMember(*result, "geometry") : nullptr;
    const Json* location = geometry ? jsonMember(*geometry, "location") : nullptr;
    if (!location) co_return;
    latitude_ = jsonNumber(location, "lat");
    longitude_ = jsonNumber(location, "lng");
    placeId_ = placeId;
}

platform::Future<void> HomeAddressFormWidget::runSave() {
    platform::WidgetLifetime::Token alive = lifetime_.token();
    WidgetSnackBarContext snacks(*this);
    // A field of blanks is as empty as an empty one.
    if (text::isBlank(fieldText(street_)) || text::isBlank(fieldText(city_)) || text::isBlank(fieldText(state_))) {
        SnackBarMessenger::showError(snacks, "Please fill in all required fields", std::chrono::seconds(4));
        co_return;
    }
    setSaving(true);
    std::exception_ptr failure;
    try {
        if (!knownCoordinate(latitude_) || !knownCoordinate(longitude_)) {
            try {
                auto lookup = lookUpTypedAddress();
                co_await std::move(lookup);
            } catch (...) {
            }
        }
        if (!alive.alive()) co_return;
        UserLocationModel l;
        if (params_.initialLocation) l.id = params_.initialLocation->id;
        l.locationType = LocationType::home;
        l.addressLine1 = text::trim(fieldText(street_));
        l.city = text::trim(fieldText(city_));
        l.state = text::trim(fieldText(state_));
        l.postalCode = text::trim(fieldText(zip_));
        l.country = "USA";
        // Still unknown after the lookup: sent as absent, never as 0, 0.
        if (knownCoordinate(latitude_) && knownCoordinate(longitude_)) {
            l.latitude = latitude_;
            l.longitude = longitude_;
        }
        l.googlePlaceId = placeId_;
        l.isPrimary = params_.initialLocation ? params_.initialLocation->isPrimary : true;
        l.isPublic = params_.initialLocation ? params_.initialLocation->isPublic : true;
        if (params_.onSave) params_.onSave(std::move(l));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logUiError(failure, "HomeAddressForm.save");
        if (alive.alive())
            SnackBarMessenger::showError(snacks, userMessageFor(failure, "Couldn't save your address. Please try again."));
    }
    if (alive.alive()) setSaving(false);
}

}  // namespace quorvane
