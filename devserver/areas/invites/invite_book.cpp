#include "devserver/areas/invites/invite_book.h"

#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

#include <algorithm>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

Json inviteText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json inviteTime(const std::optional<std::int64_t>& v) { return v ? Json(utcTimestamp(*v)) : Json(nullptr); }

// The last four digits, the rest starred.
std::optional<std::string> maskedPhone(const std::optional<std::string>& phone) {
    if (!phone) return std::nullopt;
    std::string digits;
    for (char c : *phone)
        if (c >= '0' && c <= '9') digits.push_back(c);
    if (digits.size() < 4) return std::nullopt;
    return "***-***-" + digits.substr(digits.size() - 4);
}

std::vector<const StoredInvite*> newestFirst(std::vector<const StoredInvite*> list) {
    std::stable_sort(list.begin(), list.end(), [](const StoredInvite* a, const StoredInvite* b) {
        return a->sentAt.value_or(0) > b->sentAt.value_or(0);
    });
    return list;
}

}  // namespace

std::string demoInviteId(std::string_view name) { return demoId("invite", name); }

bool inviteTextMayNamePatient(const std::string& text) {
    return platform::asciiLower(text).find("patient") != std::string::npos;
}

InviteBook::InviteBook(Store& store, Clock clock, Mailbox mailbox)
    : invites_(store.part<InviteStore>()),
      members_(store.part<MemberStore>()),
      spaces_(store.part<SpaceStore>()),
      organizations_(store.part<OrganizationStore>()),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      mailbox_(mailbox ? std::move(mailbox) : invites_.mailbox) {}

bool InviteBook::spaceExists(const std::string& spaceId) const { return spaces_.find(spaceId) != nullptr; }
bool InviteBook::isAdmin(const std::string& memberId) const { return members_.isAdmin(memberId); }

bool InviteBook::resolved(const StoredInvite& invite) {
    return invite.status == "accepted" || invite.status == "declined" || invite.status == "cancelled";
}

bool InviteBook::expired(const StoredInvite& invite) const {
    if (resolved(invite)) return false;
    return invite.status == "expired" || (invite.expiresAt && *invite.expiresAt <= now());
}

std::optional<std::string> InviteBook::memberName(const std::string& memberId) const {
    auto record = members_.record(memberId);
    if (!record) return std::nullopt;
    std::string name = record->value("firstName", "");
    const std::string last = record->value("lastName", "");
    if (!last.empty()) name += (name.empty() ? "" : " ") + last;
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> InviteBook::memberEmail(const std::string& memberId) const {
    auto record = members_.record(memberId);
    if (!record) return std::nullopt;
    auto it = record->find("email");
    if (it == record->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::string> InviteBook::contextName(const StoredInvite& invite) const {
    if (invite.contextType == "space") {
        if (const StoredSpace* s = spaces_.find(invite.contextId)) return s->name;
    } else if (invite.contextType == "organization" || invite.contextType == "practice") {
        if (const StoredOrganization* o = spaces_.organization(invite.contextId)) return o->name;
        for (const auto& o : organizations_.organizations)
            if (o.id == invite.contextId) return o.name;
    }
    return std::nullopt;
}

Json InviteBook::record(const StoredInvite& i) const {
    const bool isExpired = expired(i);
    const bool soon = !resolved(i) && !isExpired && i.expiresAt && *i.expiresAt - now() <= kSoonSeconds;
    Json metadata = Json::object();
    if (i.phone) metadata["phone"] = *i.phone;
    if (i.firstName) metadata["firstName"] = *i.firstName;
    if (i.memberType) metadata["memberType"] = *i.memberType;
    auto inviter = i.inviterId.empty() ? std::nullopt : memberName(i.inviterId);
    return Json{{"id", i.id},
                {"email", inviteText(i.email)},
                {"inviting_user_id", i.inviterId.empty() ? Json(nullptr) : Json(i.inviterId)},
                {"inviting_user", inviteText(inviter)},
                {"invite_type", i.contextType.empty() ? "platform" : i.contextType},
                {"context_type", i.contextType.empty() ? Json(nullptr) : Json(i.contextType)},
                {"context_id", i.contextId.empty() ? Json(nullptr) : Json(i.contextId)},
                {"role_on_accept", inviteText(i.roleOnAccept)},
                {"status", i.status},
                {"accepted", i.status == "accepted"},
                {"message", inviteText(i.message)},
                {"metadata", std::move(metadata)},
                {"sent_at", inviteTime(i.sentAt)},
                {"expires_at", inviteTime(i.expiresAt)},
                {"accepted_at", inviteTime(i.acceptedAt)},
                {"declined_at", inviteTime(i.declinedAt)},
                {"inviter_message", inviteText(i.inviterMessage)},
                {"npi_prefill", inviteText(i.npiPrefill)},
                {"expiringSoon", soon},
                {"isExpired", isExpired},
                {"contextName", inviteText(contextName(i))},
                {"inviterName", inviteText(inviter)}};
}

Json InviteBook::publicView(const StoredInvite& i) const {
    Json view = record(i);
    // The newcomer has no business with the sender's id or the raw number.
    view.erase("inviting_user_id");
    view["metadata"].erase("phone");
    view["invite_status"] = i.status;
    view["existingUser"] = i.email && members_.findByEmail(MemberStore::emailKey(*i.email)).has_value();
    view["phoneMasked"] = inviteText(maskedPhone(i.phone));
    return view;
}

bool InviteBook::addressedTo(const StoredInvite& invite, const std::string& memberId) const {
    if (!invite.email) return false;
    auto email = memberEmail(memberId);
    const std::string key = MemberStore::emailKey(*invite.email);
    return email && !key.empty() && MemberStore::emailKey(*email) == key;
}

bool InviteBook::managesContext(const std::string& contextType, const std::string& contextId,
                                const std::string& memberId) const {
    if (contextType == "space") {
        const StoredSpace* s = spaces_.find(contextId);
        return s != nullptr && spaces_.isManager(*s, memberId);
    }
    if (contextType == "organization" || contextType == "practice") {
        for (const auto& m : organizations_.memberships) {
            if (m.memberId != memberId || m.organizationId != contextId || m.status != "active" || !m.isCurrent)
                continue;
            if (m.roleType == "owner" || m.roleType == "admin" || m.roleType == "partner") return true;
        }
    }
    return false;
}

bool InviteBook::mayManage(const StoredInvite& invite, const std::string& memberId) const {
    if (!invite.inviterId.empty() && invite.inviterId == memberId) return true;
    if (members_.isAdmin(memberId)) return true;
    return !invite.contextType.empty() && managesContext(invite.contextType, invite.contextId, memberId);
}

std::vector<const StoredInvite*> InviteBook::memberList(const std::string& memberId) const {
    std::vector<const StoredInvite*> out;
    for (const StoredInvite& i : invites_.invites)
        if (i.inviterId == memberId || addressedTo(i, memberId)) out.push_back(&i);
    return newestFirst(std::move(out));
}

std::vector<const StoredInvite*> InviteBook::pendingFor(const std::string& memberId) const {
    std::vector<const StoredInvite*> out;
    for (const StoredInvite& i : invites_.invites)
        if (i.status == "pending" && actionable(i) && addressedTo(i, memberId)) out.push_back(&i);
    return newestFirst(std::move(out));
}

std::vector<const StoredInvite*> InviteBook::spaceList(const std::string& spaceId) const {
    std::vector<const StoredInvite*> out;
    for (const StoredInvite& i : invites_.invites)
        if (i.inSpace(spaceId)) out.push_back(&i);
    return out;
}

const StoredInvite* InviteBook::openInSpace(const std::string& spaceId, const std::string& emailKey) const {
    for (const StoredInvite& i : invites_.invites)
        if (i.inSpace(spaceId) && actionable(i) && i.email && MemberStore::emailKey(*i.email) == emailKey) return &i;
    return nullptr;
}

bool InviteBook::join(const StoredInvite& invite, const std::string& memberId) {
    if (invite.contextType == "space") {
        auto place = spaces_.placeOf(invite.contextId);
        if (!place) return false;
        if (spaces_.spaces[*place].hasMember(memberId)) return true;
        StoredSpace& space = spaces_.spaces.edit(*place);
        const std::string role = invite.roleOnAccept == "admin" ? "admin" : "member";
        std::optional<std::string> by;
        if (!invite.inviterId.empty()) by = invite.inviterId;
        auto existing = std::find_if(space.members.begin(), space.members.end(),
                                     [&](const StoredSpaceMember& m) { return m.userId == memberId; });
        if (existing != space.members.end()) {
            existing->isActive = true;
            existing->role = role;
        } else {
            space.members.push_back(StoredSpaceMember{memberId, role, utcTimestamp(now()), by, true, {}});
        }
        return true;
    }
    if (invite.contextType == "organization" || invite.contextType == "practice") {
        StoredOrganizationMembership m;
        m.id = demoId("organization-membership", memberId + "/" + invite.id);
        m.memberId = memberId;
        m.organizationId = invite.contextId;
        const std::string role = invite.roleOnAccept.value_or("member");
        m.roleType = isOrganizationRoleText(role) && role != "owner" ? role : "member";
        organizations_.memberships.push_back(std::move(m));
        return true;
    }
    return false;
}

InviteOutcome InviteBook::answer(const std::string& memberId, const std::string& inviteId, bool accept) {
    auto place = invites_.placeOf(inviteId);
    if (!place) return InviteOutcome::refused(404, "not_found", "No such invitation.");
    if (!addressedTo(invites_.invites[*place], memberId))
        return InviteOutcome::refused(403, "forbidden", "This invitation is addressed to someone else.");
    if (resolved(invites_.invites[*place]))
        return InviteOutcome::refused(409, "already_resolved", "This invite was already answered or cancelled.");
    if (expired(invites_.invites[*place])) return InviteOutcome::refused(410, "invite_expired", "This invite has expired.");
    StoredInvite& invite = invites_.invites.edit(*place);
    bool membership = false;
    if (accept) {
        invite.status = "accepted";
        invite.acceptedAt = now();
        membership = join(invite, memberId);
    } else {
        invite.status = "declined";
        invite.declinedAt = now();
    }
    InviteOutcome out;
    out.body = Json{{"id", invite.id},
                    {"accepted", accept},
                    {"declined", !accept},
                    {"membershipCreated", membership},
                    {"data", record(invite)}};
    return out;
}

InviteOutcome InviteBook::resend(const std::string& memberId, const std::string& inviteId) {
    auto place = invites_.placeOf(inviteId);
    if (!place) return InviteOutcome::refused(404, "not_found", "No such invitation.");
    if (!mayManage(invites_.invites[*place], memberId)) return InviteOutcome::refused(403, "forbidden", "You may not do that.");
    if (resolved(invites_.invites[*place]))
        return InviteOutcome::refused(409, "already_resolved", "This invite was already answered or cancelled.");
    StoredInvite& invite = invites_.invites.edit(*place);
    invite.status = "pending";
    invite.sentAt = now();
    invite.expiresAt = now() + kLifetimeSeconds;
    mail(invite);
    InviteOutcome out;
    // Renewed either way; without an address there is nobody to mail.
    out.body = Json{{"emailSent", invite.email.has_value()}};
    return out;
}

InviteOutcome InviteBook::cancel(const std::string& memberId, const std::string& inviteId) {
    auto place = invites_.placeOf(inviteId);
    if (!place) return InviteOutcome::refused(404, "not_found", "No such invitation.");
    if (!mayManage(invites_.invites[*place], memberId)) return InviteOutcome::refused(403, "forbidden", "You may not do that.");
    if (resolved(invites_.invites[*place]))
        return InviteOutcome::refused(409, "already_resolved", "This invite was already answered or cancelled.");
    invites_.invites.edit(*place).status = "cancelled";
    return InviteOutcome{};
}

std::string InviteBook::newInviteId() {
    std::string bytes = randomBytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);  // version 4: random
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = toHex(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

const StoredInvite& InviteBook::add(StoredInvite invite) {
    invite.sentAt = now();
    invite.expiresAt = now() + kLifetimeSeconds;
    invites_.invites.push_back(std::move(invite));
    mail(invites_.invites.back());
    return invites_.invites.back();
}

std::optional<std::int64_t> InviteBook::throttled(const std::string& key, int limit) {
    const std::int64_t minute = now() / 60;
    auto it = invites_.publicHits.find(key);
    InvitePublicHits hits = it == invites_.publicHits.end() ? InvitePublicHits{} : it->second;
    if (hits.minute != minute) hits = {minute, 0};
    if (hits.count >= limit) return (minute + 1) * 60 - now();
    ++hits.count;
    invites_.publicHits.set(key, hits);
    return std::nullopt;
}

void InviteBook::mail(const StoredInvite& invite) const {
    const Mailbox& mailbox = mailbox_ ? mailbox_ : invites_.mailbox;
    if (!mailbox || !invite.email) return;
    mailbox("invitation for " + MemberStore::emailKey(*invite.email) + ": http://127.0.0.1/invite/" + invite.id);
}

}  // namespace quorvane::devserver
