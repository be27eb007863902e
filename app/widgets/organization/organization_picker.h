#pragma once
// A form field for choosing one organization from the global list: it
// shows the chosen one's name (or the hint), opens a searchable sheet of
// the organizations the app has read, and hands the choice, or its
// clearing, to the host, which builds it again with the new id.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// What the sheet lists: of `allowedTypes` (all when empty), whose name or
// city, lower-cased, contains `filter` (already lower-cased, not trimmed),
// by name in plain character order.
std::vector<OrganizationModel> organizationPickerEntries(const std::vector<OrganizationModel>& organizations,
                                                         const std::vector<OrganizationType>& allowedTypes,
                                                         const std::string& filter);
// "Dental School • Boston, MA", or the type's label alone.
std::string organizationPickerSubtitle(const OrganizationModel& organization);

class OrganizationPicker : public Gtk::Box {
public:
    static constexpr const char* kClearName = "Clear organization";
    static constexpr const char* kSheetTitle = "Select Organization";
    static constexpr const char* kNothingFound = "No organizations found";

    struct Params {
        std::optional<std::string> selectedOrganizationId;
        std::function<void(std::optional<OrganizationModel>)> onChanged;
        std::vector<OrganizationType> allowedTypes;
        std::string label = "Organization";
        std::string hint;
    };
    OrganizationPicker(platform::ProviderContainer& container, Params params);
    ~OrganizationPicker() override;

    Gtk::Button* field() const { return field_; }
    Gtk::Button* clearButton() const { return clear_; }
    // The name shown, or the hint while none is resolved.
    std::string shownText() const;
    bool resolved() const { return resolved_.has_value(); }
    Gtk::Entry& search() { return search_; }

    // Opens the sheet; completes when it closes (after onChanged, if picked).
    platform::Future<void> open();

private:
    void render();

    platform::ProviderContainer& container_;
    Params params_;
    std::optional<OrganizationModel> resolved_;
    Gtk::Button* field_ = nullptr;
    Gtk::Label* text_ = nullptr;
    Gtk::Widget* arrow_ = nullptr;
    Gtk::Button* clear_ = nullptr;
    // Kept from one opening to the next; each sheet starts with no filter.
    Gtk::Entry search_;
    bool open_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
