#include "app/config/quorvane_app/snack_bar_hosts.h"

#include "platform/ui/snackbar_host.h"

namespace quorvane {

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

void RootSnackbarMessenger::showActionSnackBar(MessengerSnackBar snackBar) {
    platform::SnackbarOptions options;
    options.message = std::move(snackBar.text);
    options.duration = snackBar.duration;
    options.persistent = snackBar.persistent;
    options.actionLabel = std::move(snackBar.actionLabel);
    options.onAction = std::move(snackBar.onAction);
    host_.showSnackbar(std::move(options));
}

void RootSnackbarMessenger::hideCurrentSnackBar() { host_.hideCurrentSnackbar(); }

void RootSnackbarMessenger::showMaterialBanner(MessengerBanner banner) {
    platform::BannerOptions options;
    options.message = std::move(banner.text);
    for (MessengerBannerAction& a : banner.actions)
        options.actions.push_back({std::move(a.label), a.filled, std::move(a.key), std::move(a.onPressed)});
    host_.showBanner(std::move(options));
}

void RootSnackbarMessenger::hideCurrentMaterialBanner() { host_.hideCurrentBanner(); }

}  // namespace quorvane
