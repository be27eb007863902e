#include "app/views/admin/widgets/admin_invite_errors.h"

#include "app/models/cases/phi_refusal.h"
#include "app/repositories/invite/invite_repository.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

namespace {

bool holdsAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (text.find(p) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string adminInvitePlainError(const std::exception_ptr& error) {
    if (!error) return kAdminInviteNotSent;
    std::string text;
    bool rawClientText = false;
    if (const auto* invite = platform::errorAs<InviteRequestException>(error)) {
        if (invite->refusal) return invite->refusal->message;
        text = platform::asciiTrim(invite->message.value_or(""));
    } else if (auto refusal = PhiRefusal::fromVexoException(error)) {
        return refusal->message;
    } else if (const auto* failed = platform::errorAs<platform::VexoException>(error)) {
        // A request that reached no server says nothing a person can act
        // on, whatever words its transport used.
        if (failed->type != platform::VexoExceptionType::badResponse) return kAdminInviteNotSent;
        text = platform::asciiTrim(failed->what());
        rawClientText = true;
    } else if (const auto* other = platform::errorAs<std::exception>(error)) {
        text = platform::asciiTrim(other->what());
    } else {
        return kAdminInviteNotSent;
    }
    const std::string lower = platform::asciiLower(text);
    if (holdsAny(lower, {"already a member", "already in this space"})) return "That address is already on this space.";
    if (holdsAny(lower, {"409", "already exists", "pending inv"}))
        return kAdminInvitePending;
    if (holdsAny(lower, {"domain"})) return text;
    if (holdsAny(lower, {"401", "403", "permission", "may not invite"}))
        return "You do not have permission to send this invitation.";
    if (holdsAny(lower, {"400"})) return "Something in the form was rejected. Check the email address and try again.";
    if (holdsAny(lower, {"500", "502"})) return "Something went wrong on our end. The invitation was not sent. Please try again.";
    if (!text.empty() && !rawClientText) return text;
    return kAdminInviteNotSent;
}

std::string adminInviteSpaceFailureText(const std::optional<std::string>& refusalText, bool offDomain) {
    if (!refusalText) return kAdminInviteNotSent;
    if (*refusalText == kAdminInviteNotSent && offDomain) return kAdminInviteOwnDomains;
    return *refusalText;
}

AdminInviteSpaceOutcome adminInviteSpaceResultOutcome(const std::string& address, bool alreadyExisted, bool emailSent,
                                                      const std::string& confirmation) {
    if (alreadyExisted) return {false, kAdminInvitePending};
    if (emailSent) return {true, confirmation};
    return {true, "Invitation created for " + address +
                      ", but the email did not go out. Resend it from the space's Invites tab."};
}

AdminInviteSpaceFailure adminInviteSpaceFailure(const std::exception_ptr& error, bool personalMessageGiven,
                                                bool offDomain) {
    const auto* refused = error ? platform::errorAs<InviteRequestException>(error) : nullptr;
    if (refused == nullptr) return {std::nullopt, adminInviteSpaceFailureText(std::nullopt, offDomain)};
    const auto& refusal = refused->refusal;
    if (refusal && personalMessageGiven && (refusal->isMessage() || refusal->field == "inviterMessage"))
        return {refusal->message, std::nullopt};
    return {std::nullopt, adminInviteSpaceFailureText(adminInvitePlainError(error), offDomain)};
}

}  // namespace quorvane
