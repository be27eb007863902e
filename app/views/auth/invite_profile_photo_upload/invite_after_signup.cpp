#include "app/views/auth/invite_profile_photo_upload/invite_after_signup.h"

#include <chrono>
#include <memory>
#include <typeinfo>
#include <utility>

#include "app/config/root/root_providers.h"
#include "app/config/router/records/route_locations.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/core/errors/developer_log.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/practice/practice_service.h"
#include "app/utils/storage.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/http/url.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

bool inviteFetchFailureIsFinal(const std::exception_ptr& error) {
    if (const auto* refusal = platform::errorAs<InviteRequestException>(error))
        return refusal->statusCode && *refusal->statusCode < 500;
    if (const auto* failed = platform::errorAs<platform::VexoException>(error))
        return failed->response && failed->response->statusCode < 500;
    return false;
}

platform::Future<InviteModel> inviteFetchWithColdStartRetry(platform::ProviderContainer& container,
                                                            std::string inviteId,
                                                            std::function<bool()> stillMounted) {
    std::shared_ptr<InviteRepository> repository = platform::read(container, inviteRepositoryProvider);
    std::exception_ptr last;
    for (int attempt = 0; attempt < kInviteFetchAttempts; ++attempt) {
        if (attempt > 0) {
            auto wait = platform::delay(std::chrono::milliseconds(500 << (attempt - 1)));
            co_await std::move(wait);
            if (stillMounted && !stillMounted()) break;
        }
        try {
            auto pending = repository->getRegisterInvite(inviteId);
            InviteModel invite = co_await std::move(pending);
            co_return invite;
        } catch (...) {
            last = std::current_exception();
        }
        if (inviteFetchFailureIsFinal(last)) break;
    }
    std::rethrow_exception(last);
}

std::optional<std::string> invitePostAcceptRoute(const InviteModel* invite) {
    if (!inviteLandsInSpace(invite)) return std::nullopt;
    const std::string& id = *invite->contextId;
    if (id.find_first_of("/?#") != std::string::npos) return std::nullopt;
    return "/space/" + platform::encodeUriComponent(id);
}

platform::Future<bool> inviteStagePostSignup(platform::ProviderContainer& container, InviteModel invite,
                                             std::optional<std::string> userId, bool membershipCreated) {
    const std::string uid = userId ? text::trim(*userId) : std::string();
    if (uid.empty()) co_return false;
    PostSignupRecord record;
    record.memberType = inviteMemberType(&invite);
    if (membershipCreated && inviteLandsInSpace(&invite)) {
        record.spaceId = invite.contextId;
        if (invite.contextName) record.spaceName = text::trim(*invite.contextName);
    }
    try {
        std::shared_ptr<platform::Preferences> prefs = platform::read(container, sharedPreferencesProvider);
        if (!prefs) co_return false;
        auto written = PostSignupStore::markPending(*prefs, uid, std::move(record));
        co_await std::move(written);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

platform::Future<bool> inviteAutoSignIn(platform::ProviderContainer& container, std::string email,
                                        InviteModel invite, std::function<void()> markSigningIn,
                                        std::string password, std::optional<std::string> linkToken,
                                        bool landsOnWelcome) {
    const std::optional<std::string> route =
        landsOnWelcome ? std::optional<std::string>("/welcome") : invitePostAcceptRoute(&invite);
    if (route) {
        try {
            std::shared_ptr<platform::Preferences> prefs = platform::read(container, sharedPreferencesProvider);
            if (!prefs) co_return false;
            auto stored = prefs->setString(DeepLinkStashKeys::kIntendedRouteKey, *route);
            const bool kept = co_await std::move(stored);
            if (!kept) co_return false;
            // Nobody's and of no age: an older stash's owner or time must not
            // turn the new member's landing away.
            for (const char* key : {DeepLinkStashKeys::kReplaceableRouteKey, DeepLinkStashKeys::kIntendedRouteUidKey,
                                    DeepLinkStashKeys::kIntendedRouteAtKey}) {
                auto removed = prefs->remove(key);
                co_await std::move(removed);
            }
            storeIntendedDestinationLabel(*prefs, *route, landsOnWelcome ? std::string() : invite.contextName.value_or(""));
        } catch (...) {
            co_return false;
        }
    }
    if (markSigningIn) markSigningIn();
    // The sign-in controller is released when nobody listens; this call does.
    platform::ProviderSubscription hold = platform::listen(container, authControllerProvider, [](const auto*, const auto&) {});
    bool signedIn = false;
    try {
        auto controller = platform::notifier(container, authControllerProvider);
        if (linkToken && !linkToken->empty()) {
            auto exchange = controller->loginWithSocialLinkToken(*linkToken);
            std::optional<SocialAuthOutcome> outcome = co_await std::move(exchange);
            signedIn = outcome && std::holds_alternative<SocialAuthSignedIn>(*outcome);
            if (signedIn) PendingSocialLink::clear();
        } else {
            auto login = controller->login(std::move(email), std::move(password));
            co_await std::move(login);
            signedIn = !platform::read(container, authControllerProvider).hasError();
        }
    } catch (...) {
        signedIn = false;
    }
    hold.close();
    co_return signedIn;
}

platform::Future<void> inviteImportRegistryPractice(platform::ProviderContainer& container,
                                                    std::optional<NpiProviderInfo> record) {
    if (!record || !record->hasPracticeLocation()) co_return;
    NpiRegistryPractice practice{record->practiceName,  record->practiceAddress1,   record->practiceAddress2,
                                 record->city,          record->state,              record->practicePostalCode,
                                 record->practicePhone};
    bool created = false;
    std::string failure;
    try {
        std::shared_ptr<PracticeService> service = platform::read(container, practiceServiceProvider);
        auto importing = service->importPracticeFromNpiRegistry(std::move(practice));
        created = co_await std::move(importing);
    } catch (const std::exception& e) {
        failure = typeid(e).name();
    } catch (...) {
        failure = "unknown";
    }
    if (!failure.empty())
        DeveloperLog::write(LogLevel::debug, "[InviteRegistration] NPI practice import threw: " + failure);
    else if (!created)
        DeveloperLog::write(LogLevel::debug, "[InviteRegistration] NPI practice import did not create a practice");
}

}  // namespace quorvane
