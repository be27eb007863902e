#include "devserver/areas/social_sign_in/social_sign_in_api.h"

#include <cairo.h>

#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/drawn_png.h"

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

std::optional<std::string> SocialAccountStore::liveLink(const std::string& linkToken, std::int64_t now) const {
    auto it = links.find(sha256Hex(linkToken));
    if (it == links.end() || it->second.expiresAt <= now || !accounts.contains(it->second.accountKey))
        return std::nullopt;
    return it->second.accountKey;
}

namespace {

// A round of colour, the seeded account's picture.
std::string drawnPicture() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 256, 256);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.93, 0.95, 0.98);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.26, 0.52, 0.96);
    cairo_arc(cr, 128, 100, 52, 0, 6.2832);
    cairo_fill(cr);
    cairo_arc(cr, 128, 256, 100, 3.1416, 6.2832);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png = pngOfSurface(surface);
    cairo_surface_destroy(surface);
    return png;
}

ApiReply tokenAnswer(const IssuedTokens& tokens) {
    ApiReply reply = jsonReply({{"status", "signed_in"},
                                {"access_token", tokens.accessToken},
                                {"refresh_token", tokens.refreshToken},
                                {"token_type", "Bearer"},
                                {"expires_in", tokens.expiresIn}});
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

ApiReply turnedOff() { return errorReply(404, "not_found", "Sign in with Google and Apple is not available."); }
ApiReply notVerified() { return errorReply(401, "invalid_token", "That sign-in could not be verified."); }

}  // namespace

SocialSignInApi::SocialSignInApi(AreaContext& context)
    : store_(context.store.part<SocialAccountStore>()),
      members_(context.store.part<MemberStore>()),
      invites_(context.store.part<InviteStore>()),
      tokens_(context.tokens),
      clock_(context.clock) {
    store_.enabled.set(context.settings.value("social-sign-in") == "on");
}

std::vector<AreaSetting> SocialSignInApi::settings() {
    return {{"social-sign-in", "QUORVANE_DEVSERVER_SOCIAL_SIGN_IN", "off",
             "on|off  sign-in with the seeded Google and Apple accounts (default off)",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "off" ? "" : "social sign-in is on or off";
             }}};
}

void SocialSignInApi::seed(const SeedOptions&) {
    auto add = [&](const char* token, SocialAccount account) {
        if (!store_.accounts.contains(sha256Hex(token))) store_.accounts.set(sha256Hex(token), std::move(account));
    };
    // The address the seeded dentist's invitation went to.
    add(kSeededGoogleInviteeToken, {"google", "rosa.alvarez@example.test", false, true, ""});
    add(kSeededGoogleStudentToken, {"google", "jonah.lee@student.example.test", false, false, ""});
    add(kSeededGoogleOtherToken, {"google", "rosa.personal@example.test", false, false, ""});
    add(kSeededAppleRelayToken, {"apple", "x7k2mq@privaterelay.appleid.test", true, false, ""});
    add(kSeededGoogleMemberToken, {"google", "dana.reyes@example.test", false, true,
                                   demoMemberId(std::string(kDemoMemberName))});
}

void SocialSignInApi::addRoutes(Router& router) {
    router.add("POST", "/sso/public/auth/social", Access::open(), [this](ApiRequest& r) { return exchange(r); });
    router.addReading("POST", "/sso/public/auth/social/picture", Access::open(),
                      [this](ApiRequest& r) { return picture(r); });
}

ApiReply SocialSignInApi::signedIn(const std::string& memberId) {
    if (!members_.contains(memberId)) return notVerified();
    return tokenAnswer(tokens_.signIn(memberId, "desktop"));
}

std::optional<std::string> SocialSignInApi::pendingInviteFor(const std::string& email) const {
    const std::string key = MemberStore::emailKey(email);
    const std::int64_t now = clock_();
    for (std::size_t i = 0; i < invites_.invites.size(); ++i) {
        const StoredInvite& invite = invites_.invites[i];
        if (invite.status != "pending" || !invite.email || MemberStore::emailKey(*invite.email) != key) continue;
        if (invite.expiresAt && *invite.expiresAt <= now) continue;
        return invite.id;
    }
    return std::nullopt;
}

ApiReply SocialSignInApi::exchange(const ApiRequest& request) {
    if (!store_.enabled.get()) return turnedOff();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto linkToken = fields.text("link_token", FieldKind::id);
    auto provider = fields.text("provider", FieldKind::id, 20);
    auto idToken = fields.text("id_token", 4096);
    fields.text("nonce", 512);
    if (!fields.ok()) return fields.refusal();
    const std::int64_t now = clock_();

    if (linkToken) {
        auto key = store_.liveLink(*linkToken, now);
        if (!key) return errorReply(401, "invalid_grant", "That sign-in has expired.");
        const SocialAccount& account = store_.accounts.at(*key);
        if (account.memberId.empty()) return errorReply(401, "invalid_grant", "No account was made with that sign-in.");
        store_.links.erase(sha256Hex(*linkToken));
        return signedIn(account.memberId);
    }
    if (!provider || !idToken) return invalidRequest("provider and id_token are required.");
    if (*provider != "google" && *provider != "apple") return invalidField("provider", "\"provider\" is google or apple.");
    auto found = store_.accounts.find(sha256Hex(*idToken));
    if (found == store_.accounts.end() || found->second.provider != *provider) return notVerified();
    const SocialAccount& account = found->second;
    if (!account.memberId.empty()) return signedIn(account.memberId);

    const std::string link = randomToken(32);
    store_.links.set(sha256Hex(link), {found->first, now + kSocialLinkLifetimeSeconds});
    auto pending = pendingInviteFor(account.email);
    ApiReply reply = jsonReply(Json{{"status", "no_account"},
                                    {"link_token", link},
                                    {"provider", account.provider},
                                    {"is_private_relay", account.privateRelay},
                                    {"pending_invite_id", pending ? Json(*pending) : Json(nullptr)},
                                    {"email", account.email}});
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

ApiReply SocialSignInApi::picture(const ApiRequest& request) const {
    if (!store_.enabled.get()) return turnedOff();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string linkToken = fields.requiredText("link_token", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    auto key = store_.liveLink(linkToken, clock_());
    if (!key) return errorReply(401, "invalid_grant", "That sign-in has expired.");
    if (!store_.accounts.at(*key).hasPicture) return errorReply(404, "no_picture", "That account has no picture.");
    ApiReply reply;
    reply.body = drawnPicture();
    reply.headers.push_back({"Content-Type", "image/png"});
    reply.headers.push_back({"Cache-Control", "no-store"});
    return reply;
}

}  // namespace quorvane::devserver
