#pragma once
// The error banner's text when an administrator's invitation is not sent:
// the server's patient-data refusal, a fixed sentence for the kinds of
// failure a person can act on, the server's own words, or a plain sentence
// for a failure that reached no server.
#include <exception>
#include <optional>
#include <string>

namespace quorvane {

std::string adminInvitePlainError(const std::exception_ptr& error);

inline constexpr const char* kAdminInviteNotSent = "The invitation was not sent. Please try again.";
inline constexpr const char* kAdminInviteOwnDomains = "This space only accepts addresses on its own email domains.";
inline constexpr const char* kAdminInvitePending =
    "An invitation is already pending for this address. Resend it from the Invites list, or use a different address.";

// The error banner of a space invitation that did not go out. A refusal's
// text stands; only a refusal that said nothing more than the plain sentence
// becomes the own-domains one for an address off the space's domains. A
// failure that reached no server keeps the plain sentence: nothing was
// refused, so blaming the address would send the inviter the wrong way.
std::string adminInviteSpaceFailureText(const std::optional<std::string>& refusalText, bool offDomain);

// What a space invitation's answer shows: the result banner (and the form
// resets) when something was made, else the error banner over the kept
// values. An invitation that was there already made and mailed nothing.
struct AdminInviteSpaceOutcome {
    bool made = false;
    std::string text;
};
AdminInviteSpaceOutcome adminInviteSpaceResultOutcome(const std::string& address, bool alreadyExisted, bool emailSent,
                                                      const std::string& confirmation);

// Where a space invitation's failure shows: the server's patient-data
// refusal of the personal message on that field (no banner) when one was
// typed, else a banner. The space endpoint names the key it read,
// "inviterMessage", where others say "message": both are the message.
struct AdminInviteSpaceFailure {
    std::optional<std::string> messageError;
    std::optional<std::string> banner;
};
AdminInviteSpaceFailure adminInviteSpaceFailure(const std::exception_ptr& error, bool personalMessageGiven,
                                                bool offDomain);

}  // namespace quorvane
