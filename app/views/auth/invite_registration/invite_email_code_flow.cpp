#include "app/views/auth/invite_registration/invite_email_code_flow.h"

#include <chrono>
#include <utility>
#include <variant>

#include "app/repositories/invite/invite_providers.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_registration/invite_registration_controller.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

int inviteCodeLengthFrom(int sent) { return sent >= 4 && sent <= 10 ? sent : kInviteDefaultCodeLength; }

int inviteTokenLifetimeSeconds(int expiresInSeconds) {
    return expiresInSeconds > 120 ? expiresInSeconds - 60 : expiresInSeconds;
}

std::string inviteWrongCodeLengthText(int codeLength) {
    return "Enter the " + std::to_string(codeLength) + "-digit code from the email.";
}

InviteEmailCodeFlow::InviteEmailCodeFlow(InviteRegistrationController& controller) : controller_(controller) {}

InviteEmailCodeFlow::~InviteEmailCodeFlow() { dispose(); }

platform::DateTime InviteEmailCodeFlow::now() const {
    return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()).toLocal();
}

bool InviteEmailCodeFlow::emailVerified() const {
    if (!token_) return false;
    if (!tokenExpiry_) return true;
    return now() < *tokenExpiry_;
}

platform::Future<void> InviteEmailCodeFlow::sendEmailCode() {
    if (disposed_ || sending_ || resendLeft_ >= 1 || controller_.submitting() || locked_) co_return;
    std::weak_ptr<InviteEmailCodeFlow> weak = weak_from_this();
    std::weak_ptr<InviteRegistrationController> owner = controller_.weak_from_this();
    controller_.inRefresh([&] {
        sending_ = true;
        controller_.stepError_.reset();
    });
    InviteEmailCodeSendResult result = InviteEmailCodeSendFailed{InviteEmailCodeError{}};
    try {
        std::shared_ptr<InviteRepository> repository = platform::read(*controller_.links_.container, inviteRepositoryProvider);
        auto sending = repository->sendInviteEmailCode(controller_.links_.inviteId);
        result = co_await std::move(sending);
    } catch (...) {
        platform::noteIgnoredFailure("invite code send", std::current_exception());
    }
    auto self = weak.lock();
    auto page = owner.lock();
    if (!self || !page || disposed_ || !controller_.mounted()) co_return;
    if (const auto* sent = std::get_if<InviteEmailCodeSent>(&result)) {
        controller_.inRefresh([&] {
            sending_ = false;
            pendingId_ = sent->verificationId;
            codeLength_ = inviteCodeLengthFrom(sent->codeLength);
            codeSent_ = true;
            code_.clear();
        });
        startResendCooldown(sent->resendAfterSeconds);
        const InviteModel* invite = controller_.invite() ? &*controller_.invite() : nullptr;
        controller_.announce(inviteEmailCodeSentMessage(invite && invite->email ? std::optional<std::string_view>(*invite->email)
                                                                                  : std::nullopt));
        if (focusCode) focusCode();
        co_return;
    }
    controller_.inRefresh([&] { sending_ = false; });
    onEmailCodeError(std::get<InviteEmailCodeSendFailed>(result).error);
}

platform::Future<void> InviteEmailCodeFlow::confirmEmailCode() {
    if (disposed_ || !pendingId_ || verifying_ || controller_.submitting()) co_return;
    const std::string code = text::trim(code_);
    if (static_cast<int>(code.size()) != codeLength_) {
        const std::string message = inviteWrongCodeLengthText(codeLength_);
        controller_.setStepError(message);
        controller_.announce(message);
        co_return;
    }
    std::weak_ptr<InviteEmailCodeFlow> weak = weak_from_this();
    std::weak_ptr<InviteRegistrationController> owner = controller_.weak_from_this();
    if (dropFocus) dropFocus();
    controller_.inRefresh([&] {
        verifying_ = true;
        controller_.stepError_.reset();
    });
    InviteEmailCodeConfirmResult result = InviteEmailCodeConfirmFailed{InviteEmailCodeError{}};
    try {
        std::shared_ptr<InviteRepository> repository = platform::read(*controller_.links_.container, inviteRepositoryProvider);
        auto confirming = repository->confirmInviteEmailCode(code, controller_.links_.inviteId, *pendingId_);
        result = co_await std::move(confirming);
    } catch (...) {
        platform::noteIgnoredFailure("invite code confirm", std::current_exception());
    }
    auto self = weak.lock();
    auto page = owner.lock();
    if (!self || !page || disposed_ || !controller_.mounted()) co_return;
    if (const auto* confirmed = std::get_if<InviteEmailCodeConfirmed>(&result)) {
        const int lifetime = inviteTokenLifetimeSeconds(confirmed->expiresInSeconds);
        cooldown_.cancel();
        cooldown_ = {};
        controller_.inRefresh([&] {
            verifying_ = false;
            token_ = confirmed->emailVerificationToken;
            tokenExpiry_ = now().add(std::chrono::seconds(lifetime));
            pendingId_.reset();
            resendLeft_ = 0;
            code_.clear();
            controller_.stepError_.reset();
        });
        controller_.announce("Email verified");
        if (controller_.isCurrentStep(InviteOnboardingStep::verifyEmail)) controller_.advance();
        co_return;
    }
    controller_.inRefresh([&] { verifying_ = false; });
    onEmailCodeError(std::get<InviteEmailCodeConfirmFailed>(result).error);
}

void InviteEmailCodeFlow::onVerifyEmailPrimary() {
    if (emailVerified()) {
        controller_.advance();
        return;
    }
    if (!pendingId_) {
        sendEmailCode().ignore();
        return;
    }
    confirmEmailCode().ignore();
}

void InviteEmailCodeFlow::onEmailCodeError(const InviteEmailCodeError& error) {
    if (disposed_) return;
    if (error.error == std::string("account_exists")) {
        controller_.onboardingNotifier()->clear();
        controller_.inRefresh([&] {
            controller_.accountExists_ = true;
            controller_.stepError_.reset();
        });
        return;
    }
    if (error.status) {
        const InviteRequestException refusal(error.status, error.error);
        if (auto dead = inviteRefusalDeadStatus(refusal)) {
            controller_.onInviteDied(*dead);
            return;
        }
    }
    const std::string message = inviteEmailCodeErrorMessage(error);
    const bool lifetime = error.limit == std::string("lifetime");
    const bool locked = error.error == std::string("too_many_codes") && lifetime && !error.retryAfterSeconds;
    controller_.inRefresh([&] {
        controller_.stepError_ = message;
        if (locked) locked_ = message;
        if (error.error == std::string("code_expired") || error.error == std::string("too_many_attempts")) {
            pendingId_.reset();
            code_.clear();
        } else if (error.error == std::string("invalid_code")) {
            code_.clear();
            if (error.attemptsRemaining && *error.attemptsRemaining <= 0) pendingId_.reset();
        }
    });
    if ((error.error == std::string("too_many_codes") || error.error == std::string("resend_too_soon")) &&
        error.retryAfterSeconds && *error.retryAfterSeconds > 0 && *error.retryAfterSeconds > resendLeft_) {
        codeSent_ = true;
        startResendCooldown(*error.retryAfterSeconds);
    }
    controller_.announce(message);
    if (pendingId_ && focusCode) focusCode();
}

void InviteEmailCodeFlow::startResendCooldown(int seconds) {
    cooldown_.cancel();
    cooldown_ = {};
    if (seconds <= 0) {
        controller_.inRefresh([&] { resendLeft_ = 0; });
        return;
    }
    controller_.inRefresh([&] { resendLeft_ = seconds; });
    std::weak_ptr<InviteEmailCodeFlow> weak = weak_from_this();
    cooldown_ = platform::EventLoop::current().postPeriodic(std::chrono::seconds(1), [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->disposed_ || !self->controller_.mounted()) {
            self->cooldown_.cancel();
            return;
        }
        self->controller_.inRefresh([&] { --self->resendLeft_; });
        if (self->resendLeft_ < 1) {
            self->resendLeft_ = 0;
            self->cooldown_.cancel();
            self->cooldown_ = {};
        }
    });
}

void InviteEmailCodeFlow::onEmailVerificationRefused(const InviteRequestException& refusal) {
    const std::string message = inviteEmailVerificationRefusedMessage(refusal);
    controller_.inRefresh([&] {
        token_.reset();
        tokenExpiry_.reset();
        pendingId_.reset();
        code_.clear();
        controller_.submitting_ = false;
        controller_.stepError_ = message;
    });
    controller_.onboardingNotifier()->goTo(InviteOnboardingStep::verifyEmail);
    controller_.announce(message);
}

void InviteEmailCodeFlow::dispose() {
    if (disposed_) return;
    disposed_ = true;
    cooldown_.cancel();
    cooldown_ = {};
    code_.clear();
    focusCode = nullptr;
    dropFocus = nullptr;
}

}  // namespace quorvane
