#pragma once
// The work around an invitation's registration that outlives its page: the
// first fetch of the invitation with its retries, the route a new member
// lands on, and the after-sign-up record.
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/repositories/invite/invite_model.h"
#include "app/repositories/npi/npi_repository.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

inline constexpr int kInviteFetchAttempts = 3;

// The failure of the invitation fetch is final: an HTTP answer below 500
// (the invitation is invalid or gone). Network failures and server errors
// are worth another attempt.
bool inviteFetchFailureIsFinal(const std::exception_ptr& error);

// Up to three attempts of the public invitation read, waiting 0.5 s and 1 s
// before the second and third on the loop's clock; stops when `stillMounted`
// answers false after a wait. Fails with the last failure.
platform::Future<InviteModel> inviteFetchWithColdStartRetry(platform::ProviderContainer& container,
                                                            std::string inviteId,
                                                            std::function<bool()> stillMounted);

// "/space/" and the space id as one encoded path segment when the invitation
// leads into a space; nothing else, and nothing for an id holding "/", "?"
// or "#", which the signed-in router would read as more than an id.
std::optional<std::string> invitePostAcceptRoute(const InviteModel* invite);

// Stores the after-sign-up record for the new member: the member type, and
// the space only when the membership was created. False without a user id
// or when the store fails.
platform::Future<bool> inviteStagePostSignup(platform::ProviderContainer& container, InviteModel invite,
                                             std::optional<std::string> userId, bool membershipCreated);

// Stores where the new member lands ("/welcome" when the after-sign-up
// record was staged, else the invitation's space, else nowhere), shows the
// page's signing-in view through `markSigningIn`, and signs in: with the
// outside account's link token when one is given (never the password), else
// with the e-mail and password. True only when the session is established;
// false without signing in when the landing route cannot be stored.
platform::Future<bool> inviteAutoSignIn(platform::ProviderContainer& container, std::string email,
                                        InviteModel invite, std::function<void()> markSigningIn,
                                        std::string password, std::optional<std::string> linkToken,
                                        bool landsOnWelcome);

// Creates the new member's practice from the registry record's practice
// address, when it has one; best effort, never fails. Its developer line
// never names the NPI.
platform::Future<void> inviteImportRegistryPractice(platform::ProviderContainer& container,
                                                    std::optional<NpiProviderInfo> record);

}  // namespace quorvane
