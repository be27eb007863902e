// Expected failures are not reported: network trouble, cancelled calls,
// denied or missing resources, ended sessions, wrong-password sign-ins,
// missing plug-ins and plain informational messages.
#include <system_error>
#include <typeindex>
#include <typeinfo>

#include "app/services/auth/store/auth_failure_signal.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/http_failure.h"
#include "app/utils/regex.h"
#include "app/services/error_reporting/sentry_patterns.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/api/session_expired_exception.h"
#include "app/services/error_reporting/sign_in_failure.h"
#include "platform/async/errors.h"
#include "platform/sentry/exception_info.h"

namespace quorvane {
namespace {

const sentry_patterns::Patterns& patterns() { return sentry_patterns::get(); }

template <class T>
bool isA(const std::exception_ptr& error) {
    return platform::errorAs<T>(error) != nullptr;
}

// The exact run-time type, so that subtypes do not count.
const std::type_info* exactTypeOf(const std::exception_ptr& error) {
    auto* e = platform::errorAs<std::exception>(error);
    return e ? &typeid(*e) : nullptr;
}

// Markers of plug-ins whose absence is expected: the file-drop channel and its
// missing "init". This program has no web-font loader or mobile database
// package, so no marker names them.
const char* const kPluginMarkers[] = {
    "quorvane/file_drop",
    "No implementation found for method init on channel quorvane/file_drop",
};

}  // namespace

bool SentryService::isTransportError(const std::exception_ptr& error) {
    const std::type_info* t = exactTypeOf(error);
    // The platform's socket error; the HTTP layer raises no transport error
    // types of its own.
    return t && std::type_index(*t) == std::type_index(typeid(std::system_error));
}

bool SentryService::isWrappedExpectedVexoStatus(const std::exception_ptr& error) {
    auto text = errorTextOf(error);
    if (!text) return false;
    try {
        return patterns().wrappedExpectedVexoStatus.found(validUtf8(*text));
    } catch (...) {
        return false;
    }
}

bool SentryService::isVexoNoise(const std::exception_ptr& error) {
    if (!error || isA<AuthFailureSignal>(error)) return false;
    if (auto http = httpFailureOf(error)) {
        switch (http->kind) {
            case HttpFailureKind::connectionTimeout:
            case HttpFailureKind::sendTimeout:
            case HttpFailureKind::receiveTimeout:
            case HttpFailureKind::cancel:
            case HttpFailureKind::connectionError:
                return true;
            case HttpFailureKind::badCertificate:
                return false;
            case HttpFailureKind::badResponse:
                return http->hasResponse && (http->status == 401 || http->status == 403 || http->status == 404);
            case HttpFailureKind::unknown:
                return isTransportError(http->underlying);
        }
        return false;
    }
    if (isExpectedException(error)) return isWrappedExpectedVexoStatus(error);
    return false;
}

bool SentryService::isAuthNoise(const std::exception_ptr& error) {
    if (!error || isA<AuthFailureSignal>(error)) return false;
    if (isA<SessionExpiredException>(error)) return true;
    if (!isExpectedException(error)) return false;
    auto text = errorTextOf(error);
    if (!text) return false;
    return text->find("User not authenticated") != std::string::npos ||
           text->find("Session expired") != std::string::npos;
}

bool scrubbing::isWrongPassword(std::optional<int> status, const std::optional<std::string>& code) {
    return status == 401 && (code == "invalid_grant" || code == "password_reset_required");
}

bool SentryService::isExpectedSignInFailure(const std::exception_ptr& error) {
    if (!error) return false;
    if (auto* f = platform::errorAs<SignInFailure>(error)) return scrubbing::isWrongPassword(f->status(), f->code());
    if (!isExpectedException(error)) return false;
    auto text = errorTextOf(error);
    if (!text) return false;
    try {
        std::string t = validUtf8(*text);
        auto m = patterns().wrappedSignInFailure.search(t);
        if (!m) return false;
        int status = std::stoi(std::string(m->group(t, 1)));
        return scrubbing::isWrongPassword(status, std::string(m->group(t, 2)));
    } catch (...) {
        return false;
    }
}

bool SentryService::isPluginNoise(const Event& event) {
    std::string text;
    if (auto t = errorTextOf(event.throwable)) text += *t;
    if (event.message && event.message->formatted) text += *event.message->formatted;
    for (const auto& x : event.exceptions) {
        if (x.value) text += *x.value;
        if (x.type) text += *x.type;
    }
    if (text.empty()) return false;
    for (const char* marker : kPluginMarkers)
        if (text.find(marker) != std::string::npos) return true;
    return false;
}

bool SentryService::isInfoEventNoise(const Event& event) {
    if (event.throwable || !event.exceptions.empty()) return false;
    return !event.level || *event.level == platform::sentry::Level::info ||
           *event.level == platform::sentry::Level::debug;
}

}  // namespace quorvane
