#pragma once
// The rail's collapse button: a chevron and "Collapse" when the rail is
// expanded, a lone chevron when it is collapsed. Its width changes over
// 200 ms.
#include <gtkmm/button.h>

#include <functional>

#include "platform/state/provider_container.h"
#include "platform/ui/animated_size.h"

namespace quorvane {

class SidebarCollapseButton : public platform::AnimatedSize {
public:
    SidebarCollapseButton(bool collapsed, std::function<void()> onTap);
    // Switches the form in place, the width moving to the new one.
    void setCollapsed(bool collapsed);
    bool collapsed() const { return collapsed_; }
    Gtk::Button& button() { return button_; }
    // "Collapse sidebar" or "Expand sidebar".
    std::string accessibleName() const;

private:
    void refresh(bool animate);
    bool collapsed_;
    std::function<void()> onTap_;
    Gtk::Button button_;
};

// The foot of a rail: 8 of space, then, when `withButton`, the collapse
// button bound to the collapsed preference and named `name`, then 16.
Gtk::Widget* railFoot(platform::ProviderContainer& container, bool withButton, bool centred, const std::string& name);

}  // namespace quorvane
