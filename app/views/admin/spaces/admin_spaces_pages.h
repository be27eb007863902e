#pragma once
// The administration console's page of one space with its tabs. It finds
// the provider container above it once shown, unless one is given.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Stack;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class PageBar;
class SpaceDetailsFormBody;
class SpaceSubspacesBody;
class SpaceSubspacesFab;

// What a feature puts under one of the page's tabs it owns ("cases",
// "assignments", "pending_signoffs", ...): a managed widget for the space,
// or none. `selectTab` switches the page to another of its tabs.
struct AdminSpaceTabRequest {
    SpaceModel space;
    std::function<void(const std::string& key)> selectTab;
};
using AdminSpaceTabSlot = std::function<Gtk::Widget*(platform::ProviderContainer&, const AdminSpaceTabRequest&)>;
// The slot of a tab's key, filled by the feature's wiring; empty ones show
// an empty tab.
AdminSpaceTabSlot& adminSpaceTabSlot(const std::string& key);

// "2024-03-05 14:07:09.120Z": milliseconds always, microseconds only when
// not zero, and "Z" for a time held in UTC.
std::string adminSpaceTimestampText(const platform::DateTime& t);
// How long ago a space was made: "Today", "5h ago", "30d ago", "1mo ago".
std::string adminSpaceCreatedText(const platform::DateTime& created, const platform::DateTime& now);
// What a failed save of the details says: the server's reason for a
// refused edit, else the fixed sentence (shown through the technical-text
// filter).
std::string adminSpaceUpdateFailureText(const std::exception_ptr& error);
// The Details tab's card: the name's first letter, the name, whether
// Discover lists it and at most three lines of description.
Gtk::Widget* adminSpaceDetailsHeader(const SpaceModel& space);
// The About tab: the quick statistics and the space's information.
Gtk::Widget* adminSpaceAboutTab(const SpaceModel& space);



class AdminSpaceDetailPage : public Gtk::Overlay {
public:
    AdminSpaceDetailPage(std::string spaceId, std::optional<std::string> tab,
                         platform::ProviderContainer* container = nullptr);
    ~AdminSpaceDetailPage() override;

    // The tabs the space brings, in order.
    static std::vector<std::string> tabKeys(const SpaceModel& space);
    const std::string& selectedTab() const { return tab_; }
    void selectTab(const std::string& key);
    SpaceDetailsFormBody* detailsForm() const { return form_; }
    SpaceSubspacesBody* subspacesBody() const { return subspaces_; }
    SpaceSubspacesFab* fab() const { return fab_; }

private:
    void build(platform::ProviderContainer& container);
    void showSpace(const SpaceModel& space);
    void showFailure(const std::exception_ptr& error);
    void refreshFab();
    // "Manage Space" until the space loads, then "Manage " and its name,
    // with "Open space" and "Refresh Data".
    PageBar* manageBar(const SpaceModel* space);
    void refreshData();

    std::string spaceId_;
    // The tab asked for, in lower case; shown once the space brings it.
    std::string requestedTab_;
    std::string tab_ = "details";
    platform::ProviderContainer* container_ = nullptr;
    std::optional<SpaceModel> space_;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* tabBar_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    std::map<std::string, Gtk::Button*> tabButtons_;
    SpaceDetailsFormBody* form_ = nullptr;
    SpaceSubspacesBody* subspaces_ = nullptr;
    SpaceSubspacesFab* fab_ = nullptr;
    bool wasSaving_ = false;
    platform::WidgetLifetime lifetime_;
};

// The page behind its gate: platform administrators and the space's owner
// and admins pass.
Gtk::Widget* adminSpaceDetailRoute(std::string spaceId, std::optional<std::string> tab);

}  // namespace quorvane
