#pragma once
// The nearest messenger of a widget, for the failure and success notices of
// a screen: the snackbar host above it in the window.
#include <memory>

#include "app/core/errors/snack_bar_messenger.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

// A screen's notices go to the nearest host above `widget`.
class WidgetSnackBarContext : public SnackBarContext {
public:
    explicit WidgetSnackBarContext(Gtk::Widget& widget);
    ~WidgetSnackBarContext() override;
    SnackBarHost* nearestSnackBarMessenger() const override;

private:
    struct Adapter;
    Gtk::Widget& widget_;
    std::unique_ptr<Adapter> adapter_;
};

}  // namespace quorvane
