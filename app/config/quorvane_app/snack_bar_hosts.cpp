#include "app/config/quorvane_app/snack_bar_hosts.h"

#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

// The theme's style class of each colour role.
const char* colorRoleOf(SnackBarColor color) {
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
        options.colorRole = colorRoleOf(request.color);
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

RootSnackbarMessenger::RootSnackbarMessenger(platform::SnackbarHost& host, std::function<bool()> pageOnScreen)
    : host_(host), pageOnScreen_(std::move(pageOnScreen)) {
    rootScaffoldMessengerKey.attach(this);
}

RootSnackbarMessenger::~RootSnackbarMessenger() { rootScaffoldMessengerKey.detach(this); }

bool RootSnackbarMessenger::hasScaffold() const { return pageOnScreen_ && pageOnScreen_(); }

void RootSnackbarMessenger::removeAllSnackBars() { host_.clearSnackbars(); }

void RootSnackbarMessenger::showSnackBar(const std::string& text, platform::Duration duration) {
    platform::SnackbarOptions options;
    options.message = text;
    options.duration = duration;
    host_.showSnackbar(std::move(options));
}

void RootSnackbarMessenger::showMaterialBanner(MessengerBanner banner) {
    platform::BannerOptions options;
    options.message = std::move(banner.text);
    for (MessengerBannerAction& a : banner.actions)
        options.actions.push_back({std::move(a.label), a.filled, std::move(a.key), std::move(a.onPressed)});
    host_.showBanner(std::move(options));
}

void RootSnackbarMessenger::hideCurrentMaterialBanner() { host_.hideCurrentBanner(); }

}  // namespace quorvane
