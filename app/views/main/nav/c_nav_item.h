#pragma once
// One navigation rail item: a glyph and a label, stacked when the rail is
// collapsed and side by side when it is expanded, tinted when selected or
// under the pointer, drawn slightly larger while hovered. The variant with
// a badge carries a count on its glyph.
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/transform_bin.h"

namespace Gtk {
class Label;
class Overlay;
}  // namespace Gtk

namespace quorvane {

class MIcon;

class CNavItem : public platform::TransformBin {
public:
    struct Params {
        std::string icon;
        std::string selectedIcon;
        std::string label;
        bool selected = false;
        std::function<void()> onTap{};
        bool collapsed = false;
        std::optional<std::string> key{};
    };
    explicit CNavItem(Params params);

    // What a tap does.
    void activate();
    Gtk::Button& button() { return button_; }
    bool selected() const { return params_.selected; }
    bool hovered() const { return hovered_; }
    const std::string& label() const { return params_.label; }
    const MIcon& glyph() const { return *glyph_; }
    // The scale a hovered, unselected item is drawn at.
    static constexpr double kHoverScale = 1.01;

protected:
    Gtk::Overlay& glyphOverlay() { return *glyphOverlay_; }
    const Params& params() const { return params_; }

private:
    void setHovered(bool hovered);
    Params params_;
    Gtk::Button button_;
    Gtk::Overlay* glyphOverlay_ = nullptr;
    MIcon* glyph_ = nullptr;
    bool hovered_ = false;
};

class CNavItemWithBadge : public CNavItem {
public:
    CNavItemWithBadge(Params params, int count);
    // The badge text ("" when it is hidden).
    std::string badgeText() const;
    bool badgeShown() const;

private:
    Gtk::Label* badge_ = nullptr;
};

}  // namespace quorvane
