#include "devserver/areas/space_invites/space_invites_api.h"

#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/access.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

Json optionalText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

bool resolved(const StoredInvite& invite) {
    return invite.status == "accepted" || invite.status == "declined" || invite.status == "cancelled";
}

}  // namespace

std::string demoInviteId(std::string_view name) { return demoId("invite", name); }

SpaceInvitesApi::SpaceInvitesApi(AreaContext& context)
    : invites_(context.store.part<SpaceInviteStore>()),
      spaces_(context.store.part<SpaceStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

void SpaceInvitesApi::seed(const SeedOptions&) {
    const std::int64_t now = clock_();
    constexpr std::int64_t day = 24 * 3600;
    auto add = [this](StoredInvite invite) { invites_.invites.push_back(std::move(invite)); };
    // The demo member's hidden study club: one invitation of every kind.
    const std::string club = demoSpaceId("implant-study-club");
    add({demoInviteId("implant-pending"), club, "nora.patel@example.test", "member", "pending", now - 2 * day,
         now - 2 * day + kLifetimeSeconds, "Join us for the March implant case review.", std::nullopt, "Nora"});
    add({demoInviteId("implant-expiring"), club, "leo.grant@example.test", "admin", "pending", now - 13 * day - 6 * 3600,
         now + 18 * 3600, std::nullopt, std::nullopt, "Leo"});
    add({demoInviteId("implant-expired"), club, "ruth.kim@example.test", "member", "expired", now - 20 * day,
         now - 6 * day, std::nullopt, std::nullopt, std::nullopt});
    add({demoInviteId("implant-accepted"), club, "omar.haddad@quorvane.test", "member", "accepted", now - 30 * day,
         now - 16 * day, std::nullopt, std::nullopt, std::nullopt});
    add({demoInviteId("implant-cancelled"), club, "old.address@example.test", std::nullopt, "cancelled",
         now - 40 * day, now - 26 * day, std::nullopt, std::nullopt, std::nullopt});
    add({demoInviteId("implant-no-address"), club, std::nullopt, std::nullopt, "pending", now - 3 * 3600,
         now - 3 * 3600 + kLifetimeSeconds, std::nullopt, "+1 503 555 0142", "Ines"});
    // Grace Liu's circle, which the demo member helps run: answered ones only.
    const std::string circle = demoSpaceId("restorative-circle");
    add({demoInviteId("circle-accepted"), circle, "helen.brooks@quorvane.test", "member", "accepted", now - 50 * day,
         now - 36 * day, std::nullopt, std::nullopt, std::nullopt});
    add({demoInviteId("circle-declined"), circle, "no.thanks@example.test", "member", "declined", now - 10 * day,
         now + 4 * day, std::nullopt, std::nullopt, std::nullopt});
    // Marcus Chen's forum, where the demo member is only a member.
    add({demoInviteId("endo-pending"), demoSpaceId("endo-forum"), "tariq.ahmed@example.test", "member", "pending",
         now - day, now - day + kLifetimeSeconds, "Marcus's private note", std::nullopt, std::nullopt});
}

void SpaceInvitesApi::addRoleResolvers(AccessGate& gate) {
    gate.addRoleResolver("invite", [this](std::string_view id, std::string_view memberId)
                                       -> std::optional<std::vector<std::string>> {
        auto place = placeOf(std::string(id));
        if (!place) return std::nullopt;
        const StoredSpace* space = spaces_.find(invites_.invites[*place].spaceId);
        std::vector<std::string> roles;
        if (space != nullptr && spaces_.isManager(*space, std::string(memberId))) roles.emplace_back("manager");
        return roles;
    });
}

std::optional<std::size_t> SpaceInvitesApi::placeOf(const std::string& id) const {
    for (std::size_t i = 0; i < invites_.invites.size(); ++i)
        if (invites_.invites[i].id == id) return i;
    return std::nullopt;
}

Json SpaceInvitesApi::recordOf(const StoredInvite& i) const {
    const std::int64_t now = clock_();
    const bool expired = !resolved(i) && (i.status == "expired" || (i.expiresAt && *i.expiresAt <= now));
    const bool soon = !resolved(i) && !expired && i.expiresAt && *i.expiresAt - now <= kSoonSeconds;
    Json metadata = Json::object();
    if (i.phone) metadata["phone"] = *i.phone;
    if (i.firstName) metadata["firstName"] = *i.firstName;
    return Json{{"id", i.id},
                {"context_type", "space"},
                {"context_id", i.spaceId},
                {"email", optionalText(i.email)},
                {"role_on_accept", optionalText(i.roleOnAccept)},
                {"status", i.status},
                {"accepted", i.status == "accepted"},
                {"metadata", std::move(metadata)},
                {"sent_at", i.sentAt ? Json(utcTimestamp(*i.sentAt)) : Json(nullptr)},
                {"expires_at", i.expiresAt ? Json(utcTimestamp(*i.expiresAt)) : Json(nullptr)},
                {"inviter_message", optionalText(i.inviterMessage)},
                {"expiringSoon", soon},
                {"isExpired", expired}};
}

ApiReply SpaceInvitesApi::list(const ApiRequest& request) const {
    const std::string spaceId = request.param("id");
    Json data = Json::array();
    for (const StoredInvite& i : invites_.invites)
        if (i.spaceId == spaceId) data.push_back(recordOf(i));
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply SpaceInvitesApi::cancel(const ApiRequest& request) {
    auto place = placeOf(request.param("id"));
    if (!place) return notFound();
    StoredInvite& invite = invites_.invites.edit(*place);
    if (resolved(invite)) return errorReply(409, "already_resolved", "This invite was already answered or cancelled.");
    invite.status = "cancelled";
    return jsonReply(Json::object());
}

ApiReply SpaceInvitesApi::resend(const ApiRequest& request) {
    auto place = placeOf(request.param("id"));
    if (!place) return notFound();
    StoredInvite& invite = invites_.invites.edit(*place);
    if (resolved(invite)) return errorReply(409, "already_resolved", "This invite was already answered or cancelled.");
    const std::int64_t now = clock_();
    invite.status = "pending";
    invite.sentAt = now;
    invite.expiresAt = now + kLifetimeSeconds;
    // Renewed either way; without an address there is nobody to mail.
    return jsonReply(Json{{"emailSent", invite.email.has_value()}});
}

void SpaceInvitesApi::addRoutes(Router& router) {
    const Access spaceManager = Access::roleIn("space", "id", {"manager"}).orAdmin();
    const Access inviteManager = Access::roleIn("invite", "id", {"manager"}).orAdmin();
    router.add("GET", "/spaces/:id/invites", spaceManager, [this](ApiRequest& r) { return list(r); });
    router.add("DELETE", "/invites/:id", inviteManager, [this](ApiRequest& r) { return cancel(r); });
    router.add("POST", "/invites/:id/resend", inviteManager, [this](ApiRequest& r) { return resend(r); });
}

}  // namespace quorvane::devserver
