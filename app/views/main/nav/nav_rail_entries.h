#pragma once
// The rail's entry list: the member's entries in their sections, a title
// (or, collapsed, a thin divider) before each titled section, one item per
// entry. It rebuilds when the entries or the unread count change.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/views/main/nav/nav_model.h"
#include "platform/state/provider_container.h"
#include "platform/async/lifetime.h"

namespace quorvane {

// The rail items of To grade and Calibration come from their areas; until
// an area fills its slot the entry draws nothing.
struct RailItemInputs {
    bool collapsed = false;
    bool selected = false;
    std::function<void()> onTap;
};
using RailItemFactory = std::function<Gtk::Widget*(const RailItemInputs&)>;
RailItemFactory& toGradeRailItem();
RailItemFactory& calibrationRailItem();

class NavRailEntries : public Gtk::Box {
public:
    struct Params {
        std::string idPrefix;
        bool collapsed = false;
        int width = 260;
        std::function<bool(const NavEntry&)> isSelected{};
        std::function<void(const NavEntry&)> onOpen{};
    };
    NavRailEntries(platform::ProviderContainer& container, Params params);
    // Draws the items again (the selection changed), once the current
    // event is over: the item that was tapped may be the one replaced.
    void refresh();

private:
    void rebuild();
    platform::ProviderContainer& container_;
    Params params_;
    std::vector<NavEntry> entries_;
    int unread_ = 0;
    bool pending_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
