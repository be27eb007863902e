#include "app/views/auth/invite_registration/invite_register_submit.h"

#include <exception>
#include <utility>

#include "app/config/auth/auth_error_copy.h"
#include "app/config/root/root_providers.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/utils/phone_e164.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_profile_photo_upload/invite_after_signup.h"
#include "app/views/auth/invite_registration/invite_email_code_flow.h"
#include "app/views/auth/invite_registration/invite_registration_controller.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/auth/invite_registration/invite_social_flow.h"
#include "app/views/auth/onboarding/invite_onboarding_state.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Field = InviteRegistrationController::Field;

std::optional<std::string> trimmedOrNone(const std::string& value) {
    std::string t = text::trim(value);
    if (t.empty()) return std::nullopt;
    return t;
}

// The saved draft goes as soon as an answer arrives, the page open or not:
// it holds the names, NPI and phone of an account that now exists.
void forgetDraft(platform::ProviderContainer& container, const std::string& inviteId,
                 const std::weak_ptr<InviteRegistrationController>& page) {
    if (auto c = page.lock(); c && c->mounted()) {
        c->onboardingNotifier()->clear();
        return;
    }
    platform::bestEffort("invite draft removal after sign-up", [&] {
        std::shared_ptr<platform::Preferences> prefs = platform::read(container, sharedPreferencesProvider);
        if (prefs) prefs->remove(inviteOnboardingDraftKey(inviteId)).ignore();
    });
}

}  // namespace

std::string inviteRegistrationPhone(const std::string& typed) {
    if (inviteValidatePhone(typed)) return std::string();
    if (auto e164 = PhoneE164::normalize(typed)) return *e164;
    return typed;
}

InviteRegistration InviteRegisterSubmit::values() const {
    const InviteRegistrationController& c = controller_;
    const InviteModel* invite = c.invite() ? &*c.invite() : nullptr;
    InviteRegistration r;
    r.inviteId = c.links_.inviteId;
    r.email = invite && invite->email ? *invite->email : std::string();
    // With an outside account linked, its token stands for both the
    // password and the mailed code.
    if (const SocialAuthNoAccount* link = c.socialLink()) {
        r.socialLinkToken = link->linkToken;
    } else {
        r.password = c.text(Field::password);
        if (c.emailCodeFlow_) r.emailVerificationToken = c.emailCodeFlow_->verificationToken();
    }
    r.firstName = c.text(Field::firstName);
    r.lastName = c.text(Field::lastName);
    r.npi = c.text(Field::npi);
    r.phone = inviteRegistrationPhone(c.text(Field::phone));
    r.preferredFirstName = trimmedOrNone(c.text(Field::preferredFirstName));
    r.termsAccepted = c.termsAccepted();
    if (c.pledgeAcceptance()) r.pledgeVersion = c.pledgeAcceptance()->pledgeVersion;
    switch (inviteEducationAsk(invite)) {
        case InviteEducationAsk::school:
            r.dentalSchoolId = c.dentalSchoolIdForAccept();
            r.graduationYear = c.graduationYear();
            break;
        case InviteEducationAsk::program:
            r.residencyProgram = trimmedOrNone(c.text(Field::residencyProgram));
            r.residencyGraduationYear = c.graduationYear();
            break;
        case InviteEducationAsk::none: break;
    }
    return r;
}

platform::Future<void> InviteRegisterSubmit::registerAccount() {
    InviteRegistrationController& c = controller_;
    if (c.submitting_ || c.signingIn_) co_return;
    if (c.socialLink()) {
        // No password to check.
    } else if (c.validatePasswordForm) {
        if (!c.validatePasswordForm()) co_return;
    } else if (inviteValidateNewPassword(c.text(Field::password))) {
        co_return;
    }
    if (!c.termsAccepted_) {
        c.setStepError(std::string(kInviteTermsRequiredText));
        co_return;
    }
    if (!c.invite_ || !c.invite_->email || c.invite_->email->empty()) {
        c.setStepError(std::string(kInviteNoEmailText));
        co_return;
    }
    for (InviteOnboardingStep step : c.onboarding().steps) {
        if (step == InviteOnboardingStep::password) break;
        if (auto problem = c.stepProblem(step)) {
            c.onboardingNotifier()->goTo(step);
            c.setStepError(problem);
            co_return;
        }
    }
    if (c.dropFocus) c.dropFocus();
    c.inRefresh([&] {
        c.submitting_ = true;
        c.stepError_.reset();
    });
    // From here on the work holds the container, not the page.
    platform::ProviderContainer& container = *c.links_.container;
    std::weak_ptr<InviteRegistrationController> page = c.weak_from_this();
    const InviteRegistration request = values();
    const InviteModel invite = *c.invite_;
    const std::optional<PickedFile> photo = c.stagedPhoto_;
    const std::string inviteId = c.links_.inviteId;
    auto alive = [&page]() -> std::shared_ptr<InviteRegistrationController> {
        auto p = page.lock();
        return p && p->mounted() ? p : nullptr;
    };

    std::optional<AcceptInviteResult> answer;
    std::exception_ptr failure;
    try {
        std::shared_ptr<InviteRepository> repository = platform::read(container, inviteRepositoryProvider);
        auto accepting = repository->acceptInviteWithRegistration(request);
        answer = co_await std::move(accepting);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        auto p = alive();
        if (!p) co_return;
        const InviteRequestException* refusal = platform::errorAs<InviteRequestException>(failure);
        if (!refusal) {
            p->inRefresh([&] {
                p->stepError_ = std::string(kInviteRegisterFailedText);
                p->submitting_ = false;
            });
            co_return;
        }
        const InviteRequestException& e = *refusal;
        if (inviteRefusalIsSocialLinkExpired(e)) {
            p->socialFlow()->onSocialLinkExpired();
            p->inRefresh([&] {
                p->stepError_.reset();
                p->submitting_ = false;
            });
        } else if (inviteRefusalNeedsEmailVerification(e)) {
            p->emailCodeFlow()->onEmailVerificationRefused(e);
        } else if (auto dead = inviteRefusalDeadStatus(e)) {
            p->onInviteDied(*dead);
        } else {
            const bool exists = inviteRefusalIsExistingAccount(e);
            if (exists && photo) showInviteProfilePhotoSnackBar(container, kInvitePhotoNotSavedText, false);
            if (exists) forgetDraft(container, inviteId, page);
            p->inRefresh([&] {
                if (exists) {
                    p->accountExists_ = true;
                    p->stepError_.reset();
                } else {
                    p->stepError_ = AuthErrorCopy::registration(e.message, e.statusCode);
                }
                p->submitting_ = false;
            });
        }
        co_return;
    }

    if (!answer) {
        if (auto p = alive()) {
            p->inRefresh([&] {
                p->stepError_ = std::string(kInviteRegisterFailedText);
                p->submitting_ = false;
            });
        }
        co_return;
    }

    // Ending the desktop's autofill context has nothing to do on GTK 3.
    forgetDraft(container, inviteId, page);
    std::optional<std::string> newUserId;
    if (answer->user && answer->user->is_object()) {
        auto it = answer->user->find("id");
        if (it != answer->user->end()) {
            std::string id = it->is_string() ? it->get<std::string>() : (it->is_number() ? it->dump() : std::string());
            id = text::trim(id);
            if (!id.empty()) newUserId = id;
        }
    }
    auto staging = inviteStagePostSignup(container, invite, newUserId, answer->membershipCreated);
    const bool staged = co_await std::move(staging);
    if (auto p = alive()) p->postSignupStaged_ = staged;

    if (answer->membershipCreated) {
        auto markSigningIn = [page] {
            if (auto p = page.lock()) p->markSigningIn();
        };
        auto signingIn = inviteAutoSignIn(container, request.email, invite, markSigningIn, request.password,
                                          request.socialLinkToken, staged);
        const bool signedIn = co_await std::move(signingIn);
        if (signedIn) {
            platform::bestEffort("signup event", [&] {
                if (auto events = platform::read(container, productEventsClientProvider)) events->track("signup_started");
            });
            std::optional<std::string> uid;
            platform::bestEffort("signed-in member", [&] {
                if (auto prefs = platform::read(container, sharedPreferencesProvider)) uid = currentUid(*prefs);
            });
            if (newUserId && uid && *uid == *newUserId) {
                inviteUploadSelectedProfilePhoto(container, photo, *newUserId).ignore();
            } else if (photo) {
                showInviteProfilePhotoSnackBar(container, kInvitePhotoNotSavedText);
            }
            auto importing = inviteImportRegistryPractice(container, request.providerInfo);
            co_await std::move(importing);
            co_return;
        }
    }
    if (photo) {
        auto keeping = PendingInviteProfilePhoto::remember(*photo, newUserId);
        const bool kept = co_await std::move(keeping);
        if (!kept) showInviteProfilePhotoSnackBar(container, kInvitePhotoNotSavedText, false);
    }
    if (auto p = alive()) {
        p->inRefresh([&] {
            p->signingIn_ = false;
            p->success_ = true;
            p->membershipCreated_ = answer->membershipCreated;
            p->serverMessage_ = answer->message;
            p->submitting_ = false;
        });
    }
}

}  // namespace quorvane
