#pragma once
// Signing in with a Google or Apple account: the build-time switch (off on
// the desktop), the exchange of an outside identity or a link token for a
// session, the outside profile picture of a link token, and the identities
// linked to the signed-in account. Every sign-in problem ends as a failure
// value after one report.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/services/auth/session/auth_result.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

enum class SocialPlatform { desktop, ios };
SocialPlatform currentSocialPlatform();

enum class SocialProviderKind { google, apple };
const char* wireName(SocialProviderKind kind);
const char* label(SocialProviderKind kind);
std::optional<SocialProviderKind> socialProviderFromWire(const std::optional<std::string>& wire);

struct SocialSignInConfig {
    bool enabled = false;
    SocialPlatform platform = SocialPlatform::desktop;
    std::string googleIosClientId;
    std::string googleWebClientId;
    std::string googleDesktopClientId;
    std::string appleServiceId;
    std::string appleRedirectUrl;
    std::string appleTeamId;
    std::string appRedirectUrl;
    bool iosUrlSchemeRegistered = false;

    // The build's values: off, without client ids, on the desktop.
    static SocialSignInConfig fromEnvironment();
    SocialSignInConfig withIosUrlScheme(bool registered) const;
    bool operator==(const SocialSignInConfig&) const = default;
};

// Google's reversed client-id scheme for an iOS client id, or none.
std::optional<std::string> reversedGoogleClientId(const std::string& googleIosClientId);
// Only ever true on iOS; false on the desktop.
platform::Future<bool> googleIosUrlSchemeRegistered();
extern const platform::Provider<SocialSignInConfig> socialSignInConfigProvider;

// The outside credential of a direct sign-in; its JSON is sent as is.
struct SocialCredential {
    SocialProviderKind provider = SocialProviderKind::google;
    std::string idToken;
    std::optional<std::string> nonce;
};

// The provider's own sign-in (its browser or system sheet), ending with the
// outside credential, or none when it was cancelled or cannot run. The
// desktop build has none of its own.
using SocialProviderSignIn = std::function<platform::Future<std::optional<SocialCredential>>(SocialProviderKind)>;
extern const platform::Provider<SocialProviderSignIn> socialProviderSignInProvider;

struct SocialAuthSignedIn {
    AuthResult result;
};
struct SocialAuthNoAccount {
    std::string linkToken;
    SocialProviderKind provider = SocialProviderKind::google;
    bool isPrivateRelay = false;
    std::optional<std::string> pendingInviteId;
    // Throws when "link_token" is not text.
    static SocialAuthNoAccount fromJson(const nlohmann::ordered_json& json);
};
struct SocialAuthFailure {
    std::string message;
    std::optional<std::string> error;
};
using SocialAuthOutcome = std::variant<SocialAuthSignedIn, SocialAuthNoAccount, SocialAuthFailure>;

struct LinkedSocialIdentity {
    SocialProviderKind provider = SocialProviderKind::google;
    std::optional<std::string> email;
    bool isPrivateRelay = false;
    bool operator==(const LinkedSocialIdentity&) const = default;
};
struct SignInMethods {
    bool hasPassword = true;
    bool googlePictureAvailable = false;
    std::vector<LinkedSocialIdentity> identities;
};

enum class SocialPictureError { noPicture, expired, rateLimited, failed };
class SocialPictureException : public std::runtime_error {
public:
    explicit SocialPictureException(SocialPictureError error);
    SocialPictureError error() const { return error_; }

private:
    SocialPictureError error_;
};

// A refused sign-in with an outside account.
class SocialSignInFailed : public std::runtime_error {
public:
    explicit SocialSignInFailed(const std::string& message)
        : std::runtime_error("SocialSignInFailed(" + message + ")"), message_(message) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

inline constexpr const char* kSocialUnreachableMessage = "Couldn't reach Quorvane. Check your connection and try again.";

class SocialAuthRepository {
public:
    // `sso`: the REST client of the sign-on base.
    explicit SocialAuthRepository(std::shared_ptr<platform::Vexo> sso);
    platform::Future<SocialAuthOutcome> signIn(SocialCredential credential);
    platform::Future<SocialAuthOutcome> signInWithLinkToken(std::string linkToken);
    // The picture's bytes; fails with SocialPictureException only.
    platform::Future<std::vector<std::uint8_t>> linkTokenPicture(std::string linkToken);
    // None when it could not be read.
    platform::Future<std::optional<SignInMethods>> signInMethods();

private:
    platform::Future<SocialAuthOutcome> exchange(nlohmann::ordered_json body);
    std::shared_ptr<platform::Vexo> sso_;
};

extern const platform::Provider<std::shared_ptr<SocialAuthRepository>> socialAuthRepositoryProvider;
extern const platform::FutureProvider<std::optional<SignInMethods>> signInMethodsProvider;

// The process-wide holder of a no-account answer waiting for the
// registration flow; nothing on the desktop fills it.
class PendingSocialLink {
public:
    static bool has();
    static const std::optional<SocialAuthNoAccount>& pending();
    static void set(SocialAuthNoAccount link);
    static void clear();
};

}  // namespace quorvane
