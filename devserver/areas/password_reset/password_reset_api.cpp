#include "devserver/areas/password_reset/password_reset_api.h"

#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

#include <algorithm>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMinPasswordLength = 8;

constexpr const char* kDefaultLinkOrigins = "http://127.0.0.1,http://localhost";

using LinkOrigin = PasswordResetApi::LinkOrigin;

// The scheme, host and port of an http(s) address, in lower case; nullopt
// for anything else (another scheme, credentials in it, control characters).
std::optional<LinkOrigin> linkOriginOf(std::string_view url, bool withDefaultPort) {
    LinkOrigin o;
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    o.scheme = platform::asciiLower(url.substr(0, colon));
    if (o.scheme != "http" && o.scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\') return std::nullopt;
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    const auto portAt = authority.rfind(':');
    const bool bracketed = authority.front() == '[';
    if (portAt != std::string_view::npos && (!bracketed || authority[portAt - 1] == ']')) {
        o.host = platform::asciiLower(authority.substr(0, portAt));
        o.port = std::string(authority.substr(portAt + 1));
        if (o.port.empty() || o.port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    } else {
        o.host = platform::asciiLower(authority);
        if (withDefaultPort) o.port = o.scheme == "https" ? "443" : "80";
    }
    if (o.host.empty()) return std::nullopt;
    return o;
}

std::vector<LinkOrigin> linkOriginsOf(const std::string& list) {
    std::vector<LinkOrigin> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (auto origin = linkOriginOf(item, false)) out.push_back(*origin);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

std::vector<AreaSetting> PasswordResetApi::settings() {
    return {{"reset-link-origins", "QUORVANE_DEVSERVER_RESET_LINK_ORIGINS", kDefaultLinkOrigins,
             "LIST  the app's own origins, comma-separated, a reset link's redirect_url may name (no port: any port)",
             [](const std::string& value) -> std::string {
                 const std::size_t items = static_cast<std::size_t>(std::count(value.begin(), value.end(), ',')) + 1;
                 return linkOriginsOf(value).size() == items ? "" : "the reset link origins are http(s) origins, comma-separated";
             }}};
}

bool PasswordResetApi::allowedRedirect(const std::string& url) const {
    const auto origin = linkOriginOf(url, true);
    if (!origin) return false;
    return std::any_of(linkOrigins_.begin(), linkOrigins_.end(), [&](const LinkOrigin& allowed) {
        return allowed.scheme == origin->scheme && allowed.host == origin->host &&
               (allowed.port.empty() || allowed.port == origin->port);
    });
}

namespace {

// The page the link opens: under the app's address the client named, else
// under this server's own.
std::string linkBase(const std::optional<std::string>& redirect) {
    if (!redirect) return "http://127.0.0.1";
    std::string base = *redirect;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

PasswordResetApi::PasswordResetApi(AreaContext& context)
    : linkOrigins_(linkOriginsOf(context.settings.value("reset-link-origins", kDefaultLinkOrigins))),
      members_(context.store.part<MemberStore>()),
      resets_(context.store.part<PasswordResetStore>()),
      clock_(context.clock),
      passwordHashIterations_(context.passwordHashIterations),
      mailbox_(context.mailbox) {}

void PasswordResetApi::seed(const SeedOptions&) {
    // A link that ran out long ago, for the expired-link page.
    resets_.resets.set(kExpiredSeedId, {seededMemberId(members_, kDemoMemberName), 0, false, 0});
}

void PasswordResetApi::addRoutes(Router& router) {
    router.add("POST", "/sso/client/public/auth/reset", Access::open(),
               [this](ApiRequest& r) { return requestReset(r); });
    router.add("PATCH", "/sso/client/public/auth/reset/:correspondenceId", Access::open(),
               [this](ApiRequest& r) { return setPassword(r); });
}

ApiReply PasswordResetApi::requestReset(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto email = fields.text("email", FieldKind::id);
    auto redirect = fields.text("redirect_url", FieldKind::title);
    if (!fields.ok()) return fields.refusal();
    if (!email || MemberStore::emailKey(*email).empty()) return invalidRequest("An email address is required.");
    if (!redirect) redirect = request.queryValue("redirect_url");
    // Links go to the app alone: anywhere else, a member's click would hand
    // the link to another site.
    if (redirect && !allowedRedirect(*redirect)) return invalidField("redirect_url", "\"redirect_url\" is not this app's address.");
    // The same answer whether or not the address is a member's.
    if (auto member = members_.findByEmail(MemberStore::emailKey(*email))) {
        std::string id = randomToken(18);
        resets_.resets.set(id, {member->id, clock_() + kLifetimeSeconds, false, 0});
        if (mailbox_)
            mailbox_("password reset for " + MemberStore::emailKey(*email) + ": " + linkBase(redirect) +
                     "/reset-password/" + id);
    }
    return jsonReply({{"success", true}, {"message", "If that address has an account, a reset link is on its way."}});
}

ApiReply PasswordResetApi::setPassword(const ApiRequest& request) {
    auto it = resets_.resets.find(request.param("correspondenceId"));
    if (it == resets_.resets.end() || it->second.used)
        return notFound("This reset link was not found or has been used.");
    const std::string correspondenceId = it->first;
    PasswordReset& reset = resets_.resets.edit(correspondenceId);
    if (++reset.attempts > kMaxAttempts)
        return errorReply(429, "too_many_attempts", "Too many attempts. Wait and try again.");
    if (clock_() >= reset.expiresAt)
        return errorReply(403, "expired_link", "This password reset link has expired. Please request a new one.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto password = bodyText(*body, "password");
    if (!password) return invalidRequest("password is required.");
    if (password->size() < kMinPasswordLength)
        return errorReply(400, "weak_password", "Your new password must be at least 8 characters long.");
    if (!members_.setPasswordHash(reset.memberId, hashPassword(*password, passwordHashIterations_)))
        return notFound("This reset link was not found or has been used.");
    reset.used = true;
    return jsonReply(Json::object());
}

}  // namespace quorvane::devserver
