#include "app/services/auth/session/auth_repository.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/config/auth/auth_error_copy.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/store/auth_failure_reporter.h"
#include "app/services/auth/store/jwt_utils.h"
#include "app/services/auth/store/oauth2_token_response.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/error_reporting/sign_in_failure.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using nlohmann::ordered_json;
using platform::Future;
using platform::VexoException;

namespace {

void captureWithHint(std::exception_ptr error, const std::string& function,
                     std::optional<std::string> detail = std::nullopt) {
    platform::bestEffort("auth failure report", [&] {
        platform::sentry::Hint hint = reportHint("AuthRepositoryImpl", function);
        if (detail) hint.set("detail", *detail);
        SentryService::instance().captureException(error, hint);
    });
}

platform::DateTime wallNow() {
    return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()).toLocal();
}

std::string lowerTrimmed(const std::string& text) {
    return platform::asciiLower(platform::asciiTrim(text));
}

// Whether a 200 answer to the reset request says the e-mail went out.
bool resetAnswerSaysSent(const platform::ResponseData& data) {
    if (const ordered_json* json = data.json()) {
        if (json->is_object()) {
            auto it = json->find("success");
            if (it != json->end() && it->is_boolean()) return it->get<bool>();
            return true;
        }
        if (json->is_string()) {
            std::string text = lowerTrimmed(json->get<std::string>());
            return text.empty() || text.find("sent") != std::string::npos;
        }
        return false;
    }
    if (const std::string* text = data.text()) {
        std::string t = lowerTrimmed(*text);
        return t.empty() || t.find("sent") != std::string::npos;
    }
    return data.isNone();
}

}  // namespace

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<platform::Vexo> sso, ApiConfig config,
                                       std::shared_ptr<const SessionSteps> steps)
    : sso_(std::move(sso)),
      publicSso_(buildSsoPublicVexo(config)),
      config_(std::move(config)),
      steps_(steps ? std::move(steps) : std::make_shared<const SessionSteps>()) {}

Future<std::optional<AuthResult>> AuthRepositoryImpl::signIn(std::string email, std::string password) {
    auto self = shared_from_this();
    std::exception_ptr other;
    try {
        ordered_json body = {{"email", email}, {"password", password}};
        std::string path = "/public/auth/v2";
        // The password goes where a bearer may go, nowhere else.
        if (!credentialsAllowed(config_, platform::joinUrl(sso_->options().baseUrl, path))) {
            platform::RequestOptions refused;
            refused.method = "POST";
            refused.path = path;
            const std::string why = "refused: the sign-on URL is not the API origin over https or loopback";
            throw VexoException::unknown(refused, std::make_exception_ptr(std::runtime_error(why)), why);
        }
        Future<platform::Response> sent = sso_->post(path, body);
        platform::Response response = co_await std::move(sent);
        const ordered_json* json = response.data.json();
        if (response.statusCode != 200) {
            AuthFailureReporter::instance().reportStatus(AuthFailureKind::login, response.statusCode, json);
            std::optional<std::string> code = AuthErrorCopy::errorCodeFrom(response.data);
            throw SignInFailure(AuthErrorCopy::signIn(code, response.statusCode), response.statusCode, code);
        }
        std::optional<OAuth2TokenResponse> token;
        try {
            if (!json) throw std::invalid_argument("not JSON");
            token = OAuth2TokenResponse::fromJson(*json);
        } catch (...) {
            AuthFailureReporter::instance().report(AuthFailureKind::login, AuthFailureReason::malformedResponse,
                                                   response.statusCode, platform::sentry::captureStackTrace());
            co_return std::nullopt;
        }
        std::optional<std::string> memberId = JwtUtils::getUserId(token->accessToken);
        if (!memberId || memberId->empty()) {
            AuthFailureReporter::instance().report(AuthFailureKind::login, AuthFailureReason::malformedResponse,
                                                   response.statusCode);
            co_return std::nullopt;
        }
        AuthResult result = AuthResult::fromJwt(*token, *memberId, wallNow());
        std::exception_ptr pushFailure;
        try {
            std::optional<std::string> pushEmail;
            if (!email.empty() && email.find('@') != std::string::npos) pushEmail = email;
            Future<void> pushLogin = steps_->pushLogin(*memberId, pushEmail);
            co_await std::move(pushLogin);
        } catch (...) {
            pushFailure = std::current_exception();
        }
        if (pushFailure)
            captureWithHint(pushFailure, "signIn()", "OneSignal login failed but authentication succeeded");
        co_return result;
    } catch (const VexoException& error) {
        AuthFailureReporter::instance().reportVexo(AuthFailureKind::login, error);
        throw AuthErrorCopy::signInFailureFromVexo(error);
    } catch (const SignInFailure&) {
        throw;
    } catch (...) {
        other = std::current_exception();
    }
    captureWithHint(other, "signIn()");
    co_return std::nullopt;
}

Future<bool> AuthRepositoryImpl::signOut(std::optional<std::string> refreshToken) {
    auto self = shared_from_this();
    std::exception_ptr other;
    try {
        const std::string path = "/oauth/revoke";
        if (refreshToken && !refreshToken->empty() &&
            credentialsAllowed(config_, platform::joinUrl(publicSso_->options().baseUrl, path))) {
            try {
                ordered_json body = {{"token", *refreshToken}, {"token_type_hint", "refresh_token"}};
                Future<platform::Response> sent = publicSso_->post(path, body);
                co_await std::move(sent);
            } catch (const VexoException& error) {
                AuthFailureReporter::instance().reportVexo(AuthFailureKind::logoutRevoke, error);
            }
        }
        Future<void> pushLogout = steps_->pushLogout();
        co_await std::move(pushLogout);
        co_return true;
    } catch (...) {
        other = std::current_exception();
    }
    captureWithHint(other, "signOut()");
    Future<void> pushLogout = platform::settled("push logout", [&] { return steps_->pushLogout(); });
    co_await std::move(pushLogout);
    co_return true;
}

Future<bool> AuthRepositoryImpl::sendPassResetEmail(std::string email) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        const std::string redirect = Endpoints::appBaseUrlFor(config_.apiBaseUrl);
        ordered_json body = {{"email", email}, {"redirect_url", redirect}};
        platform::Options options;
        options.headers.set("Accept", "application/json");
        options.contentType = "application/json";
        std::string path = "/client/public/auth/reset";
        platform::QueryParameters query = {{"redirect_url", {redirect}}};
        Future<platform::Response> sent = publicSso_->post(path, body, query, options);
        platform::Response response = co_await std::move(sent);
        co_return response.statusCode == 200 && resetAnswerSaysSent(response.data);
    } catch (...) {
        failure = std::current_exception();
    }
    platform::bestEffort("password reset failure report", [&] {
        SentryService::instance().captureTransportFailure(failure, "sendPassResetEmail()", "AuthRepositoryImpl",
                                                          platform::sentry::captureStackTrace());
    });
    co_return false;
}

const platform::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    "authRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<AuthRepository> {
        ApiConfig config = ref.read(apiConfigProvider);
        auto sso = ref.read(vexoInstanceProvider(config.ssoBaseUrl()));
        return std::make_shared<AuthRepositoryImpl>(std::move(sso), std::move(config), ref.read(sessionStepsProvider));
    });

const platform::FutureProviderFamily<bool, PassResetAddress> sendPassResetEmailProvider(
    "sendPassResetEmailProvider", [](platform::Ref ref, PassResetAddress address) -> Future<bool> {
        return ref.watch(authRepositoryProvider)->sendPassResetEmail(address.email);
    });

}  // namespace quorvane
