#include "devserver/areas/waitlist/waitlist_api.h"

#include <algorithm>
#include <array>
#include <set>

#include "devserver/server/access.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

bool isCheck(const ApiRequest& request) { return request.queryValue("check_email") == "1"; }

ApiReply notAnApplicationYet() {
    return errorReply(501, "not_implemented", "Apply through \"/public/waitlist-apply\".");
}

using Json = nlohmann::ordered_json;

const std::set<std::string>& waitlistStatuses() {
    static const std::set<std::string> statuses = {"pending", "approved", "rejected", "expired", "withdrawn"};
    return statuses;
}

Json textOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// A sentence in "error" (and "message"), as the applicant's client shows it.
ApiReply applyRefused(int status, const std::string& sentence, const char* code = nullptr) {
    Json body = {{"success", false}, {"error", sentence}, {"message", sentence}};
    if (code) body["code"] = code;
    return jsonReply(std::move(body), status);
}

// A version-4 UUID of fresh random bytes.
std::string waitlistRandomUuid() {
    std::string bytes = randomBytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// Standard base64 with padding; nullopt for anything else.
std::optional<std::string> waitlistBase64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string url = text;
    while (!url.empty() && url.back() == '=') url.pop_back();
    if (text.size() - url.size() > 2) return std::nullopt;
    for (char& c : url) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
        else if (c == '-' || c == '_') return std::nullopt;
    }
    return base64UrlDecode(url);
}

// The image kind the bytes begin with, whatever the sender says.
std::optional<std::string> sniffedImageType(const std::string& bytes) {
    auto startsWith = [&](std::size_t at, std::string_view magic) {
        return bytes.size() >= at + magic.size() && std::string_view(bytes).substr(at, magic.size()) == magic;
    };
    if (startsWith(0, "\xFF\xD8\xFF")) return "image/jpeg";
    if (startsWith(0, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (startsWith(0, "RIFF") && startsWith(8, "WEBP")) return "image/webp";
    if (startsWith(4, "ftypheic") || startsWith(4, "ftypheix") || startsWith(4, "ftypmif1")) return "image/heic";
    return std::nullopt;
}

// The query keys the list takes; another is a mistake worth a 400.
bool onlyListKeys(const ApiRequest& request) {
    static const std::set<std::string> keys = {"status", "limit", "offset", "sortBy", "sortOrder"};
    return std::all_of(request.query.begin(), request.query.end(),
                       [](const auto& entry) { return keys.count(entry.first) != 0; });
}

std::optional<std::int64_t> wholeQuery(const ApiRequest& request, const char* key, std::int64_t fallback,
                                       std::int64_t low, std::int64_t high) {
    auto text = request.queryValue(key);
    if (!text) return fallback;
    if (text->empty() || text->size() > 9 ||
        !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = std::stoll(*text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// The activation answers its refusals as a sentence in "error", as the
// waiting-list service does; the client shows sentences only.
ApiReply activationRefused(int status, const std::string& sentence) {
    return jsonReply({{"success", false}, {"error", sentence}, {"message", sentence}}, status);
}

constexpr const char* kLinkNoLongerValid =
    "This activation link is no longer valid. Ask for a new one with the email you applied with.";

}  // namespace

void WaitlistApi::seed(const SeedOptions&) {
    applications_.approved.push_back(
        {"jordan-ellis", "jordan.ellis@quorvane.test", "Jordan", "Ellis", kSeedActivationToken, false, 0});
    seedApplications();
}

// Thirty applications in the five statuses, a day apart, newest first;
// the decided ones by Alex Morgan, one rejection with its reason, and an
// audit entry of every kind of action.
void WaitlistApi::seedApplications() {
    const std::string admin = seededMemberId(members_, "alex-morgan");
    const std::int64_t now = clock_();
    static const std::array<const char*, 10> firstNames = {"Avery", "Blake", "Casey", "Devon", "Emery",
                                                           "Finley", "Harper", "Jamie", "Kendall", "Logan"};
    static const std::array<const char*, 6> lastNames = {"Nguyen", "Patel", "Okafor", "Lindqvist", "Moreau", "Silva"};
    static const std::array<const char*, 3> positions = {"General Dentist", "Orthodontist", "Dental Student"};
    // 16 pending, 6 approved, 4 rejected, 2 expired, 2 withdrawn.
    auto statusAt = [](int i) -> std::string {
        if (i < 16) return "pending";
        if (i < 22) return "approved";
        if (i < 26) return "rejected";
        if (i < 28) return "expired";
        return "withdrawn";
    };
    for (int i = 0; i < kSeededApplications; ++i) {
        WaitlistEntry e;
        char name[32];
        std::snprintf(name, sizeof name, "applicant-%02d", i + 1);
        e.id = seededApplicationId(i);
        e.firstName = firstNames[static_cast<std::size_t>(i) % firstNames.size()];
        e.lastName = lastNames[static_cast<std::size_t>(i) % lastNames.size()];
        std::string lower = e.firstName + "." + e.lastName;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        e.email = lower + std::to_string(i + 1) + "@applicants.test";
        e.position = positions[static_cast<std::size_t>(i) % positions.size()];
        e.npiNumber = std::to_string(1700000000 + i * 7);
        e.status = statusAt(i);
        e.appliedAt = now - static_cast<std::int64_t>(i + 1) * 86400;
        e.ipAddress = "203.0.113." + std::to_string(10 + i);
        e.userAgent = "Quorvane/1.0 (Linux)";
        e.applicationData = {{"firstName", e.firstName},
                             {"lastName", e.lastName},
                             {"email", e.email},
                             {"phone", "555-01" + std::to_string(10 + i)},
                             {"position", e.position},
                             {"practiceName", i % 2 == 0 ? Json(e.lastName + " Family Dental") : Json(nullptr)},
                             {"professionalRoles",
                              {{"practiceOwner", i % 3 == 0}, {"associate", i % 3 == 1}, {"facultyMember", i % 5 == 0}}},
                             {"termsAccepted", true}};
        addAudit(e.id, "create", "", e.appliedAt, nullptr, {{"status", "pending"}}, "");
        if (e.status != "pending") {
            e.statusChangedAt = e.appliedAt + 3600;
            e.statusChangedBy = admin;
            addAudit(e.id, "view", admin, e.appliedAt + 1800, nullptr, nullptr, "");
            const std::string action = e.status == "approved" ? "approve" : e.status == "rejected" ? "reject" : "update";
            addAudit(e.id, action, admin, *e.statusChangedAt, {{"status", "pending"}}, {{"status", e.status}},
                     e.status == "approved" ? "Verified the NPI." : "");
        }
        if (i == 22) e.rejectionReason = "We could not verify the licence number you gave.";
        applications_.entries.push_back(std::move(e));
    }
    // The one deleted application's log.
    addAudit(seededApplicationId(kSeededApplications - 1), "delete", admin, now - 3600, {{"status", "withdrawn"}},
             nullptr, "Duplicate of another application.");
}

std::string WaitlistApi::seededApplicationId(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "applicant-%02d", index + 1);
    return demoId("waitlist-application", name);
}

void WaitlistApi::addAudit(const std::string& waitlistId, const std::string& action, const std::string& performedBy,
                           std::int64_t at, Json oldData, Json newData, const std::string& notes) {
    WaitlistAuditRecord r;
    r.id = applications_.nextAuditId.get() + 1;
    applications_.nextAuditId.set(r.id);
    r.waitlistId = waitlistId;
    r.action = action;
    r.performedBy = performedBy;
    r.performedAt = at;
    r.oldData = std::move(oldData);
    r.newData = std::move(newData);
    r.ipAddress = performedBy.empty() ? "203.0.113.7" : "198.51.100.20";
    r.userAgent = "Quorvane/1.0 (Linux)";
    r.notes = notes;
    applications_.audit.push_back(std::move(r));
}

std::optional<std::size_t> WaitlistApi::placeOf(const std::string& id) const {
    for (std::size_t i = 0; i < applications_.entries.size(); ++i)
        if (applications_.entries[i].id == id) return i;
    return std::nullopt;
}

// What administrators read: never an approval token or a password.
Json WaitlistApi::recordOf(const WaitlistEntry& e) const {
    return {{"id", e.id},
            {"email", e.email},
            {"applicationData", e.applicationData},
            {"appliedAt", utcTimestamp(e.appliedAt)},
            {"status", e.status},
            {"statusChangedAt", e.statusChangedAt ? Json(utcTimestamp(*e.statusChangedAt)) : Json(nullptr)},
            {"statusChangedBy", textOrNull(e.statusChangedBy)},
            {"rejectionReason", textOrNull(e.rejectionReason)},
            {"oauthProvider", nullptr},
            {"oauthProviderId", nullptr},
            {"profileImageUrl", nullptr},
            {"ipAddress", textOrNull(e.ipAddress)},
            {"userAgent", textOrNull(e.userAgent)},
            {"deletedAt", nullptr},
            {"firstName", textOrNull(e.firstName)},
            {"lastName", textOrNull(e.lastName)},
            {"position", textOrNull(e.position)},
            {"dentalSchool", textOrNull(e.dentalSchool)},
            {"npiNumber", textOrNull(e.npiNumber)},
            {"createdAt", utcTimestamp(e.appliedAt)}};
}

ApiReply WaitlistApi::apply(const ApiRequest& request) {
    if (request.body.size() > kMaxApplicationBytes)
        return applyRefused(413, "This application is too large to send.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto email = fields.text("email", FieldKind::name);
    auto firstName = fields.text("firstName", FieldKind::name);
    auto lastName = fields.text("lastName", FieldKind::name);
    auto position = fields.text("position", FieldKind::name);
    auto npi = fields.text("npiNumber", FieldKind::id);
    auto terms = fields.flag("termsAccepted");
    auto photoId = fields.text("profilePhotoId", FieldKind::id);
    fields.text("referralCode", FieldKind::id);
    fields.text("phone", FieldKind::name);
    fields.text("profileType", FieldKind::id);
    fields.text("secondaryEmail", FieldKind::name);
    fields.text("dentalSchoolName", FieldKind::name);
    if (!fields.ok()) return fields.refusal();
    const std::string key = MemberStore::emailKey(email.value_or(""));
    const auto at = key.find('@');
    if (key.empty() || at == std::string::npos || at == 0 || at + 1 == key.size())
        return applyRefused(400, "Enter a valid email address.");
    if (!firstName || firstName->empty() || !lastName || lastName->empty())
        return applyRefused(400, "Enter your first and last name.");
    if (terms != true) return applyRefused(400, "Accept the terms to apply.");

    auto attempts = applications_.applyAttempts.find(key);
    const int sent = attempts == applications_.applyAttempts.end() ? 0 : attempts->second;
    if (sent >= kMaxApplyAttempts)
        return applyRefused(429, "Too many applications from this address. Wait and try again.", "too_many_requests");
    applications_.applyAttempts.set(key, sent + 1);

    if (npi && !npi->empty()) {
        for (const Json& record : members_.records()) {
            auto held = record.find("npi");
            if (held != record.end() && held->is_string() && *held == *npi)
                return applyRefused(409, "This NPI is already on an account.", "npi_on_account");
        }
    }
    if (members_.findByEmail(key)) return applyRefused(409, "That email already has an account.", "already_registered");
    for (const auto& e : applications_.entries)
        if (MemberStore::emailKey(e.email) == key && e.status == "pending")
            return applyRefused(409, "An application with that email is already waiting.", "already_applied");
    if (photoId && !photoId->empty() && !applications_.photos.contains(*photoId))
        return applyRefused(400, "The photo you picked did not arrive. Pick it again.");

    WaitlistEntry e;
    e.id = waitlistRandomUuid();
    e.email = *email;
    e.firstName = *firstName;
    e.lastName = *lastName;
    e.position = position.value_or("");
    e.npiNumber = npi.value_or("");
    e.profilePhotoId = photoId.value_or("");
    e.status = "pending";
    e.appliedAt = clock_();
    e.applicationData = *body;
    auto agent = request.headers.find("user-agent");
    if (agent != request.headers.end()) e.userAgent = agent->second.substr(0, kMaxNameLength);
    e.ipAddress = "127.0.0.1";
    addAudit(e.id, "create", "", e.appliedAt, nullptr, {{"status", "pending"}}, "");
    const std::string id = e.id;
    applications_.entries.push_back(std::move(e));
    return jsonReply({{"success", true}, {"message", "Your application was received."}, {"applicationId", id}});
}

ApiReply WaitlistApi::uploadPhoto(const ApiRequest& request) {
    if (request.body.size() > kMaxPhotoBodyBytes) return errorReply(413, "payload_too_large", "This photo is too large.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    fields.text("id", FieldKind::id);
    fields.text("name", FieldKind::name);
    auto contentType = fields.text("contentType", FieldKind::id);
    auto parentId = fields.text("parentId", FieldKind::id);
    auto encoded = fields.requiredText("body", kMaxPhotoBodyBytes);
    if (!fields.ok()) return fields.refusal();
    auto bytes = waitlistBase64Decode(encoded);
    if (!bytes) return invalidField("body", "body must be base64 text.");
    if (bytes->size() > kMaxPhotoBytes) return errorReply(413, "payload_too_large", "This photo is too large.");
    auto sniffed = sniffedImageType(*bytes);
    if (!sniffed) return invalidField("body", "The photo must be a JPEG, PNG, WebP or HEIC image.");
    if (contentType && *contentType != *sniffed)
        return invalidField("contentType", "contentType does not match the photo.");
    if (applications_.photos.size() >= kMaxStoredPhotos)
        return errorReply(429, "too_many_requests", "Too many photos. Wait and try again.");
    // The id is ours: a sender's id could name another applicant's photo.
    const std::string id = waitlistRandomUuid();
    applications_.photos.set(id, {*sniffed, std::move(*bytes), parentId.value_or("")});
    return jsonReply({{"success", true}, {"id", id}}, 201);
}

ApiReply WaitlistApi::list(const ApiRequest& request) const {
    if (!onlyListKeys(request)) return invalidRequest("Query keys are status, limit, offset, sortBy and sortOrder.");
    auto status = request.queryValue("status");
    if (status && waitlistStatuses().count(*status) == 0)
        return invalidRequest("status is pending, approved, rejected, expired or withdrawn.");
    auto limit = wholeQuery(request, "limit", 20, 1, 100);
    auto offset = wholeQuery(request, "offset", 0, 0, 1000000);
    if (!limit || !offset) return invalidRequest("limit is 1 to 100 and offset 0 or more.");
    const std::string sortBy = request.queryValue("sortBy").value_or("applied_at");
    const std::string sortOrder = request.queryValue("sortOrder").value_or("desc");
    if (sortBy != "applied_at" && sortBy != "email" && sortBy != "status")
        return invalidRequest("sortBy is applied_at, email or status.");
    if (sortOrder != "asc" && sortOrder != "desc") return invalidRequest("sortOrder is asc or desc.");
    std::vector<const WaitlistEntry*> chosen;
    for (const auto& e : applications_.entries)
        if (!status || e.status == *status) chosen.push_back(&e);
    // Ties keep a fixed order (by id), so pages never overlap.
    std::stable_sort(chosen.begin(), chosen.end(), [&](const WaitlistEntry* a, const WaitlistEntry* b) {
        auto rank = [&](const WaitlistEntry* e) {
            if (sortBy == "email") return std::make_tuple(std::int64_t{0}, MemberStore::emailKey(e->email));
            if (sortBy == "status") return std::make_tuple(std::int64_t{0}, e->status);
            return std::make_tuple(e->appliedAt, std::string());
        };
        auto ra = rank(a);
        auto rb = rank(b);
        if (ra != rb) return sortOrder == "asc" ? ra < rb : rb < ra;
        return a->id < b->id;
    });
    Json applications = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset);
         i < chosen.size() && applications.size() < static_cast<std::size_t>(*limit); ++i)
        applications.push_back(recordOf(*chosen[i]));
    return jsonReply({{"success", true},
                      {"data", {{"applications", std::move(applications)}, {"total", chosen.size()}}}});
}

ApiReply WaitlistApi::one(const ApiRequest& request) const {
    auto place = placeOf(request.param("id"));
    if (!place) return notFound("No such application.");
    return jsonReply({{"success", true}, {"data", recordOf(applications_.entries[*place])}});
}

ApiReply WaitlistApi::auditLog(const ApiRequest& request) const {
    const std::string id = request.param("id");
    if (!placeOf(id)) return notFound("No such application.");
    auto limit = wholeQuery(request, "limit", 20, 1, 100);
    if (!limit) return invalidRequest("limit is 1 to 100.");
    Json entries = Json::array();
    // Newest first.
    for (std::size_t i = applications_.audit.size(); i-- > 0 && entries.size() < static_cast<std::size_t>(*limit);) {
        const auto& r = applications_.audit[i];
        if (r.waitlistId != id) continue;
        entries.push_back({{"id", r.id},
                           {"waitlistId", r.waitlistId},
                           {"action", r.action},
                           {"performedBy", textOrNull(r.performedBy)},
                           {"performedAt", utcTimestamp(r.performedAt)},
                           {"oldData", r.oldData},
                           {"newData", r.newData},
                           {"ipAddress", textOrNull(r.ipAddress)},
                           {"userAgent", textOrNull(r.userAgent)},
                           {"notes", textOrNull(r.notes)}});
    }
    return jsonReply(std::move(entries));
}

ApiReply WaitlistApi::count(const ApiRequest& request) const {
    auto status = request.queryValue("status");
    if (status && waitlistStatuses().count(*status) == 0)
        return invalidRequest("status is pending, approved, rejected, expired or withdrawn.");
    std::size_t n = 0;
    for (const auto& e : applications_.entries)
        if (!status || e.status == *status) ++n;
    return jsonReply({{"count", n}});
}

ApiReply WaitlistApi::approve(const ApiRequest& request) {
    auto place = placeOf(request.param("id"));
    if (!place) return notFound("No such application.");
    std::string notes;
    if (!request.body.empty()) {
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        BodyFields fields(*body);
        auto adminNotes = fields.text("adminNotes", FieldKind::freeText, 5000);
        if (!fields.ok()) return fields.refusal();
        notes = adminNotes.value_or("");
    }
    if (applications_.entries[*place].status != "pending")
        return errorReply(409, "already_decided", "This application was already decided.");
    WaitlistEntry& e = applications_.entries.edit(*place);
    e.status = "approved";
    e.statusChangedAt = clock_();
    e.statusChangedBy = request.memberId;
    addAudit(e.id, "approve", request.memberId, clock_(), {{"status", "pending"}}, {{"status", "approved"}}, notes);
    // The activation token goes to the applicant's mailbox only.
    ApprovedApplication approved;
    approved.name = "applicant-" + e.id.substr(0, 8);
    approved.email = e.email;
    approved.firstName = e.firstName;
    approved.lastName = e.lastName;
    approved.activationToken = randomToken(18);
    if (mailbox_)
        mailbox_("activation link for " + MemberStore::emailKey(e.email) + ": http://127.0.0.1/activate/" +
                 approved.activationToken);
    applications_.approved.push_back(std::move(approved));
    return jsonReply({{"success", true},
                      {"message", "Application approved. A welcome email is on its way."},
                      {"data", {{"application", recordOf(e)}, {"email", e.email}, {"welcomeEmailSent", true}}}});
}

ApiReply WaitlistApi::reject(const ApiRequest& request) {
    auto place = placeOf(request.param("id"));
    if (!place) return notFound("No such application.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto reason = fields.text("reason", FieldKind::freeText, 5000);
    auto sendEmail = fields.flag("sendEmail");
    if (!fields.ok()) return fields.refusal();
    if (applications_.entries[*place].status != "pending")
        return errorReply(409, "already_decided", "This application was already decided.");
    WaitlistEntry& e = applications_.entries.edit(*place);
    e.status = "rejected";
    e.statusChangedAt = clock_();
    e.statusChangedBy = request.memberId;
    e.rejectionReason = reason.value_or("");
    const bool mailed = sendEmail.value_or(true);
    addAudit(e.id, "reject", request.memberId, clock_(), {{"status", "pending"}},
             {{"status", "rejected"}, {"sendEmail", mailed}}, e.rejectionReason);
    if (mailed && mailbox_) mailbox_("rejection for " + MemberStore::emailKey(e.email));
    return jsonReply({{"success", true},
                      {"message", "Application rejected."},
                      {"data", {{"application", recordOf(e)}, {"email", e.email}, {"emailSent", mailed}}}});
}

ApiReply WaitlistApi::activate(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto token = bodyText(*body, "activationToken");
    if (!token || token->empty()) return activationRefused(400, "An activation token is required.");
    const ApprovedApplication* application = nullptr;
    std::size_t place = 0;
    for (std::size_t i = 0; i < applications_.approved.size(); ++i) {
        const auto& a = applications_.approved[i];
        if (!a.activationToken.empty() && constantTimeEquals(a.activationToken, *token)) {
            application = &a;
            place = i;
        }
    }
    if (!application || application->activated) return activationRefused(400, kLinkNoLongerValid);
    auto password = bodyText(*body, "password");
    if (!password || password->size() < 8)
        return activationRefused(400, "Your password must be at least 8 characters long.");
    if (members_.findByEmail(MemberStore::emailKey(application->email)))
        return activationRefused(404, "That email already has an account. Sign in instead.");
    Member member;
    member.id = demoMemberId(application->name);
    member.passwordHash = hashPassword(*password, passwordHashIterations_);
    // A new member has made no pledge yet.
    member.record = {{"id", member.id},         {"email", application->email},  {"resetPass", false},
                     {"firstName", application->firstName}, {"lastName", application->lastName},
                     {"role", "dentist"},       {"handle", application->name},  {"isInternal", false},
                     {"piiPledgeVersion", nullptr}};
    members_.add(std::move(member));
    ApprovedApplication& activated = applications_.approved.edit(place);
    activated.activated = true;
    activated.activationToken.clear();
    return jsonReply({{"success", true},
                      {"message", "Your account is active."},
                      {"userId", demoMemberId(activated.name)},
                      {"email", activated.email}});
}

ApiReply WaitlistApi::resendActivation(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto email = bodyText(*body, "email");
    if (!email || MemberStore::emailKey(*email).empty()) return invalidRequest("An email address is required.");
    const std::string key = MemberStore::emailKey(*email);
    for (std::size_t i = 0; i < applications_.approved.size(); ++i) {
        if (applications_.approved[i].activated || MemberStore::emailKey(applications_.approved[i].email) != key) continue;
        ApprovedApplication& a = applications_.approved.edit(i);
        if (++a.resends > kMaxResends) return errorReply(429, "too_many_requests", "Too many requests. Wait and try again.");
        a.activationToken = randomToken(18);
        if (mailbox_) mailbox_("activation link for " + key + ": http://127.0.0.1/activate/" + a.activationToken);
    }
    // The same answer for any address.
    return jsonReply({{"success", true}});
}

ApiReply WaitlistApi::checkEmail(const std::optional<std::string>& email) const {
    if (!email) return invalidRequest("An email address is required.");
    std::string key = MemberStore::emailKey(*email);
    auto at = key.find('@');
    if (key.empty() || at == std::string::npos || at == 0 || at + 1 == key.size())
        return invalidRequest("Enter a valid email address.");
    return jsonReply({{"available", !members_.findByEmail(key).has_value()}});
}

WaitlistApi::WaitlistApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      applications_(context.store.part<ApplicationStore>()),
      clock_(context.clock),
      passwordHashIterations_(context.passwordHashIterations),
      mailbox_(context.mailbox) {}

void WaitlistApi::addRoutes(Router& router) {
    router.add("POST", "/public/waitlist", Access::open(), [this](ApiRequest& request) {
        if (!isCheck(request)) return notAnApplicationYet();
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        auto it = body->find("email");
        if (it == body->end() || !it->is_string()) return checkEmail(std::nullopt);
        return checkEmail(it->get<std::string>());
    });
    // The same question as a query, for clients whose POST was refused.
    router.add("GET", "/public/waitlist", Access::open(), [this](ApiRequest& request) {
        if (!isCheck(request)) return notAnApplicationYet();
        return checkEmail(request.queryValue("email"));
    });
    // The lookup clients ask when the main check is not found.
    router.add("GET", "/public/waitlist/check-email", Access::open(),
               [this](ApiRequest& request) { return checkEmail(request.queryValue("email")); });
    router.add("POST", "/api/waitlist/activate", Access::open(), [this](ApiRequest& r) { return activate(r); });
    router.add("POST", "/public/waitlist/resend-activation", Access::open(),
               [this](ApiRequest& r) { return resendActivation(r); });
    router.add("POST", "/public/waitlist-apply", Access::open(), [this](ApiRequest& r) { return apply(r); });
    router.add("POST", "/public/waitlist-photo", Access::open(), [this](ApiRequest& r) { return uploadPhoto(r); });
    router.add("GET", "/api/admin/waitlist", Access::admin(), [this](ApiRequest& r) { return list(r); });
    router.add("GET", "/api/admin/waitlist/:id", Access::admin(), [this](ApiRequest& r) { return one(r); });
    router.add("GET", "/api/waitlist/:id/audit", Access::admin(), [this](ApiRequest& r) { return auditLog(r); });
    router.add("GET", "/api/waitlist/count", Access::admin(), [this](ApiRequest& r) { return count(r); });
    router.add("POST", "/api/admin/waitlist/approve/:id", Access::admin(), [this](ApiRequest& r) { return approve(r); });
    router.add("POST", "/api/admin/waitlist/reject/:id", Access::admin(), [this](ApiRequest& r) { return reject(r); });
}

}  // namespace quorvane::devserver
