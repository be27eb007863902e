#include "app/utils/handle_validation.h"

#include <algorithm>
#include <array>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

// Sorted, for binary search.
constexpr std::array<std::string_view, 137> kReserved = {
    "about", "abuse", "account", "accounts", "activate", "admin", "administrator", "ai", "anonymous", "api", "app",
    "apply", "article", "articles", "assets", "auth", "banned", "billing", "blog", "c", "careers", "case", "cases",
    "cdn", "chat", "chats", "clinic", "clinics", "colleagues", "compliance", "contact", "create", "dashboard",
    "deleted", "demo", "dev", "developer", "discover", "docs", "doctor", "doctors", "download", "downloads", "email",
    "example", "explore", "faq", "feed", "files", "followers", "following", "guest", "help", "hipaa", "home",
    "images", "info", "invite", "invites", "jobs", "legal", "link", "links", "login", "logout", "mail", "marketing",
    "me", "media", "member", "members", "messages", "mod", "moderator", "new", "no_reply", "noreply",
    "notifications", "null", "oauth", "official", "onboard", "org", "organization", "organizations", "orgs", "owner",
    "password", "patient", "patients", "phi", "postmaster", "practice", "practices", "press", "pricing", "privacy",
    "profile", "profiles", "public", "quorvane", "register", "roadmap", "root", "sales", "school", "schools",
    "search", "security", "settings", "share", "shared", "short", "signin", "signup", "space", "spaces", "sso",
    "staff", "static", "status", "support", "system", "team", "terms", "test", "undefined", "user", "users",
    "verification", "verified", "verify", "veska", "waitlist", "webmaster", "www", "zenthoral",
};

static_assert(std::is_sorted(kReserved.begin(), kReserved.end()), "binary search needs the sorted list");

bool handleCharacters(std::string_view s) {
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return !s.empty();
}

std::string cleanName(const std::optional<std::string>& name) {
    const std::string lower = text::toLower(text::trim(name.value_or("")));
    std::string out;
    for (char c : lower)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') out += c;
    return out;
}

}  // namespace

std::string toString(HandleProblem p) {
    switch (p) {
        case HandleProblem::empty: return "HandleProblem.empty";
        case HandleProblem::tooShort: return "HandleProblem.tooShort";
        case HandleProblem::tooLong: return "HandleProblem.tooLong";
        case HandleProblem::illegalCharacter: return "HandleProblem.illegalCharacter";
        case HandleProblem::reserved: return "HandleProblem.reserved";
    }
    return "HandleProblem.unknown";
}

std::string HandleValidation::normalize(std::string_view t) {
    std::string s = text::toLower(text::trim(t));
    std::size_t at = 0;
    while (at < s.size() && s[at] == '@') ++at;
    return s.substr(at);
}

bool HandleValidation::isReserved(std::string_view h) {
    return std::binary_search(kReserved.begin(), kReserved.end(), h);
}

std::optional<HandleProblem> HandleValidation::validate(std::string_view t) {
    const std::string h = normalize(t);
    const std::size_t len = text::utf16Length(h);
    if (len == 0) return HandleProblem::empty;
    if (len < kMinLength) return HandleProblem::tooShort;
    if (len > kMaxLength) return HandleProblem::tooLong;
    if (!handleCharacters(h)) return HandleProblem::illegalCharacter;
    if (isReserved(h)) return HandleProblem::reserved;
    return std::nullopt;
}

bool HandleValidation::isValid(std::string_view t) { return !validate(t).has_value(); }

std::optional<std::string> HandleValidation::describe(std::optional<HandleProblem> p) {
    if (!p) return std::nullopt;
    switch (*p) {
        case HandleProblem::empty: return std::nullopt;
        case HandleProblem::tooShort: return std::string("Handles are at least 3 characters.");
        case HandleProblem::tooLong: return std::string("Handles are at most 30 characters.");
        case HandleProblem::illegalCharacter: return std::string("Use lowercase letters, numbers and underscores only.");
        case HandleProblem::reserved: return std::string("That handle is reserved.");
    }
    return std::nullopt;
}

std::optional<std::string> HandleValidation::suggestFrom(const std::optional<std::string>& firstName,
                                                         const std::optional<std::string>& lastName) {
    const std::string first = cleanName(firstName);
    const std::string last = cleanName(lastName);
    if (first.empty() && last.empty()) return std::nullopt;
    std::string handle = "dr" + first + last;
    if (handle.size() > kMaxLength) handle.resize(kMaxLength);
    if (!isValid(handle)) return std::nullopt;
    return handle;
}

}  // namespace quorvane
