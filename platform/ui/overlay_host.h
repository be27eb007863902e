#pragma once
// In-window layers for dialogs, sheets and menus. The root of the UI is (or
// contains) an OverlayHost; layers are children of it, so they are drawn
// inside the window and a whole-window capture includes them. A modal layer
// lies over a scrim that takes the pointer, keeps keyboard focus inside
// itself (Tab and Shift+Tab wrap around) and closes on Escape.
#include <functional>
#include <memory>
#include <string>

#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include "platform/async/lifetime.h"

namespace Gtk {
class Window;
}

namespace platform {

// bottomEnd: at the host's bottom-right corner (the content keeps its own
// margins).
enum class LayerPlacement { center, bottom, anchored, bottomEnd };

struct LayerOptions {
    LayerPlacement placement = LayerPlacement::center;
    // For `anchored`: the widget the layer opens beside (below it, else above).
    Gtk::Widget* anchor = nullptr;
    // A scrim click dismisses the layer (Escape always does).
    bool dismissOnScrimClick = true;
    // Called once when the layer is dismissed by Escape or the scrim.
    std::function<void()> onDismiss;
    // Asked before Escape or the scrim dismisses the layer; false keeps it
    // open for now (a sheet while it sends). Unset: always.
    std::function<bool()> mayDismiss;
    // A style class added to the scrim (its colour).
    std::string scrimClass;
    // The scrim's accessible name; none when empty.
    std::string scrimLabel;
};

class OverlayHost : public Gtk::Overlay {
public:
    OverlayHost();
    ~OverlayHost() override;

    // The nearest host among `widget` and its ancestors, else the root one.
    static OverlayHost* nearest(Gtk::Widget& widget);
    // The first host created that is still alive.
    static OverlayHost* root();

    // Shows `content` (managed by the host from now on) as the top layer.
    // The returned function removes it; calling it again does nothing.
    std::function<void()> pushLayer(Gtk::Widget& content, LayerOptions options);
    int layerCount() const;
    // Closes every layer, the top one first, as if dismissed (their futures
    // complete), whatever they would answer to Escape: what the member who
    // opened them saw must not stay for the next one.
    void closeAll();

    // Internal.
    struct Layer;

    // Told of every layer any host opens and of every layer it closes
    // (closer, Escape, scrim). Layers that go with their host are not
    // reported closed: isOpen() tells them apart afterwards.
    struct LayerWatcher {
        std::function<void(const std::shared_ptr<Layer>&)> opened;
        std::function<void(const std::shared_ptr<Layer>&)> closed;
    };
    // Returns the function that stops the watching.
    static std::function<void()> watchLayers(LayerWatcher watcher);
    static bool isOpen(const std::weak_ptr<Layer>& layer);

private:
    void dismissAll();
    bool onKey(GdkEventKey* event);
    bool placeChild(Gtk::Widget* widget, Gdk::Rectangle& rect);
    void removeLayer(Layer* layer, bool dismissed);
    void focusInto(Layer& layer);
    void watchFocus();

    std::vector<std::shared_ptr<Layer>> layers_;
    Gtk::Window* watchedWindow_ = nullptr;
    sigc::connection focusWatch_;
    bool refocusQueued_ = false;
    WidgetLifetime lifetime_;
};

}  // namespace platform
