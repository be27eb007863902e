#include "app/views/auth/invite_registration/invite_social_flow.h"

#include <exception>
#include <memory>
#include <utility>
#include <variant>

#include "app/config/root/root_providers.h"
#include "app/config/router/records/route_locations.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/utils/storage.h"
#include "app/views/auth/invite_registration/invite_registration_controller.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"
#include "app/views/profile_photo/profile_photo_editing.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

constexpr const char* kInvitationsRoute = "/invites";

}  // namespace

std::string inviteSocialMismatchText(SocialProviderKind provider) {
    return std::string("That ") + label(provider) +
           " account uses a different email than this invitation. Use the invited email, or tap Get started to create "
           "a password.";
}

std::string inviteGooglePhotoProblemText(SocialPictureError error) {
    switch (error) {
        case SocialPictureError::noPicture: return kInviteGoogleNoPhotoText;
        case SocialPictureError::rateLimited: return kInviteGooglePhotoRateLimitedText;
        case SocialPictureError::expired:
        case SocialPictureError::failed: break;
    }
    return kInviteGooglePhotoFailedText;
}

platform::Future<void> InviteSocialFlow::continueWithSocial(SocialCredential credential) {
    InviteRegistrationController& c = controller_;
    std::weak_ptr<InviteRegistrationController> page = c.weak_from_this();
    platform::ProviderContainer& container = *c.links_.container;
    c.inRefresh([&] {
        busy_ = true;
        c.stepError_.reset();
    });
    // Someone whose outside account already has an account lands on the
    // invitations list, where this one can be accepted.
    try {
        std::shared_ptr<platform::Preferences> prefs = platform::read(container, sharedPreferencesProvider);
        if (prefs) {
            auto route = prefs->setString(DeepLinkStashKeys::kIntendedRouteKey, kInvitationsRoute);
            co_await std::move(route);
            auto replaceable = prefs->remove(DeepLinkStashKeys::kReplaceableRouteKey);
            co_await std::move(replaceable);
            storeIntendedDestinationLabel(*prefs, kInvitationsRoute, "your invitations");
        }
    } catch (...) {
        platform::noteIgnoredFailure("invite social landing", std::current_exception());
    }
    // The sign-in controller is released when nobody listens.
    platform::ProviderSubscription hold = platform::listen(container, authControllerProvider, [](const auto*, const auto&) {});
    std::optional<SocialAuthOutcome> outcome;
    std::exception_ptr thrown;
    try {
        auto exchange = platform::notifier(container, authControllerProvider)->loginWithSocial(std::move(credential));
        outcome = co_await std::move(exchange);
    } catch (...) {
        thrown = std::current_exception();
    }
    hold.close();
    auto p = page.lock();
    if (!p || !p->mounted()) {
        if (thrown) std::rethrow_exception(thrown);
        co_return;
    }
    if (!thrown) {
        if (!outcome) {
            c.setStepError(std::string(kInviteSocialFailedText));
        } else if (std::holds_alternative<SocialAuthSignedIn>(*outcome)) {
            // The session takes the application on; a chosen photo cannot follow.
            if (c.stagedPhoto_) showInviteProfilePhotoSnackBar(container, kInvitePhotoNotSavedText);
        } else if (const auto* none = std::get_if<SocialAuthNoAccount>(&*outcome)) {
            if (none->pendingInviteId && *none->pendingInviteId == c.links_.inviteId) {
                c.inRefresh([&] {
                    link_ = *none;
                    c.rememberedSocialProvider_.reset();
                    timedOut_ = false;
                });
                c.syncDraft();
                c.syncSignInMethodSteps();
                if (c.isCurrentStep(InviteOnboardingStep::welcome)) c.advance();
            } else {
                c.setStepError(none->isPrivateRelay ? std::string(kInviteSocialHiddenEmailText)
                                                    : inviteSocialMismatchText(none->provider));
            }
        } else {
            c.setStepError(std::get<SocialAuthFailure>(*outcome).message);
        }
    }
    c.inRefresh([&] { busy_ = false; });
    if (thrown) std::rethrow_exception(thrown);
}

void InviteSocialFlow::usePasswordInstead() {
    InviteRegistrationController& c = controller_;
    PendingSocialLink::clear();
    c.inRefresh([&] {
        link_.reset();
        c.rememberedSocialProvider_.reset();
        timedOut_ = false;
    });
    c.syncDraft();
    c.syncSignInMethodSteps();
}

void InviteSocialFlow::onSocialLinkExpired() {
    InviteRegistrationController& c = controller_;
    std::optional<std::string> provider =
        link_ ? std::optional<std::string>(label(link_->provider)) : c.rememberedSocialProvider_;
    PendingSocialLink::clear();
    c.inRefresh([&] {
        link_.reset();
        c.rememberedSocialProvider_ = provider.value_or("Apple or Google");
        timedOut_ = true;
    });
    c.syncDraft();
    c.syncSignInMethodSteps();
}

platform::Future<void> InviteSocialFlow::useGooglePhoto(Gtk::Widget& context) {
    if (!googleLinked()) co_return;
    InviteRegistrationController& c = controller_;
    std::weak_ptr<InviteRegistrationController> page = c.weak_from_this();
    platform::WidgetWatch screen(context);
    auto repository = platform::read(*c.links_.container, socialAuthRepositoryProvider);
    auto cropping = cropGooglePhoto(context, repository->linkTokenPicture(link_->linkToken));
    AvatarCropOutcome outcome = co_await std::move(cropping);
    auto p = page.lock();
    if (!p || !p->mounted() || !screen.mounted()) co_return;
    if (auto* cropped = std::get_if<AvatarCropped>(&outcome)) {
        c.stageProfilePhoto(std::move(cropped->file));
        co_return;
    }
    const auto* failed = std::get_if<AvatarCropFailed>(&outcome);
    if (!failed) co_return;
    const SocialPictureException* picture = platform::errorAs<SocialPictureException>(failed->error);
    const SocialPictureError kind = picture ? picture->error() : SocialPictureError::failed;
    if (kind == SocialPictureError::expired) {
        onSocialLinkExpired();
        c.setStepError(std::string(kInviteGooglePhotoTimedOutText));
        co_return;
    }
    if (platform::SnackbarHost* host = platform::SnackbarHost::of(context)) {
        platform::SnackbarOptions notice;
        notice.message = inviteGooglePhotoProblemText(kind);
        notice.name = "invite_google_photo_notice";
        host->showSnackbar(std::move(notice));
    }
}

}  // namespace quorvane
