#pragma once
// The once-only offer to make the Google account's photo the profile
// photo: armed by a Google sign-in, watched by an invisible host on the
// main page, decided by maybeOfferGooglePhoto and shown as an in-window
// dialog with a preview that the backend fetches.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/ui/dialogs.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr const char* kGooglePhotoOfferShownKey = "google_photo_offer_shown_v1";

platform::Future<void> maybeOfferGooglePhoto(Gtk::Widget& context, platform::ProviderContainer& reader);
// True when the photo was imported; then "Profile photo updated." shows.
platform::Future<bool> showUseGooglePhotoDialog(Gtk::Widget& context);

class UseGooglePhotoDialog : public Gtk::Box {
public:
    static constexpr const char* kTitle = "Use your Google photo?";
    UseGooglePhotoDialog(platform::ProviderContainer& container, std::shared_ptr<platform::DialogHandle<bool>> handle);
    ~UseGooglePhotoDialog() override;

    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    Gtk::Button& cancelButton() { return cancel_; }
    Gtk::Button& confirmButton() { return confirm_; }
    // "loading", "failed" or "loaded".
    std::string previewState() const;
    std::string failureText() const;

private:
    platform::Future<void> loadPreview();
    platform::Future<void> confirm();
    void refresh();

    platform::ProviderContainer& container_;
    std::weak_ptr<platform::DialogHandle<bool>> handle_;
    std::optional<std::vector<std::uint8_t>> preview_;
    std::optional<std::string> previewFailure_;
    bool busy_ = false;
    std::optional<std::string> error_;
    Gtk::Stack content_;
    Gtk::Box loaded_;
    Gtk::Label failure_;
    Gtk::Label errorLabel_;
    Gtk::Button cancel_, confirm_;
    Gtk::Box confirmContent_;
    platform::WidgetLifetime lifetime_;
};

// Zero-sized; runs the offer after its first frame and whenever a Google
// sign-in arms it.
class GooglePhotoOfferHost : public Gtk::EventBox {
public:
    GooglePhotoOfferHost();
    ~GooglePhotoOfferHost() override;
    bool running() const { return running_; }

private:
    platform::Future<void> maybeRun();
    bool running_ = false;
    bool started_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
