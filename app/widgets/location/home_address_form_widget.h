#pragma once
// The form in which a member enters or edits the home address: typing the
// street searches places after a pause, choosing a suggestion fills the
// fields from the place's details, and Save hands a home location to the
// form's owner. The form stores nothing itself.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/location/user_location_model.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class MTextField;

// The place lookups the form asks: the location controller's, which never fail.
struct PlaceLookups {
    std::function<platform::Future<nlohmann::ordered_json>(std::string input)> autocomplete;
    std::function<platform::Future<nlohmann::ordered_json>(std::string placeId)> details;
};

class HomeAddressFormWidget : public Gtk::Box {
public:
    static constexpr std::size_t kMinSearchLength = 3;
    static constexpr platform::Duration kDebounce = std::chrono::milliseconds(300);
    static constexpr platform::Duration kLookupLimit = std::chrono::seconds(15);
    static constexpr int kSuggestionsMaxHeight = 220;

    struct Params {
        std::optional<UserLocationModel> initialLocation;
        std::function<void(UserLocationModel)> onSave;
        std::function<void()> onCancel;
        bool showHeader = false;
        PlaceLookups lookups;
    };
    explicit HomeAddressFormWidget(Params params);
    ~HomeAddressFormWidget() override;

    Glib::RefPtr<Gtk::EntryBuffer> street() const { return street_; }
    Glib::RefPtr<Gtk::EntryBuffer> city() const { return city_; }
    Glib::RefPtr<Gtk::EntryBuffer> state() const { return state_; }
    Glib::RefPtr<Gtk::EntryBuffer> zip() const { return zip_; }
    const std::vector<nlohmann::ordered_json>& predictions() const { return predictions_; }
    bool searching() const { return searching_; }
    bool saving() const { return saving_; }
    Gtk::Button& saveButton() { return save_; }
    Gtk::ListBox& suggestionList() { return suggestionList_; }
    // Chooses the suggestion at `index`, as a tap on its row does.
    void chooseSuggestion(std::size_t index);
    void save();

private:
    void onStreetChanged();
    void search(std::string text);
    void showPredictions(std::vector<nlohmann::ordered_json> predictions);
    void fillFromDetails(const nlohmann::ordered_json& result);
    void setSearching(bool on);
    void setSaving(bool on);
    void setField(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const std::string& text);
    platform::Future<void> choose(nlohmann::ordered_json prediction);
    platform::Future<void> runSave();
    platform::Future<void> lookUpTypedAddress();

    Params params_;
    Glib::RefPtr<Gtk::EntryBuffer> street_;
    Glib::RefPtr<Gtk::EntryBuffer> city_;
    Glib::RefPtr<Gtk::EntryBuffer> state_;
    Glib::RefPtr<Gtk::EntryBuffer> zip_;
    std::optional<double> latitude_;
    std::optional<double> longitude_;
    std::optional<std::string> placeId_;
    bool saving_ = false;
    bool searching_ = false;
    bool filling_ = false;
    platform::TimerHandle timer_;
    std::vector<nlohmann::ordered_json> predictions_;

    MTextField* streetField_ = nullptr;
    Gtk::Spinner searchSpinner_;
    Gtk::ScrolledWindow suggestionScroll_;
    Gtk::ListBox suggestionList_;
    Gtk::Button save_;
    Gtk::Label saveLabel_{"Save"};
    Gtk::Spinner saveSpinner_;
    sigc::connection streetChanged_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
