#include "devserver/areas/ce_offerings/ce_offerings_api.h"

#include <cmath>

#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/access.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

Json ceOptionalText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

std::string ceTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "yyyy-MM-dd".
bool ceLooksLikeDate(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

ApiReply ceUnavailable() {
    return jsonReply(Json{{"error", "credential_vault_unavailable"}, {"message", "CE isn't available yet"}}, 503);
}

}  // namespace

std::string demoCeOfferingId(std::string_view name) { return demoId("ce-offering", name); }

std::vector<AreaSetting> CeOfferingsApi::settings() {
    return {
        {"ce-offerings", "QUORVANE_DEVSERVER_CE_OFFERINGS", "on",
         "on|unavailable  unavailable: every CE offerings route answers 503 credential_vault_unavailable",
         [](const std::string& v) {
             return v == "on" || v == "unavailable" ? std::string() : std::string("the CE offerings are on or unavailable");
         }},
    };
}

CeOfferingsApi::CeOfferingsApi(AreaContext& context)
    : offerings_(context.store.part<CeOfferingStore>()),
      spaces_(context.store.part<SpaceStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      unavailable_(context.settings.value("ce-offerings", "on") == "unavailable") {}

void CeOfferingsApi::seed(const SeedOptions&) {
    const std::string club = demoSpaceId("implant-study-club");
    const std::string marcus = demoMemberId("marcus-chen");
    StoredCeOffering open;
    open.id = demoCeOfferingId("implant-guided-surgery");
    open.spaceId = club;
    open.title = "Guided implant surgery";
    open.sponsor = "Implant Study Club";
    open.instructors = "Dana Reyes, DDS";
    open.location = "Portland, OR";
    open.heldOn = "2026-02-12";
    open.hours = 2;
    open.signerName = "Dana Reyes, DDS";
    open.attendees = {{marcus, "Marcus Chen"}};
    offerings_.offerings.push_back(open);
    // Issued, with an attendee who has since left the club.
    StoredCeOffering issued;
    issued.id = demoCeOfferingId("implant-soft-tissue");
    issued.spaceId = club;
    issued.title = "Soft tissue around implants";
    issued.sponsor = "Implant Study Club";
    issued.instructors = "Marcus Chen, DMD";
    issued.heldOn = "2026-01-15";
    issued.hours = 1.5;
    issued.approvalRef = "PACE 2026-114";
    issued.signerName = "Dana Reyes, DDS";
    issued.issuedAt = "2026-01-16T10:00:00Z";
    issued.attendees = {{marcus, "Marcus Chen"}, {demoMemberId("helen-brooks"), "Helen Brooks"}};
    offerings_.offerings.push_back(issued);
}

Json CeOfferingsApi::recordOf(const StoredCeOffering& o) const {
    Json attendees = Json::array();
    for (const StoredCeAttendee& a : o.attendees) attendees.push_back(Json{{"user_id", a.userId}, {"name", a.name}});
    return Json{{"id", o.id},
                {"space_id", o.spaceId},
                {"title", o.title},
                {"sponsor", o.sponsor},
                {"instructors", o.instructors},
                {"location", ceOptionalText(o.location)},
                {"held_on", o.heldOn},
                {"hours", o.hours},
                {"category", o.category},
                {"format", "live"},
                {"approval_ref", ceOptionalText(o.approvalRef)},
                {"signer_name", o.signerName},
                {"issued_at", ceOptionalText(o.issuedAt)},
                {"attendees", std::move(attendees)}};
}

std::optional<std::size_t> CeOfferingsApi::placeOf(const ApiRequest& request) const {
    const std::string spaceId = request.param("id");
    const std::string id = request.param("oid");
    for (std::size_t i = 0; i < offerings_.offerings.size(); ++i)
        if (offerings_.offerings[i].id == id && offerings_.offerings[i].spaceId == spaceId) return i;
    return std::nullopt;
}

ApiReply CeOfferingsApi::list(const ApiRequest& request) const {
    if (unavailable_) return ceUnavailable();
    Json out = Json::array();
    for (const StoredCeOffering& o : offerings_.offerings)
        if (o.spaceId == request.param("id")) out.push_back(recordOf(o));
    return jsonReply(Json{{"offerings", std::move(out)}});
}

ApiReply CeOfferingsApi::one(const ApiRequest& request) const {
    if (unavailable_) return ceUnavailable();
    auto place = placeOf(request);
    if (!place) return notFound();
    return jsonReply(Json{{"offering", recordOf(offerings_.offerings[*place])}});
}

ApiReply CeOfferingsApi::create(const ApiRequest& request) {
    if (unavailable_) return ceUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    StoredCeOffering o;
    o.spaceId = request.param("id");
    struct Required {
        const char* key;
        std::string* into;
    };
    for (const Required& r : {Required{"title", &o.title}, Required{"sponsor", &o.sponsor},
                              Required{"instructors", &o.instructors}, Required{"signer_name", &o.signerName}}) {
        auto text = bodyText(*body, r.key);
        if (!text || ceTrimmed(*text).empty()) return invalidField(r.key, std::string("\"") + r.key + "\" is required");
        if (text->size() > 500) return invalidField(r.key, std::string("\"") + r.key + "\" is too long");
        *r.into = ceTrimmed(*text);
    }
    auto heldOn = bodyText(*body, "held_on");
    if (!heldOn || !ceLooksLikeDate(*heldOn)) return invalidField("held_on", "\"held_on\" is a date, yyyy-MM-dd");
    o.heldOn = *heldOn;
    auto hours = body->find("hours");
    if (hours == body->end() || !hours->is_number() || !std::isfinite(hours->get<double>()) || hours->get<double>() <= 0 ||
        hours->get<double>() > 1000)
        return invalidField("hours", "\"hours\" is a number above 0");
    o.hours = hours->get<double>();
    for (const char* optionalKey : {"location", "approval_ref", "category"}) {
        auto it = body->find(optionalKey);
        if (it == body->end() || it->is_null()) continue;
        if (!it->is_string() || it->get<std::string>().size() > 500)
            return invalidField(optionalKey, std::string("\"") + optionalKey + "\" is a text");
        const std::string value = ceTrimmed(it->get<std::string>());
        if (std::string(optionalKey) == "location") o.location = value;
        else if (std::string(optionalKey) == "approval_ref") o.approvalRef = value;
        else if (!value.empty()) o.category = value;
    }
    if (auto f = bodyText(*body, "format"); f && *f != "live") return invalidField("format", "\"format\" is live");
    o.id = demoCeOfferingId("made-" + std::to_string(++offerings_.nextNumber.edit()));
    offerings_.offerings.push_back(o);
    return jsonReply(Json{{"offering", recordOf(o)}}, 201);
}

ApiReply CeOfferingsApi::setAttendees(const ApiRequest& request) {
    if (unavailable_) return ceUnavailable();
    auto place = placeOf(request);
    if (!place) return notFound();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto ids = body->find("user_ids");
    if (ids == body->end() || !ids->is_array() || ids->size() > 5000)
        return invalidField("user_ids", "\"user_ids\" is a list of member ids");
    const StoredCeOffering& current = offerings_.offerings[*place];
    if (current.issuedAt) return errorReply(409, "already_issued", "Certificates were issued; the attendees stay.");
    const StoredSpace* space = spaces_.find(current.spaceId);
    std::vector<StoredCeAttendee> next;
    for (const Json& id : *ids) {
        if (!id.is_string()) return invalidField("user_ids", "\"user_ids\" is a list of member ids");
        const std::string uid = id.get<std::string>();
        if (std::any_of(next.begin(), next.end(), [&](const StoredCeAttendee& a) { return a.userId == uid; })) continue;
        // A member, or an attendee already listed who has since left.
        auto listed = std::find_if(current.attendees.begin(), current.attendees.end(),
                                   [&](const StoredCeAttendee& a) { return a.userId == uid; });
        if (listed != current.attendees.end()) {
            next.push_back(*listed);
            continue;
        }
        if (space == nullptr || !space->hasMember(uid))
            return invalidField("user_ids", "\"user_ids\" names someone who is not a member of the space");
        next.push_back({uid, ""});
    }
    offerings_.offerings.edit(*place).attendees = std::move(next);
    return jsonReply(Json{{"offering", recordOf(offerings_.offerings[*place])}});
}

ApiReply CeOfferingsApi::issue(const ApiRequest& request) {
    if (unavailable_) return ceUnavailable();
    auto place = placeOf(request);
    if (!place) return notFound();
    const StoredCeOffering& current = offerings_.offerings[*place];
    if (current.issuedAt) return errorReply(409, "already_issued", "Certificates were already issued.");
    if (current.attendees.empty()) return errorReply(422, "no_attendees", "Tick who attended first.");
    offerings_.offerings.edit(*place).issuedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"offering", recordOf(offerings_.offerings[*place])}});
}

ApiReply CeOfferingsApi::certificateUrl(const ApiRequest& request) const {
    if (unavailable_) return ceUnavailable();
    auto place = placeOf(request);
    if (!place) return notFound();
    const StoredCeOffering& o = offerings_.offerings[*place];
    const std::string uid = request.param("uid");
    const bool attended = std::any_of(o.attendees.begin(), o.attendees.end(),
                                      [&](const StoredCeAttendee& a) { return a.userId == uid; });
    if (!o.issuedAt || !attended) return notFound("No certificate for that attendee.");
    return jsonReply(Json{{"url", "https://certificates.quorvane.test/ce/" + o.id + "/" + uid + ".pdf"}});
}

void CeOfferingsApi::addRoutes(Router& router) {
    const Access reader = Access::readerOf("space", "id").orAdmin();
    const Access manager = Access::roleIn("space", "id", {"manager"}).orAdmin();
    const std::string base = "/spaces/:id/ce_offerings";
    router.add("GET", base, reader, [this](ApiRequest& r) { return list(r); });
    router.add("POST", base, manager, [this](ApiRequest& r) { return create(r); });
    router.add("GET", base + "/:oid", reader, [this](ApiRequest& r) { return one(r); });
    router.add("PUT", base + "/:oid/attendees", manager, [this](ApiRequest& r) { return setAttendees(r); });
    router.add("POST", base + "/:oid/issue", manager, [this](ApiRequest& r) { return issue(r); });
    router.add("GET", base + "/:oid/attendees/:uid/certificate_url", manager,
               [this](ApiRequest& r) { return certificateUrl(r); });
}

}  // namespace quorvane::devserver
