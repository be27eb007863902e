#pragma once
// Creating the account with a Google or Apple account instead of a
// password: the sign-in controller's answer taken for this invitation (a
// link when the server ties the account to it, a mismatch otherwise), back
// to a password, the link running out, and the account's own photo. Every
// answer goes through the page's controller and is dropped once the page
// has gone.
#include <optional>
#include <string>

#include "app/services/auth/social/social_auth.h"
#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

class InviteRegistrationController;

inline constexpr const char* kInviteSocialFailedText = "Sign-in failed. Please try again.";
inline constexpr const char* kInviteSocialHiddenEmailText =
    "Apple is hiding your email, so it cannot be matched to this invitation. Tap Get started to create a password "
    "instead.";
inline constexpr const char* kInviteGooglePhotoTimedOutText =
    "Your Google sign-in timed out. Continue with Google again, or create a password.";
inline constexpr const char* kInviteGoogleNoPhotoText =
    "Your Google account does not have a photo. Choose one from your device instead.";
inline constexpr const char* kInviteGooglePhotoRateLimitedText = "Too many attempts. Try again in a minute.";
inline constexpr const char* kInviteGooglePhotoFailedText =
    "Could not get your Google photo. Check your connection, or choose a photo from your device.";

// "That <provider> account uses a different email than this invitation. ..."
std::string inviteSocialMismatchText(SocialProviderKind provider);
// The notice for a picture that could not be had.
std::string inviteGooglePhotoProblemText(SocialPictureError error);

class InviteSocialFlow {
public:
    explicit InviteSocialFlow(InviteRegistrationController& controller) : controller_(controller) {}
    InviteSocialFlow(const InviteSocialFlow&) = delete;
    InviteSocialFlow& operator=(const InviteSocialFlow&) = delete;

    // The outside sign-in for this invitation, with a credential of the
    // sign-in buttons.
    platform::Future<void> continueWithSocial(SocialCredential credential);
    void usePasswordInstead();
    void onSocialLinkExpired();
    // The Google account's picture, cropped over `context`, as the photo.
    platform::Future<void> useGooglePhoto(Gtk::Widget& context);

    const std::optional<SocialAuthNoAccount>& link() const { return link_; }
    bool busy() const { return busy_; }
    bool timedOut() const { return timedOut_; }
    bool googleLinked() const { return link_ && link_->provider == SocialProviderKind::google; }

private:
    InviteRegistrationController& controller_;
    std::optional<SocialAuthNoAccount> link_;
    bool busy_ = false;
    bool timedOut_ = false;
};

}  // namespace quorvane
