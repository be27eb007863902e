#include "devserver/areas/invites/invites_api.h"

#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/access.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "platform/base/ascii.h"

#include <algorithm>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kInviteContextTypes[] = {"organization", "space", "practice", "waitlist", "event", "application"};
constexpr std::size_t kMaxBatchRows = 50;
constexpr std::size_t kMinPasswordLength = 8;

bool invitesKnownContext(const std::string& type) {
    return std::any_of(std::begin(kInviteContextTypes), std::end(kInviteContextTypes),
                       [&](const char* t) { return type == t; });
}

// local@domain.tld, no blanks.
bool invitesPlausibleEmail(const std::string& email) {
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == domain.size()) return false;
    return std::none_of(email.begin(), email.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool invitesTenDigits(const std::string& text) {
    return text.size() == 10 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The metadata an invitation keeps: the newcomer's phone, first name and member type.
void invitesTakeMetadata(const Json& metadata, StoredInvite& invite) {
    if (auto phone = bodyText(metadata, "phone")) invite.phone = *phone;
    if (auto first = bodyText(metadata, "firstName")) invite.firstName = *first;
    if (auto type = bodyText(metadata, "memberType")) invite.memberType = *type;
}

// An address on one of the domains; with none, any address.
bool invitesOnDomains(const std::string& emailKey, const std::vector<std::string>& domains) {
    if (domains.empty()) return true;
    const std::string domain = emailKey.substr(emailKey.find('@') + 1);
    return std::find(domains.begin(), domains.end(), domain) != domains.end();
}

std::string invitesDomainList(const std::vector<std::string>& domains) {
    std::string out;
    for (std::size_t i = 0; i < domains.size(); ++i) {
        if (i > 0) out += i + 1 == domains.size() ? " or " : ", ";
        out += domains[i];
    }
    return out;
}

// A refusal whose "error" is the sentence itself, the one an inviter reads.
ApiReply invitesSentenceRefusal(int status, const std::string& sentence) {
    return jsonReply(Json{{"error", sentence}, {"message", sentence}}, status);
}

ApiReply invitesRefusal(const InviteOutcome& outcome) {
    return errorReply(outcome.status, outcome.error, outcome.message);
}

Json invitesRecords(const InviteBook& book, const std::vector<const StoredInvite*>& list) {
    Json out = Json::array();
    for (const StoredInvite* i : list) out.push_back(book.record(*i));
    return out;
}

std::string invitesSixDigits() {
    const std::string bytes = randomBytes(4);
    std::uint32_t n = 0;
    for (unsigned char b : bytes) n = (n << 8) | b;
    std::string code = std::to_string(n % 1000000);
    return std::string(6 - code.size(), '0') + code;
}

ApiReply invitesTooMany(std::string error, std::string message, std::optional<std::int64_t> retryAfter,
                        std::optional<std::string> limit = std::nullopt) {
    ApiReply reply = errorReply(429, std::move(error), std::move(message));
    reply.body["retryAfterSeconds"] = retryAfter ? Json(*retryAfter) : Json(nullptr);
    if (limit) reply.body["limit"] = *limit;
    if (retryAfter) reply.headers.emplace_back("Retry-After", std::to_string(*retryAfter));
    return reply;
}

}  // namespace

std::vector<AreaSetting> InvitesApi::settings() {
    return {
        {"invite-email", "QUORVANE_DEVSERVER_INVITE_EMAIL", "sent",
         "sent|unsent  unsent: space invitations are made but their e-mails are not delivered",
         [](const std::string& v) {
             return v == "sent" || v == "unsent" ? std::string() : std::string("invite e-mails are sent or unsent");
         }},
        {"invite-batch-drop", "QUORVANE_DEVSERVER_INVITE_BATCH_DROP", "0",
         "N  the Nth batch invitation request is closed unanswered and makes nothing (0: none)",
         [](const std::string& v) {
             const bool digits = !v.empty() && v.size() <= 6 &&
                                 v.find_first_not_of("0123456789") == std::string::npos;
             return digits ? std::string() : std::string("the dropped batch is a count from 1, or 0 for none");
         }},
    };
}

InvitesApi::InvitesApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      socialAccounts_(context.store.part<SocialAccountStore>()),
      spaces_(context.store.part<SpaceStore>()),
      book_(context.store, context.clock, context.mailbox),
      passwordHashIterations_(context.passwordHashIterations),
      emailsUnsent_(context.settings.value("invite-email", "sent") == "unsent"),
      dropBatch_(std::stoi(context.settings.value("invite-batch-drop", "0"))) {
    context.store.part<InviteStore>().mailbox = context.mailbox;
}

void InvitesApi::seed(const SeedOptions&) {
    const std::int64_t now = book_.now();
    constexpr std::int64_t day = 24 * 3600;
    constexpr std::int64_t life = InviteBook::kLifetimeSeconds;
    const std::string demo = seededMemberId(members_, kDemoMemberName);
    const std::string demoEmail = book_.memberEmail(demo).value_or("");
    auto add = [this](StoredInvite invite) { book_.store().invites.push_back(std::move(invite)); };
    auto invite = [](const char* name, std::string type, std::string context, std::optional<std::string> email,
                     std::string inviter, std::string status, std::int64_t sentAt, std::int64_t expiresAt) {
        StoredInvite i;
        i.id = demoInviteId(name);
        i.contextType = std::move(type);
        i.contextId = std::move(context);
        i.email = std::move(email);
        i.inviterId = std::move(inviter);
        i.status = std::move(status);
        i.sentAt = sentAt;
        i.expiresAt = expiresAt;
        return i;
    };
    // Two waiting for the demo member: a study club and a practice.
    {
        StoredInvite i = invite("to-demo-perio", "space", demoSpaceId("perio-study-club"), demoEmail,
                                seededMemberId(members_, "priya-natarajan"), "pending", now - day, now - day + life);
        i.roleOnAccept = "member";
        i.inviterMessage = "Come to our monthly case reviews.";
        add(std::move(i));
    }
    {
        StoredInvite i = invite("to-demo-harbor", "organization", demoId("organization", "harbor-family-dental"),
                                demoEmail, seededMemberId(members_, "grace-liu"), "pending", now - 3 * day,
                                now - 3 * day + life);
        i.roleOnAccept = "associate";
        add(std::move(i));
    }
    // Sent by the demo member to colleagues: one of each outcome.
    {
        StoredInvite i = invite("demo-sent-pending", "", "", std::string("lena.ortiz@example.test"), demo, "pending",
                                now - 2 * day, now - 2 * day + life);
        i.message = "You'd like the case discussions here.";
        add(std::move(i));
    }
    add(invite("demo-sent-accepted", "", "", std::string("helen.brooks@quorvane.test"), demo, "accepted",
               now - 40 * day, now - 26 * day));
    add(invite("demo-sent-expired", "", "", std::string("old.colleague@example.test"), demo, "pending",
               now - 20 * day, now - 6 * day));
    add(invite("demo-sent-cancelled", "", "", std::string("wrong.address@example.test"), demo, "cancelled",
               now - 9 * day, now + 5 * day));
    // Newcomers who open their link signed out.
    // Into the study club Grace Liu helps run (her invitations there).
    const std::string club = demoSpaceId("perio-study-club");
    const std::string grace = seededMemberId(members_, "grace-liu");
    {
        StoredInvite i = invite("new-dentist", "space", club, std::string("rosa.alvarez@example.test"), grace,
                                "pending", now - day, now - day + life);
        i.roleOnAccept = "member";
        i.npiPrefill = "1765432103";
        i.memberType = "dentist";
        i.firstName = "Rosa";
        i.phone = "+1 503 555 0177";
        i.inviterMessage = "Join our periodontal case reviews.";
        add(std::move(i));
    }
    {
        StoredInvite i = invite("new-student", "", "", std::string("jonah.lee@student.example.test"), demo, "pending",
                                now - 2 * 3600, now - 2 * 3600 + life);
        i.memberType = "dental_student";
        i.firstName = "Jonah";
        add(std::move(i));
    }
    {
        // Sent by nobody in particular; a resident gives an NPI or a programme.
        StoredInvite i = invite("new-resident", "", "", std::string("ines.duarte@resident.example.test"), "", "pending",
                                now - 3600, now - 3600 + life);
        i.memberType = "dental_resident";
        i.firstName = "Ines";
        add(std::move(i));
    }
    add(invite("new-expired", "space", club, std::string("late.reader@example.test"), grace, "pending", now - 30 * day,
               now - 16 * day));
    add(invite("new-accepted", "space", club, std::string("already.joined@example.test"), grace, "accepted",
               now - 30 * day, now - 16 * day));
    add(invite("new-existing-account", "space", club, std::string("sam.okafor@quorvane.test"), grace, "pending",
               now - day, now - day + life));
}

void InvitesApi::addRoleResolvers(AccessGate& gate) {
    gate.addRoleResolver("invite", [this](std::string_view id, std::string_view memberId)
                                       -> std::optional<std::vector<std::string>> {
        const StoredInvite* invite = book_.store().find(std::string(id));
        if (invite == nullptr) return std::nullopt;
        const std::string member(memberId);
        std::vector<std::string> roles;
        if (!invite->inviterId.empty() && invite->inviterId == member) roles.emplace_back("inviter");
        if (!invite->contextType.empty() && book_.managesContext(invite->contextType, invite->contextId, member))
            roles.emplace_back("manager");
        if (book_.addressedTo(*invite, member)) roles.emplace_back("addressee");
        return roles;
    });
}

void InvitesApi::addRoutes(Router& router) {
    const Access spaceManager = Access::roleIn("space", "id", {"manager"}).orAdmin();
    const Access inviteManager = Access::roleIn("invite", "id", {"inviter", "manager"}).orAdmin();
    router.add("GET", "/invites", Access::member(), [this](ApiRequest& r) { return list(r); });
    router.add("GET", "/invites/pending", Access::member(), [this](ApiRequest& r) { return pending(r); });
    router.add("POST", "/invites", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("POST", "/spaces/:id/invites", spaceManager, [this](ApiRequest& r) { return createInSpace(r); });
    router.add("POST", "/spaces/:id/invites/batch", spaceManager, [this](ApiRequest& r) { return createBatch(r); });
    // Answered by its addressee alone: nobody accepts for someone else.
    router.add("PATCH", "/invites/:id", Access::roleIn("invite", "id", {"addressee"}),
               [this](ApiRequest& r) { return answer(r); });
    router.add("DELETE", "/invites/:id", inviteManager, [this](ApiRequest& r) {
        const InviteOutcome outcome = book_.cancel(r.memberId, r.param("id"));
        return outcome.ok() ? jsonReply(outcome.body) : invitesRefusal(outcome);
    });
    router.add("POST", "/invites/:id/resend", inviteManager, [this](ApiRequest& r) {
        const InviteOutcome outcome = book_.resend(r.memberId, r.param("id"));
        return outcome.ok() ? jsonReply(outcome.body) : invitesRefusal(outcome);
    });
    router.add("GET", "/public/invites/:id", Access::open(), [this](ApiRequest& r) { return publicInvite(r); });
    router.add("POST", "/public/invites/:id/verification", Access::open(), [this](ApiRequest& r) { return sendCode(r); });
    router.add("POST", "/public/invites/:id/verification/confirm", Access::open(),
               [this](ApiRequest& r) { return confirmCode(r); });
    router.add("POST", "/invites/:id/accept", Access::open(),
               [this](ApiRequest& r) { return acceptWithRegistration(r); });
}

void InvitesApi::addGrpc(GrpcServices& services) {
    // Member methods check the invitation themselves and refuse in band.
    services.addService("vorn.v1.InviteService", {
                                                     {"ListPendingInvites", Access::member()},
                                                     {"ListInvites", Access::member()},
                                                     {"DeleteInvite", Access::member(), true},
                                                     {"AnswerInvite", Access::member(), true},
                                                     {"ResendInvite", Access::member(), true},
                                                     {"ListSpaceInvites", Access::member()},
                                                     {"GetPublicInvite", Access::open()},
                                                 });
}

ApiReply InvitesApi::list(const ApiRequest& request) const {
    return jsonReply(Json{{"data", invitesRecords(book_, book_.memberList(request.memberId))}});
}

ApiReply InvitesApi::pending(const ApiRequest& request) const {
    return jsonReply(Json{{"invites", invitesRecords(book_, book_.pendingFor(request.memberId))}});
}

ApiReply InvitesApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string email = fields.requiredText("email", FieldKind::id);
    auto contextType = fields.text("contextType", FieldKind::id);
    auto contextId = fields.text("contextId", FieldKind::id);
    auto role = fields.text("roleOnAccept", FieldKind::id);
    auto message = fields.text("message", 2000);
    auto metadata = fields.object("metadata");
    if (!fields.ok()) return fields.refusal();
    if (!invitesPlausibleEmail(platform::asciiTrim(email))) return invalidField("email", "\"email\" is not an e-mail address.");
    StoredInvite invite;
    if (contextType) {
        if (!invitesKnownContext(*contextType))
            return invalidField("contextType", "\"contextType\" is organization, space, practice, waitlist, event or application.");
        if (!contextId || contextId->empty()) return invalidField("contextId", "\"contextId\" is required with a context.");
        // Only those who run the place bring people into it.
        if (!book_.managesContext(*contextType, *contextId, request.memberId) && !members_.isAdmin(request.memberId))
            return forbidden("You may not invite people there.");
        invite.contextType = *contextType;
        invite.contextId = *contextId;
    } else if (contextId) {
        return invalidField("contextType", "\"contextType\" is required with a context id.");
    }
    if (role) {
        const bool spaceRole = *role == "member" || *role == "admin";
        if (invite.contextType == "space" ? !spaceRole : !invite.contextType.empty() && !isOrganizationRoleText(*role))
            return invalidField("roleOnAccept", "\"roleOnAccept\" is not a role there.");
        if (*role == "owner") return forbidden("Nobody is invited in as the owner.");
    }
    if (message && inviteTextMayNamePatient(*message))
        return possiblePhi("message", "This looks like it may contain patient information. Remove it to send.");
    invite.id = InviteBook::newInviteId();
    invite.email = platform::asciiTrim(email);
    invite.roleOnAccept = role;
    invite.message = message;
    invite.inviterId = request.memberId;
    if (metadata) invitesTakeMetadata(metadata->value(), invite);
    const StoredInvite& made = book_.add(std::move(invite));
    return jsonReply(Json{{"data", book_.record(made)}}, 201);
}

ApiReply InvitesApi::createInSpace(const ApiRequest& request) {
    const std::string spaceId = request.param("id");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string email = fields.requiredText("email", FieldKind::id);
    const std::string role = fields.requiredText("roleOnAccept", FieldKind::id);
    auto note = fields.text("inviterMessage", 2000);
    auto npi = fields.text("npiPrefill", FieldKind::id);
    auto metadata = fields.object("metadata");
    if (!fields.ok()) return fields.refusal();
    const std::string address = platform::asciiTrim(email);
    if (!invitesPlausibleEmail(address)) return invalidField("email", "\"email\" is not an e-mail address.");
    if (role != "member" && role != "admin") return invalidField("roleOnAccept", "\"roleOnAccept\" is member or admin.");
    if (npi && !invitesTenDigits(*npi)) return invalidField("npiPrefill", "\"npiPrefill\" is ten digits.");
    if (note && inviteTextMayNamePatient(*note))
        return possiblePhi("inviterMessage", "This looks like it may contain patient information. Remove it to send.");
    const std::string key = MemberStore::emailKey(address);
    const StoredSpace* space = spaces_.find(spaceId);
    // As the batch: admins of the space come from its owner or staff, and
    // staff alone pass the space's own domains.
    const bool staff = members_.isAdmin(request.memberId);
    if (role == "admin" && !staff && (space == nullptr || space->roleOf(request.memberId) != "owner"))
        return invitesSentenceRefusal(403, "Only the space's owner or a Quorvane admin can invite an admin.");
    if (auto member = members_.findByEmail(key)) {
        if (space != nullptr && space->hasMember(member->id))
            return errorReply(409, "already_member", "They are already a member of this space.");
    }
    if (const StoredInvite* open = book_.openInSpace(spaceId, key)) {
        ApiReply reply = errorReply(409, "already_invited", "They already have an invitation to this space.");
        reply.body["existing"] = book_.record(*open);
        reply.body["emailSent"] = false;
        return reply;
    }
    if (!staff && space != nullptr && !invitesOnDomains(key, space->allowedEmailDomains))
        return invitesSentenceRefusal(403, "This space only accepts addresses on " +
                                               invitesDomainList(space->allowedEmailDomains) + ".");
    StoredInvite invite;
    invite.id = InviteBook::newInviteId();
    invite.contextType = "space";
    invite.contextId = spaceId;
    invite.email = address;
    invite.roleOnAccept = role;
    invite.inviterMessage = note;
    invite.npiPrefill = npi;
    invite.inviterId = request.memberId;
    if (metadata) invitesTakeMetadata(metadata->value(), invite);
    const StoredInvite& made = book_.add(std::move(invite));
    return jsonReply(Json{{"data", book_.record(made)}, {"emailSent", !emailsUnsent_}}, 201);
}

ApiReply InvitesApi::createBatch(const ApiRequest& request) {
    // Counted as they arrive, the dropped one included.
    if (++batchRequests_ == dropBatch_) {
        ApiReply lost;
        lost.hangUp = true;
        return lost;
    }
    const std::string spaceId = request.param("id");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto rows = fields.objects("invites", kMaxBatchRows);
    auto note = fields.text("inviterMessage", 2000);
    auto school = fields.object("facultyDentalSchool");
    struct Row {
        std::string email;
        std::optional<std::string> firstName, memberType, note;
        std::string role;
    };
    std::vector<Row> read;
    if (rows) {
        for (BodyFields& row : *rows) {
            Row r;
            r.email = row.requiredText("email", FieldKind::id);
            r.firstName = row.text("firstName", FieldKind::name);
            row.text("lastName", FieldKind::name);
            r.memberType = row.text("memberType", FieldKind::id);
            r.role = row.text("roleOnAccept", FieldKind::id).value_or("member");
            r.note = row.text("inviterMessage", 2000);
            read.push_back(std::move(r));
        }
    }
    if (school) {
        school->text("id", FieldKind::id);
        school->text("name", FieldKind::name);
    }
    if (!fields.ok()) return fields.refusal();
    if (!rows) return invalidField("invites", "\"invites\" is a list of invitations.");
    if (note && inviteTextMayNamePatient(*note))
        return possiblePhi("inviterMessage", "This looks like it may contain patient information. Remove it to send.");
    const StoredSpace* space = spaces_.find(spaceId);
    // Staff pass the space's domains; making someone an admin of the space
    // is its owner's or staff's.
    const bool staff = members_.isAdmin(request.memberId);
    const bool mayAssignAdmins = staff || (space != nullptr && space->roleOf(request.memberId) == "owner");
    Json results = Json::array();
    for (std::size_t index = 0; index < read.size(); ++index) {
        const Row& r = read[index];
        const std::string address = platform::asciiTrim(r.email);
        const std::string key = MemberStore::emailKey(address);
        Json row{{"index", index}, {"email", address}};
        auto refuse = [&](const char* status, const char* why) {
            row["status"] = status;
            row["emailSent"] = false;
            row["error"] = why;
            results.push_back(row);
        };
        if (!invitesPlausibleEmail(address) || (r.role != "member" && r.role != "admin")) {
            refuse("invalid", "Not an e-mail address or a role of this space.");
            continue;
        }
        if (r.note && inviteTextMayNamePatient(*r.note)) {
            refuse("invalid", "The message may contain patient information.");
            continue;
        }
        if (r.role == "admin" && !mayAssignAdmins) {
            refuse("failed", "Only the space's owner or a Quorvane admin can invite an admin.");
            continue;
        }
        auto member = members_.findByEmail(key);
        if (member && space != nullptr && space->hasMember(member->id)) {
            refuse("already_member", "Already a member of this space.");
            continue;
        }
        if (book_.openInSpace(spaceId, key) != nullptr) {
            refuse("already_invited", "Already invited to this space.");
            continue;
        }
        if (!staff && space != nullptr && !invitesOnDomains(key, space->allowedEmailDomains)) {
            refuse("domain_rejected", "This space takes addresses of its own domains only.");
            continue;
        }
        StoredInvite invite;
        invite.id = InviteBook::newInviteId();
        invite.contextType = "space";
        invite.contextId = spaceId;
        invite.email = address;
        invite.roleOnAccept = r.role;
        invite.inviterMessage = r.note ? r.note : note;
        invite.firstName = r.firstName;
        invite.memberType = r.memberType;
        invite.inviterId = request.memberId;
        const StoredInvite& made = book_.add(std::move(invite));
        row["status"] = "sent";
        row["emailSent"] = !emailsUnsent_;
        row["inviteId"] = made.id;
        results.push_back(row);
    }
    return jsonReply(Json{{"results", std::move(results)}});
}

ApiReply InvitesApi::answer(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto accepted = fields.flag("accepted");
    auto declined = fields.flag("declined");
    if (!fields.ok()) return fields.refusal();
    const bool accept = accepted.value_or(false);
    const bool decline = declined.value_or(false);
    if (accept == decline) return invalidRequest("Send \"accepted\": true or \"declined\": true.");
    const InviteOutcome outcome = book_.answer(request.memberId, request.param("id"), accept);
    return outcome.ok() ? jsonReply(outcome.body) : invitesRefusal(outcome);
}

std::optional<ApiReply> InvitesApi::throttle(const std::string& key, int limit) {
    auto wait = book_.throttled(key, limit);
    if (!wait) return std::nullopt;
    ApiReply reply = errorReply(429, "rate_limited", "Too many requests. Wait a minute and try again.");
    reply.body["retryAfterSeconds"] = *wait;
    reply.headers.emplace_back("Retry-After", std::to_string(*wait));
    return reply;
}

std::optional<std::size_t> InvitesApi::publicPlace(const ApiRequest& request, ApiReply& refusal) {
    const std::string id = request.param("id");
    auto place = book_.store().placeOf(id);
    // Unknown ids share one budget: guessing is slow for everyone.
    if (auto limited = throttle(place ? "invite:" + id : std::string("unknown"),
                                place ? kPublicReadsPerMinute : kUnknownReadsPerMinute)) {
        refusal = *limited;
        return std::nullopt;
    }
    if (!place) {
        refusal = notFound("This invitation was not found.");
        return std::nullopt;
    }
    return place;
}

ApiReply InvitesApi::publicInvite(const ApiRequest& request) {
    ApiReply refusal;
    auto place = publicPlace(request, refusal);
    if (!place) return refusal;
    return jsonReply(Json{{"data", book_.publicView(book_.store().invites[*place])}});
}

ApiReply InvitesApi::sendCode(const ApiRequest& request) {
    ApiReply refusal;
    auto place = publicPlace(request, refusal);
    if (!place) return refusal;
    const StoredInvite& invite = book_.store().invites[*place];
    if (InviteBook::resolved(invite)) return errorReply(410, "invite_invalid", "This invite is no longer valid.");
    if (book_.expired(invite)) return errorReply(410, "invite_expired", "This invite has expired.");
    if (!invite.email) return errorReply(409, "verification_unavailable", "This invitation has no e-mail address to check.");
    if (members_.findByEmail(MemberStore::emailKey(*invite.email)))
        return errorReply(409, "account_exists", "You already have a Quorvane account with this email. Sign in instead.");
    const std::int64_t now = book_.now();
    auto it = book_.store().sends.find(invite.id);
    InviteCodeSends sends = it == book_.store().sends.end() ? InviteCodeSends{} : it->second;
    if (sends.total >= kCodesInAll)
        return invitesTooMany("too_many_codes", "This invitation cannot send more codes.", std::nullopt, "lifetime");
    if (sends.total > 0 && now - sends.lastAt < kResendWaitSeconds)
        return invitesTooMany("resend_too_soon", "A code was just sent.", kResendWaitSeconds - (now - sends.lastAt));
    if (now - sends.windowStart >= 3600) sends = {sends.lastAt, now, 0, sends.total};
    if (sends.inWindow >= kCodesPerHour)
        return invitesTooMany("too_many_codes", "Too many codes sent.", sends.windowStart + 3600 - now, "hourly");
    ++sends.inWindow;
    ++sends.total;
    sends.lastAt = now;
    book_.store().sends.set(invite.id, sends);
    const std::string verificationId = InviteBook::newInviteId();
    const std::string code = invitesSixDigits();
    book_.store().codes.set(verificationId, {invite.id, code, now + kCodeLifetimeSeconds, 0, false});
    if (book_.mailbox())
        book_.mailbox()("invitation code for " + MemberStore::emailKey(*invite.email) + ": " + code);
    return jsonReply(Json{{"success", true},
                          {"verificationId", verificationId},
                          {"resendAfterSeconds", kResendWaitSeconds},
                          {"codeLength", 6},
                          {"expiresInSeconds", kCodeLifetimeSeconds}});
}

ApiReply InvitesApi::confirmCode(const ApiRequest& request) {
    ApiReply refusal;
    auto place = publicPlace(request, refusal);
    if (!place) return refusal;
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string verificationId = fields.requiredText("verificationId", FieldKind::id);
    const std::string code = fields.requiredText("code", FieldKind::id, 32);
    if (!fields.ok()) return fields.refusal();
    const StoredInvite& invite = book_.store().invites[*place];
    auto it = book_.store().codes.find(verificationId);
    // Another invitation's code proves nothing here.
    if (it == book_.store().codes.end() || it->second.inviteId != invite.id || it->second.used)
        return errorReply(400, "code_expired", "That code has expired. Send a new code.");
    InviteEmailCode stored = it->second;
    if (book_.now() >= stored.expiresAt) return errorReply(400, "code_expired", "That code has expired. Send a new code.");
    if (stored.wrongTries >= kCodeTries)
        return errorReply(429, "too_many_attempts", "Too many wrong tries for that code. Send a new code.");
    if (!constantTimeEquals(stored.code, platform::asciiTrim(code))) {
        ++stored.wrongTries;
        book_.store().codes.set(verificationId, stored);
        ApiReply reply = errorReply(400, "invalid_code", "That code is not right.");
        reply.body["attemptsRemaining"] = kCodeTries - stored.wrongTries;
        return reply;
    }
    stored.used = true;
    book_.store().codes.set(verificationId, stored);
    const std::string token = randomToken(32);
    book_.store().proofs.set(sha256Hex(token), {invite.id, book_.now() + kProofLifetimeSeconds});
    return jsonReply(Json{{"success", true}, {"emailVerificationToken", token}, {"expiresInSeconds", kProofLifetimeSeconds}});
}

ApiReply InvitesApi::acceptWithRegistration(const ApiRequest& request) {
    ApiReply refusal;
    auto place = publicPlace(request, refusal);
    if (!place) return refusal;
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string email = fields.requiredText("email", FieldKind::id);
    auto password = fields.text("password", 1024);
    auto socialLinkToken = fields.text("socialLinkToken", FieldKind::id);
    auto firstName = fields.text("firstName", FieldKind::name);
    auto lastName = fields.text("lastName", FieldKind::name);
    auto phone = fields.text("phone", FieldKind::id, 40);
    auto npi = fields.text("npi", FieldKind::id, 20);
    auto terms = fields.flag("termsAccepted");
    auto preferred = fields.text("preferredFirstName", FieldKind::name);
    auto pledged = fields.flag("piiPledgeAccepted");
    auto pledgeVersion = fields.text("pledgeVersion", FieldKind::id, 40);
    auto school = fields.text("dentalSchoolId", FieldKind::id);
    auto year = fields.whole("graduationYear", 1950, 2100);
    auto residency = fields.text("residencyProgram", FieldKind::title);
    auto residencyYear = fields.whole("residencyGraduationYear", 1950, 2100);
    fields.texts("clientCapabilities", 20, FieldKind::id);
    auto proofToken = fields.text("emailVerificationToken", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    const StoredInvite& invite = book_.store().invites[*place];
    if (InviteBook::resolved(invite)) return errorReply(410, "invite_invalid", "This invite is no longer valid.");
    if (book_.expired(invite)) return errorReply(410, "invite_expired", "This invite has expired.");
    const std::string key = MemberStore::emailKey(email);
    if (!invite.email || MemberStore::emailKey(*invite.email) != key)
        return errorReply(400, "email_mismatch", "This invite was sent to a different email.");
    if (members_.findByEmail(key))
        return errorReply(409, "account_exists", "You already have a Quorvane account with this email. Sign in instead.");
    // An outside account's link stands for the password and the mailed code:
    // its provider has proven the address.
    std::optional<std::string> socialKey;
    if (socialLinkToken) {
        if (!socialAccounts_.enabled.get())
            return errorReply(400, "social_signin_disabled", "Google and Apple sign-in are not available here.");
        socialKey = socialAccounts_.liveLink(*socialLinkToken, book_.now());
        if (!socialKey) return errorReply(400, "social_link_expired", "Your sign-in timed out. Sign in again.");
        if (MemberStore::emailKey(socialAccounts_.accounts.at(*socialKey).email) != key)
            return errorReply(400, "social_email_mismatch", "The email does not match this invite.");
    }
    if (terms != true) return errorReply(400, "terms_not_accepted", "Accept the terms to create your account.");
    auto proof = book_.store().proofs.end();
    if (!socialKey) {
        // The address is proven by the code mailed to it, for this invitation.
        if (proofToken) proof = book_.store().proofs.find(sha256Hex(*proofToken));
        if (proof == book_.store().proofs.end() || proof->second.inviteId != invite.id)
            return errorReply(400, "email_verification_required", "Verify your email to accept this invite.");
        if (book_.now() >= proof->second.expiresAt)
            return errorReply(400, "email_verification_expired", "Your email check timed out. Send a new code to continue.");
        if (!password || password->size() < kMinPasswordLength)
            return errorReply(400, "weak_password", "Your password must be at least 8 characters long.");
    }
    const std::string first = platform::asciiTrim(firstName.value_or(""));
    const std::string last = platform::asciiTrim(lastName.value_or(""));
    if (first.empty()) return invalidField("firstName", "\"firstName\" is required.");
    if (last.empty()) return invalidField("lastName", "\"lastName\" is required.");
    if (npi && !npi->empty() && !invitesTenDigits(*npi)) return invalidField("npi", "\"npi\" is ten digits.");
    Member member;
    member.id = InviteBook::newInviteId();
    // An account made with an outside one has no password of its own yet.
    member.passwordHash = hashPassword(socialKey ? randomToken(32) : *password, passwordHashIterations_);
    const bool student = invite.memberType == "dental_student";
    member.record = {{"id", member.id},
                     {"email", *invite.email},
                     {"resetPass", false},
                     {"firstName", first},
                     {"lastName", last},
                     {"role", student ? "student" : "dentist"},
                     {"isInternal", false},
                     {"termsAccepted", true},
                     {"piiPledgeVersion", pledged == true && pledgeVersion ? Json(*pledgeVersion) : Json(nullptr)}};
    if (preferred && !platform::asciiTrim(*preferred).empty()) member.record["preferredFirstName"] = platform::asciiTrim(*preferred);
    if (phone && !phone->empty()) member.record["phone"] = *phone;
    if (npi && !npi->empty()) member.record["npi"] = *npi;
    if (school) member.record["dentalSchoolId"] = *school;
    if (year) member.record["graduationYear"] = *year;
    if (residency) member.record["residencyProgram"] = *residency;
    if (residencyYear) member.record["residencyGraduationYear"] = *residencyYear;
    const Json user{{"id", member.id}, {"email", *invite.email}, {"firstName", first}, {"lastName", last}};
    const std::string memberId = member.id;
    members_.add(std::move(member));
    if (socialKey)
        socialAccounts_.accounts.edit(*socialKey).memberId = memberId;
    else
        book_.store().proofs.erase(proof->first);
    StoredInvite& accepted = book_.store().invites.edit(*place);
    accepted.status = "accepted";
    accepted.acceptedAt = book_.now();
    book_.join(accepted, memberId);
    return jsonReply(Json{{"success", true}, {"membershipCreated", true}, {"user", user}});
}

InviteFaultsArea::InviteFaultsArea(AreaContext& context) : invites_(context.store.part<InviteStore>()) {}

void InviteFaultsArea::addRoutes(Router& router) {
    router.add("POST", "/test/invites", Access::open(), [this](ApiRequest& request) {
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        BodyFields fields(*body);
        const auto fault = fields.text("grpcFault", 40);
        if (!fields.ok()) return fields.refusal();
        const std::string value = fault.value_or("");
        if (value != "" && value != "unimplemented" && value != "internal" && value != "unavailable")
            return invalidField("grpcFault", "\"grpcFault\" is unimplemented, internal, unavailable or empty.");
        invites_.grpcFault.set(value);
        return jsonReply(Json{{"grpcFault", value}});
    });
}

}  // namespace quorvane::devserver
