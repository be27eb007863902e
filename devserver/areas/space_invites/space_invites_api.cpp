#include "devserver/areas/space_invites/space_invites_api.h"

#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

SpaceInvitesApi::SpaceInvitesApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()), book_(context.store, context.clock, context.mailbox) {}

void SpaceInvitesApi::seed(const SeedOptions&) {
    const std::int64_t now = book_.now();
    constexpr std::int64_t day = 24 * 3600;
    constexpr std::int64_t life = InviteBook::kLifetimeSeconds;
    auto add = [this](const char* name, const std::string& space, const std::string& inviter,
                      std::optional<std::string> email, std::optional<std::string> role, std::string status,
                      std::int64_t sentAt, std::int64_t expiresAt, std::optional<std::string> note,
                      std::optional<std::string> phone, std::optional<std::string> firstName) {
        StoredInvite i;
        i.id = demoInviteId(name);
        i.contextType = "space";
        i.contextId = space;
        i.inviterId = seededMemberId(members_, inviter);
        i.email = std::move(email);
        i.roleOnAccept = std::move(role);
        i.status = std::move(status);
        i.sentAt = sentAt;
        i.expiresAt = expiresAt;
        i.inviterMessage = std::move(note);
        i.phone = std::move(phone);
        i.firstName = std::move(firstName);
        book_.store().invites.push_back(std::move(i));
    };
    // The demo member's hidden study club: one invitation of every kind.
    const std::string club = demoSpaceId("implant-study-club");
    add("implant-pending", club, "dana-reyes", "nora.patel@example.test", "member", "pending", now - 2 * day,
        now - 2 * day + life, "Join us for the March implant case review.", std::nullopt, "Nora");
    add("implant-expiring", club, "dana-reyes", "leo.grant@example.test", "admin", "pending", now - 13 * day - 6 * 3600,
        now + 18 * 3600, std::nullopt, std::nullopt, "Leo");
    add("implant-expired", club, "dana-reyes", "ruth.kim@example.test", "member", "expired", now - 20 * day,
        now - 6 * day, std::nullopt, std::nullopt, std::nullopt);
    add("implant-accepted", club, "dana-reyes", "omar.haddad@quorvane.test", "member", "accepted", now - 30 * day,
        now - 16 * day, std::nullopt, std::nullopt, std::nullopt);
    add("implant-cancelled", club, "dana-reyes", "old.address@example.test", std::nullopt, "cancelled", now - 40 * day,
        now - 26 * day, std::nullopt, std::nullopt, std::nullopt);
    add("implant-no-address", club, "dana-reyes", std::nullopt, std::nullopt, "pending", now - 3 * 3600,
        now - 3 * 3600 + life, std::nullopt, "+1 503 555 0142", "Ines");
    // Grace Liu's circle, which the demo member helps run: answered ones only.
    const std::string circle = demoSpaceId("restorative-circle");
    add("circle-accepted", circle, "grace-liu", "helen.brooks@quorvane.test", "member", "accepted", now - 50 * day,
        now - 36 * day, std::nullopt, std::nullopt, std::nullopt);
    add("circle-declined", circle, "grace-liu", "no.thanks@example.test", "member", "declined", now - 10 * day,
        now + 4 * day, std::nullopt, std::nullopt, std::nullopt);
    // Marcus Chen's forum, where the demo member is only a member.
    add("endo-pending", demoSpaceId("endo-forum"), "marcus-chen", "tariq.ahmed@example.test", "member", "pending",
        now - day, now - day + life, "Marcus's private note", std::nullopt, std::nullopt);
}

ApiReply SpaceInvitesApi::list(const ApiRequest& request) const {
    Json data = Json::array();
    for (const StoredInvite* i : book_.spaceList(request.param("id"))) data.push_back(book_.record(*i));
    return jsonReply(Json{{"data", std::move(data)}});
}

void SpaceInvitesApi::addRoutes(Router& router) {
    const Access spaceManager = Access::roleIn("space", "id", {"manager"}).orAdmin();
    router.add("GET", "/spaces/:id/invites", spaceManager, [this](ApiRequest& r) { return list(r); });
}

}  // namespace quorvane::devserver
