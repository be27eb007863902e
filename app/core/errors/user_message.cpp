#include "app/core/errors/user_message.h"

#include <nlohmann/json.hpp>

#include <glib.h>

#include <optional>

#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/http_failure.h"
#include "app/utils/regex.h"
#include "app/services/error_reporting/text_bounds.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"

namespace quorvane {
namespace {

namespace tb = text_bounds;

std::string lowerCase(const std::string& text) {
    gchar* folded = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(folded);
    g_free(folded);
    return out;
}

const std::vector<std::string>& markers() {
    static const std::vector<std::string> m{
        "exception",  "http://",   "https://",     httpFailureTypeNameLower(),
        "error:",     "stacktrace", "stack trace", "socket",
        "null check", "bad state", "invalid argument", "instance of",
        "unhandled",  "failed to get", "failed to fetch", "unexpected",
        "nosuchmethod", "typeerror", "type '",     "is not a subtype",
        "instance of '",
        // The application's own and the standard library's qualified names,
        // and its source files.
        "quorvane::", "std::",     ".cpp",
        "statuscode", "status code", "{\"",       "#0 "};
    return m;
}

// A sentence a person wrote: 4 to 160 characters, not technical, with a blank.
std::optional<std::string> humanSentence(const std::string& raw) {
    std::string t = tb::trim(validUtf8(raw));
    std::size_t n = tb::utf16Length(t);
    if (n < 4 || n > 160 || looksTechnical(t) || t.find(' ') == std::string::npos) return std::nullopt;
    return t;
}

std::optional<std::string> serverMessage(const nlohmann::ordered_json* body) {
    if (!body || !body->is_object()) return std::nullopt;
    for (const char* key : {"message", "error"}) {
        auto it = body->find(key);
        if (it == body->end() || !it->is_string()) continue;
        if (auto s = humanSentence(it->get<std::string>())) return s;
    }
    return std::nullopt;
}

std::string statusText(int status, std::string_view fallback) {
    switch (status) {
        case 400:
        case 422: return "Some of that information isn't valid. Please check it and try again.";
        case 401: return "Your session has expired. Please sign in again.";
        case 403: return "You don't have access to this.";
        case 404: return "We couldn't find that. It may have been removed.";
        case 409: return "That conflicts with a recent change. Refresh and try again.";
        case 429: return "Too many attempts. Please wait a moment and try again.";
        default: break;
    }
    if (status >= 500) return "Something went wrong on our end. Please try again.";
    return std::string(fallback);
}

std::string messageForVexo(const HttpFailureView& failure, std::string_view fallback) {
    switch (failure.kind) {
        case HttpFailureKind::connectionTimeout:
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
        case HttpFailureKind::badCertificate:
        case HttpFailureKind::connectionError:
            return std::string(kConnectionText);
        case HttpFailureKind::cancel:
            return std::string(fallback);
        case HttpFailureKind::badResponse:
        case HttpFailureKind::unknown:
            break;
    }
    if (!failure.hasResponse) return std::string(kConnectionText);
    if (auto s = serverMessage(failure.body)) return *s;
    return statusText(failure.status, fallback);
}

bool isTimeout(const std::exception_ptr& error) {
    return platform::errorAs<platform::TimeoutError>(error) != nullptr;
}

}  // namespace

std::string userMessageFor(const std::exception_ptr& error, std::string_view fallback) {
    try {
        if (!error) return std::string(fallback);
        if (auto http = httpFailureOf(error)) return messageForVexo(*http, fallback);
        if (isTimeout(error)) return std::string(kConnectionText);
        if (isExpectedException(error)) {
            if (auto text = errorTextOf(error))
                if (auto s = humanSentence(*text)) return *s;
        }
    } catch (...) {
        platform::noteIgnoredFailure("user message", std::current_exception());
    }
    return std::string(fallback);
}

bool looksTechnical(std::string_view text) {
    static const Regex frameNumber(R"(#\d+\s)");
    static const Regex typeName(R"(^[A-Z]\w*(Exception|Error)\b)");
    static const Regex httpWords(R"(\bHTTP\b|\bstatus:|\b[45]\d\d\b)");
    try {
        std::string t = tb::trim(validUtf8(text));
        if (t.empty()) return true;
        std::string lower = lowerCase(t);
        for (const auto& m : markers())
            if (lower.find(m) != std::string::npos) return true;
        if (frameNumber.found(t) || typeName.found(t) || httpWords.found(t)) return true;
        return t.find('\n') != std::string::npos;
    } catch (...) {
        // Text that cannot be checked is not shown.
        return true;
    }
}

}  // namespace quorvane
