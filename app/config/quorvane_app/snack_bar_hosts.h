#pragma once
// The application's notices on the window's snackbar hosts: the root
// messenger that the app-wide buses present on. The nearest messenger of a
// widget, for a screen's own notices, is in widgets/shared.
#include <functional>
#include <memory>

#include "app/core/buses/app_buses.h"
#include "app/core/errors/snack_bar_messenger.h"

namespace platform {
class SnackbarHost;
}

namespace quorvane {

// The root messenger over the root widget's host; attached to
// rootScaffoldMessengerKey while it lives. It has a scaffold while
// `pageOnScreen` says a page is on screen.
class RootSnackbarMessenger : public ScaffoldMessengerState {
public:
    RootSnackbarMessenger(platform::SnackbarHost& host, std::function<bool()> pageOnScreen);
    ~RootSnackbarMessenger() override;
    bool mounted() const override { return true; }
    bool hasScaffold() const override;
    void removeAllSnackBars() override;
    void showSnackBar(const std::string& text, platform::Duration duration) override;
    void showActionSnackBar(MessengerSnackBar snackBar) override;
    void hideCurrentSnackBar() override;
    void showMaterialBanner(MessengerBanner banner) override;
    void hideCurrentMaterialBanner() override;

private:
    platform::SnackbarHost& host_;
    std::function<bool()> pageOnScreen_;
};

}  // namespace quorvane
