#pragma once
// The administration console's page of one space with its tabs. It finds
// the provider container above it once shown, unless one is given.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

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

class AdminSpaceDetailPage : public Gtk::Overlay {
public:
    AdminSpaceDetailPage(std::string spaceId, std::optional<std::string> tab,
                         platform::ProviderContainer* container = nullptr);
    ~AdminSpaceDetailPage() override;

    static const std::vector<std::string>& tabKeys(const SpaceModel& space);
    const std::string& selectedTab() const { return tab_; }
    void selectTab(const std::string& key);
    SpaceDetailsFormBody* detailsForm() const { return form_; }
    SpaceSubspacesBody* subspacesBody() const { return subspaces_; }
    SpaceSubspacesFab* fab() const { return fab_; }

private:
    void build(platform::ProviderContainer& container);
    void showSpace(const SpaceModel& space);
    void refreshFab();

    std::string spaceId_;
    std::string tab_;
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

}  // namespace quorvane
