#include "app/services/auth/social/social_auth.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "app/api/api_config.h"
#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/auth/store/auth_failure_reporter.h"
#include "app/services/auth/store/jwt_utils.h"
#include "app/services/auth/store/oauth2_token_response.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/http/vexo.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using nlohmann::ordered_json;
using platform::Future;

namespace {

// The domain of Google's iOS client ids.
constexpr const char* kGoogleIosClientSuffix = ".apps.googleusercontent.com";

void captureSocial(std::exception_ptr error, const std::string& function) {
    platform::bestEffort("social sign-in report", [&] {
        try {
            std::rethrow_exception(error);
        } catch (const platform::VexoException&) {
            SentryService::instance().captureTransportFailure(error, function, "SocialAuthRepository",
                                                              platform::sentry::captureStackTrace());
        } catch (...) {
            SentryService::instance().captureException(error, reportHint("SocialAuthRepository", function));
        }
    });
}

// Every status is an answer.
platform::Options everyStatus(platform::ResponseType type = platform::ResponseType::json) {
    platform::Options options;
    options.responseType = type;
    options.validateStatus = [](int) { return true; };
    return options;
}

ordered_json objectOf(const platform::Response& response) {
    if (const ordered_json* json = response.data.json(); json && json->is_object()) return *json;
    return ordered_json::object();
}

std::optional<std::string> stringOf(const ordered_json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool boolOr(const ordered_json& object, const char* key, bool fallback) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    return it->get<bool>();
}

std::string messageFor(int status, const ordered_json& body) {
    if (auto description = stringOf(body, "error_description")) {
        auto b = description->find_first_not_of(" \t\r\n");
        if (b != std::string::npos) return *description;
    }
    switch (status) {
        case 401:
            return "That sign-in could not be verified. Please try again.";
        case 404:
            return "Sign in with Google and Apple is not available yet.";
        case 429:
            return "Too many attempts. Try again in a minute.";
        default:
            return "Something went wrong. Please try again.";
    }
}

std::optional<SocialAuthNoAccount>& pendingLink() {
    static std::optional<SocialAuthNoAccount> link;
    return link;
}

}  // namespace

SocialPlatform currentSocialPlatform() { return SocialPlatform::desktop; }

const char* wireName(SocialProviderKind kind) { return kind == SocialProviderKind::google ? "google" : "apple"; }
const char* label(SocialProviderKind kind) { return kind == SocialProviderKind::google ? "Google" : "Apple"; }

std::optional<SocialProviderKind> socialProviderFromWire(const std::optional<std::string>& wire) {
    if (!wire) return std::nullopt;
    for (auto kind : {SocialProviderKind::google, SocialProviderKind::apple})
        if (*wire == wireName(kind)) return kind;
    return std::nullopt;
}

SocialSignInConfig SocialSignInConfig::fromEnvironment() {
    SocialSignInConfig config;
    config.enabled = false;
    config.platform = currentSocialPlatform();
    config.appRedirectUrl = Endpoints::appBaseUrl() + "/";
    return config;
}

SocialSignInConfig SocialSignInConfig::withIosUrlScheme(bool registered) const {
    SocialSignInConfig copy = *this;
    copy.iosUrlSchemeRegistered = registered;
    return copy;
}

std::optional<std::string> reversedGoogleClientId(const std::string& clientId) {
    const std::string suffix = kGoogleIosClientSuffix;
    if (clientId.size() <= suffix.size() || clientId.compare(clientId.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string first = clientId.substr(0, clientId.size() - suffix.size());
    for (unsigned char c : first)
        if (!std::isalnum(c) && c != '-') return std::nullopt;
    // ".apps.googleusercontent.com" reversed: "com.googleusercontent.apps."
    std::vector<std::string> labels;
    std::string rest = suffix.substr(1);
    for (std::size_t dot; (dot = rest.find('.')) != std::string::npos; rest = rest.substr(dot + 1))
        labels.push_back(rest.substr(0, dot));
    labels.push_back(rest);
    std::string reversed;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) reversed += *it + ".";
    return reversed + first;
}

Future<bool> googleIosUrlSchemeRegistered() {
    // The platform channel is asked on iOS only.
    return Future<bool>::ready(false);
}

const platform::Provider<SocialSignInConfig> socialSignInConfigProvider(
    "socialSignInConfigProvider", [](platform::Ref) { return SocialSignInConfig::fromEnvironment(); },
    platform::Lifetime::kept);

const platform::Provider<SocialProviderSignIn> socialProviderSignInProvider(
    "socialProviderSignInProvider",
    [](platform::Ref) -> SocialProviderSignIn {
        return [](SocialProviderKind) { return Future<std::optional<SocialCredential>>::ready(std::nullopt); };
    },
    platform::Lifetime::kept);

SocialAuthNoAccount SocialAuthNoAccount::fromJson(const ordered_json& json) {
    SocialAuthNoAccount n;
    n.linkToken = json.at("link_token").get<std::string>();
    n.provider = socialProviderFromWire(stringOf(json, "provider")).value_or(SocialProviderKind::google);
    n.isPrivateRelay = boolOr(json, "is_private_relay", false);
    n.pendingInviteId = stringOf(json, "pending_invite_id");
    for (const char* key : {"email", "given_name", "family_name"})
        if (auto it = json.find(key); it != json.end() && !it->is_null() && !it->is_string())
            throw std::invalid_argument(std::string(key) + " is not text");
    return n;
}

SocialPictureException::SocialPictureException(SocialPictureError error)
    : std::runtime_error([error] {
          const char* names[] = {"noPicture", "expired", "rateLimited", "failed"};
          return std::string("SocialPictureException(") + names[static_cast<int>(error)] + ")";
      }()),
      error_(error) {}

SocialAuthRepository::SocialAuthRepository(std::shared_ptr<platform::Vexo> sso) : sso_(std::move(sso)) {}

Future<SocialAuthOutcome> SocialAuthRepository::signIn(SocialCredential credential) {
    ordered_json body = {{"provider", wireName(credential.provider)}, {"id_token", credential.idToken}};
    if (credential.nonce) body["nonce"] = *credential.nonce;
    return exchange(std::move(body));
}

Future<SocialAuthOutcome> SocialAuthRepository::signInWithLinkToken(std::string linkToken) {
    return exchange(ordered_json{{"link_token", linkToken}});
}

Future<SocialAuthOutcome> SocialAuthRepository::exchange(ordered_json body) {
    std::shared_ptr<platform::Vexo> sso = sso_;
    std::exception_ptr other;
    try {
        Future<platform::Response> sent = sso->post("/public/auth/social", std::move(body), {}, everyStatus());
        platform::Response response = co_await std::move(sent);
        const ordered_json answer = objectOf(response);
        const auto status = stringOf(answer, "status");
        if (response.statusCode == 200 && status == "signed_in") {
            OAuth2TokenResponse token = OAuth2TokenResponse::fromJson(answer);
            auto userId = JwtUtils::getUserId(token.accessToken);
            if (!userId || userId->empty()) {
                AuthFailureReporter::instance().report(AuthFailureKind::socialLogin, AuthFailureReason::malformedResponse,
                                                       response.statusCode);
                co_return SocialAuthFailure{"Sign-in failed. Please try again.", std::nullopt};
            }
            const auto now = platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()).toLocal();
            co_return SocialAuthSignedIn{AuthResult::fromJwt(token, *userId, now)};
        }
        if (response.statusCode == 200 && status == "no_account") co_return SocialAuthNoAccount::fromJson(answer);
        AuthFailureReporter::instance().reportStatus(AuthFailureKind::socialLogin, response.statusCode, &answer);
        co_return SocialAuthFailure{messageFor(response.statusCode, answer), stringOf(answer, "error")};
    } catch (const platform::VexoException& error) {
        AuthFailureReporter::instance().reportVexo(AuthFailureKind::socialLogin, error);
        co_return SocialAuthFailure{kSocialUnreachableMessage, std::nullopt};
    } catch (...) {
        other = std::current_exception();
    }
    captureSocial(other, "signIn()");
    co_return SocialAuthFailure{kSocialUnreachableMessage, std::nullopt};
}

Future<std::vector<std::uint8_t>> SocialAuthRepository::linkTokenPicture(std::string linkToken) {
    std::shared_ptr<platform::Vexo> sso = sso_;
    std::optional<platform::Response> response;
    try {
        Future<platform::Response> sent = sso->post("/public/auth/social/picture", ordered_json{{"link_token", linkToken}},
                                                    {}, everyStatus(platform::ResponseType::bytes));
        response = co_await std::move(sent);
    } catch (...) {
        throw SocialPictureException(SocialPictureError::failed);
    }
    const std::vector<std::uint8_t>* bytes = response->data.bytes();
    if (response->statusCode == 200 && bytes && !bytes->empty()) co_return *bytes;
    switch (response->statusCode) {
        case 401:
            throw SocialPictureException(SocialPictureError::expired);
        case 404:
            throw SocialPictureException(SocialPictureError::noPicture);
        case 429:
            throw SocialPictureException(SocialPictureError::rateLimited);
        default:
            throw SocialPictureException(SocialPictureError::failed);
    }
}

Future<std::optional<SignInMethods>> SocialAuthRepository::signInMethods() {
    std::shared_ptr<platform::Vexo> sso = sso_;
    std::exception_ptr failure;
    try {
        Future<platform::Response> sent = sso->get("/users/me/identities", {}, everyStatus());
        platform::Response response = co_await std::move(sent);
        const ordered_json* json = response.data.json();
        if (response.statusCode != 200 || !json || !json->is_object()) co_return std::nullopt;
        SignInMethods methods;
        if (auto it = json->find("identities"); it != json->end() && !it->is_null()) {
            for (const auto& entry : it->get<std::vector<ordered_json>>()) {
                if (!entry.is_object()) continue;
                auto provider = socialProviderFromWire(stringOf(entry, "provider"));
                if (!provider) continue;
                LinkedSocialIdentity identity;
                identity.provider = *provider;
                if (auto e = entry.find("email"); e != entry.end() && !e->is_null()) identity.email = e->get<std::string>();
                identity.isPrivateRelay = boolOr(entry, "is_private_relay", false);
                methods.identities.push_back(std::move(identity));
            }
        }
        methods.hasPassword = boolOr(*json, "has_password", true);
        methods.googlePictureAvailable = boolOr(*json, "google_picture_available", false);
        co_return methods;
    } catch (...) {
        failure = std::current_exception();
    }
    captureSocial(failure, "signInMethods()");
    co_return std::nullopt;
}

const platform::Provider<std::shared_ptr<SocialAuthRepository>> socialAuthRepositoryProvider(
    "socialAuthRepositoryProvider",
    [](platform::Ref ref) {
        const ApiConfig config = ref.read(apiConfigProvider);
        return std::make_shared<SocialAuthRepository>(ref.read(vexoInstanceProvider(config.ssoBaseUrl())));
    },
    platform::Lifetime::kept);

const platform::FutureProvider<std::optional<SignInMethods>> signInMethodsProvider(
    "signInMethodsProvider",
    [](platform::Ref ref) { return ref.watch(socialAuthRepositoryProvider)->signInMethods(); });

bool PendingSocialLink::has() { return pendingLink().has_value(); }
const std::optional<SocialAuthNoAccount>& PendingSocialLink::pending() { return pendingLink(); }
void PendingSocialLink::set(SocialAuthNoAccount link) { pendingLink() = std::move(link); }
void PendingSocialLink::clear() { pendingLink().reset(); }

}  // namespace quorvane
