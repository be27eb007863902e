#pragma once
// The e-mail code exchange of one registration page: the server mails a
// short code, the person types it, and the server answers with the token
// the registration carries. Every answer goes through the page's controller
// and is dropped once the page is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/repositories/invite/invite_repository.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace quorvane {

class InviteRegistrationController;

inline constexpr int kInviteDefaultCodeLength = 6;

// A code length the server names, when it is a sensible one.
int inviteCodeLengthFrom(int sent);
// How long a confirmed code's token counts: a minute less, past two minutes.
int inviteTokenLifetimeSeconds(int expiresInSeconds);
// "Enter the N-digit code from the email."
std::string inviteWrongCodeLengthText(int codeLength);

class InviteEmailCodeFlow : public std::enable_shared_from_this<InviteEmailCodeFlow> {
public:
    explicit InviteEmailCodeFlow(InviteRegistrationController& controller);
    ~InviteEmailCodeFlow();
    InviteEmailCodeFlow(const InviteEmailCodeFlow&) = delete;
    InviteEmailCodeFlow& operator=(const InviteEmailCodeFlow&) = delete;

    bool emailVerified() const;
    platform::Future<void> sendEmailCode();
    platform::Future<void> confirmEmailCode();
    void onVerifyEmailPrimary();
    void onEmailCodeError(const InviteEmailCodeError& error);
    void startResendCooldown(int seconds);
    void onEmailVerificationRefused(const InviteRequestException& refusal);
    void dispose();

    // The code entry's text; the panel writes what is typed here.
    const std::string& code() const { return code_; }
    void setCode(std::string code) { code_ = std::move(code); }
    // Puts the keyboard focus on the code entry (the panel fills it).
    std::function<void()> focusCode;
    // Takes the keyboard focus away from the entry (the panel fills it).
    std::function<void()> dropFocus;
    // The panel that filled the two above.
    const void* focusOwner = nullptr;

    const std::optional<std::string>& verificationToken() const { return token_; }
    const std::optional<std::string>& pendingVerificationId() const { return pendingId_; }
    bool codeSent() const { return codeSent_; }
    bool sending() const { return sending_; }
    bool verifying() const { return verifying_; }
    int codeLength() const { return codeLength_; }
    int resendSecondsLeft() const { return resendLeft_; }
    const std::optional<std::string>& lockedMessage() const { return locked_; }

private:
    platform::DateTime now() const;

    InviteRegistrationController& controller_;
    std::optional<std::string> token_;
    std::optional<platform::DateTime> tokenExpiry_;
    std::optional<std::string> pendingId_;
    bool codeSent_ = false;
    bool sending_ = false;
    bool verifying_ = false;
    int codeLength_ = kInviteDefaultCodeLength;
    int resendLeft_ = 0;
    platform::TimerHandle cooldown_;
    std::optional<std::string> locked_;
    std::string code_;
    bool disposed_ = false;
};

}  // namespace quorvane
