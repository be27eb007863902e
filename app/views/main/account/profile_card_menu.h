#pragma once
// The account card at the top of a navigation rail and its menu: view
// profile, the me hub, settings, help, roadmap and sign out. A tap on the card opens the
// menu when it is closed and closes it when it is open; choosing an item
// closes the menu and then runs the item. The menu is drawn in the window's
// overlay, 4 below the card; Escape or a click beside it closes it.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/transform_bin.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class HoverableProfileHeader;

class ProfileCardMenu : public Gtk::Box {
public:
    struct Params {
        // Put before "-" and the item's id to make each item's widget name.
        std::string idPrefix;
        // The rail is in its narrow form.
        bool collapsed = false;
        std::function<void()> onViewProfile{};
        std::optional<std::string> headerKey{};
        // Help is pushed over the current page instead of replacing it.
        bool pushHelp = false;
    };

    static constexpr const char* kAccessibleLabel = "Account menu";
    static constexpr const char* kHintClosed = "Opens settings, help and sign out";
    static constexpr const char* kHintOpen = "Open";

    explicit ProfileCardMenu(Params params);
    ~ProfileCardMenu() override;

    // What a tap on the card does.
    void toggleMenu();
    bool menuOpen() const { return static_cast<bool>(closeMenu_); }
    HoverableProfileHeader& header() { return *header_; }
    // Switches between the narrow and the full form in place.
    void setCollapsed(bool collapsed);
    bool collapsed() const { return params_.collapsed; }
    // Draws the card lifted and slightly larger while the pointer is on it.
    const platform::TransformBin& lift() const { return lift_; }
    // The items' ids, top to bottom.
    static std::vector<std::string> itemIds();
    // A card placed at the top of a rail, with the space around it that
    // rails give it (narrower when collapsed).
    static ProfileCardMenu* inRail(Params params);
    // The usual "View profile": the current member's own profile location.
    static void goToOwnProfile(Gtk::Widget& context);

private:
    void openMenu();
    void closeMenu();
    void choose(std::string id);
    void refreshHint();
    void railSpace(bool collapsed);

    Params params_;
    platform::TransformBin lift_;
    HoverableProfileHeader* header_ = nullptr;
    std::function<void()> closeMenu_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
