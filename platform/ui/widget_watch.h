#pragma once
// Follows a widget without keeping it, so work that finishes later can ask
// whether the widget still exists and is still in a window.
#include <memory>

namespace Gtk {
class Widget;
}

namespace platform {

class WidgetWatch {
public:
    WidgetWatch() = default;
    explicit WidgetWatch(Gtk::Widget& widget);

    // The widget, or null once it is destroyed.
    Gtk::Widget* get() const;
    // Alive and inside a toplevel window.
    bool mounted() const;

private:
    std::shared_ptr<Gtk::Widget*> slot_;
};

}  // namespace platform
