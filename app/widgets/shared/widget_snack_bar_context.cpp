#include "app/widgets/shared/widget_snack_bar_context.h"

#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

// The theme's style class of each colour role.
const char* snackBarColorRoleOf(SnackBarColor color) {
    switch (color) {
        case SnackBarColor::danger: return "danger";
        case SnackBarColor::warning: return "warning";
        case SnackBarColor::success: return "success";
        case SnackBarColor::info: break;
    }
    return "info";
}

}  // namespace

struct WidgetSnackBarContext::Adapter : SnackBarHost {
    platform::SnackbarHost* host = nullptr;
    void showSnackBar(const SnackBarRequest& request) override {
        if (!host) return;
        platform::SnackbarOptions options;
        options.message = request.message;
        options.duration = std::chrono::duration_cast<platform::Duration>(request.duration);
        options.persistent = request.persistent;
        options.colorRole = snackBarColorRoleOf(request.color);
        host->showSnackbar(std::move(options));
    }
};

WidgetSnackBarContext::WidgetSnackBarContext(Gtk::Widget& widget)
    : widget_(widget), adapter_(std::make_unique<Adapter>()) {}

WidgetSnackBarContext::~WidgetSnackBarContext() = default;

SnackBarHost* WidgetSnackBarContext::nearestSnackBarMessenger() const {
    platform::SnackbarHost* host = platform::SnackbarHost::of(widget_);
    if (!host) return nullptr;
    adapter_->host = host;
    return adapter_.get();
}

}  // namespace quorvane
