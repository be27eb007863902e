// Making and editing spaces: a new space, its fields, photo and handle, and
// a subspace.
#include "devserver/areas/spaces/spaces_api.h"

#include <algorithm>

#include "devserver/areas/handles/handles_api.h"
#include "devserver/areas/spaces/spaces_api_parts.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// The editable fields of a body, checked; owners, members, counts and the
// viewer's flags in a body are never taken.
struct SpaceEdits {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<bool> isPrivate;
    std::optional<std::string> visibility;
    std::optional<std::string> type;
    std::optional<std::string> templateId;
    bool templateGiven = false;
    std::optional<bool> peerViewingEnabled;
    bool referralGiven = false;
    std::optional<std::string> referralFormUrl;
};

std::optional<ApiReply> readEdits(const Json& body, SpaceEdits& edits) {
    BodyFields fields(body);
    edits.name = fields.text("name", FieldKind::name);
    edits.description = fields.text("description", 5000);
    edits.isPrivate = fields.flag("isPrivate");
    edits.visibility = fields.text("visibility", 40);
    edits.type = fields.text("type", 40);
    edits.templateId = fields.text("templateId", 40);
    edits.templateGiven = body.contains("templateId");
    edits.peerViewingEnabled = fields.flag("peerViewingEnabled");
    edits.referralFormUrl = fields.text("referralFormUrl", 2000);
    edits.referralGiven = body.contains("referralFormUrl");
    if (!fields.ok()) return fields.refusal();
    if (edits.name && edits.name->find_first_not_of(" \t\n") == std::string::npos) {
        return invalidField("name", "A space needs a name.");
    }
    if (edits.visibility && !spaces_parts::oneOf(*edits.visibility, {"public", "organization", "private"})) {
        return invalidField("visibility", "\"visibility\" must be public, organization or private");
    }
    if (edits.type && !spaces_parts::oneOf(*edits.type, {"public", "dentalSchool", "privatePractice"})) {
        return invalidField("type", "\"type\" must be public, dentalSchool or privatePractice");
    }
    if (edits.templateId && spaces_parts::templateNames().count(*edits.templateId) == 0) {
        return invalidField("templateId", "\"templateId\" names no template");
    }
    if (edits.referralFormUrl && edits.referralFormUrl->rfind("https://", 0) != 0 &&
        edits.referralFormUrl->rfind("http://", 0) != 0) {
        // Refused with the sentence the form shows, as the real service does.
        return jsonReply(Json{{"error", "The referral form link must be a web address."},
                              {"code", "invalid_referral_form_url"}},
                         422);
    }
    return std::nullopt;
}

// The subspace kinds a template opens: courses under a school, practice
// locations under a DSO; nothing below a subspace, one level only.
std::vector<std::string> subspaceKindsOf(const StoredSpace& s) {
    if (s.parentSpaceId) return {};
    if (s.templateId == "dental_school") return {"course"};
    if (s.templateId == "dso") return {"practice_location"};
    return {};
}

void applyEdits(StoredSpace& s, const SpaceEdits& e) {
    if (e.name) s.name = *e.name;
    if (e.description) s.description = *e.description;
    if (e.isPrivate) s.isPrivate = *e.isPrivate;
    if (e.visibility) s.visibility = *e.visibility;
    if (e.type) s.type = *e.type;
    if (e.templateGiven && e.templateId != s.templateId) {
        s.templateId = e.templateId;
        s.allowedSubspaceKinds = subspaceKindsOf(s);
    }
    if (e.peerViewingEnabled) s.peerViewingEnabled = e.peerViewingEnabled;
    if (e.referralGiven) s.referralFormUrl = e.referralFormUrl;
}

}  // namespace

ApiReply SpacesApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    SpaceEdits edits;
    if (auto refusal = readEdits(*body, edits)) return *refusal;
    if (!edits.name) return invalidField("name", "A space needs a name.");
    StoredSpace s;
    s.id = nextId("space");
    s.templateId = "study_club";
    s.visibility = "private";
    s.isPrivate = true;
    applyEdits(s, edits);
    s.createdAt = utcTimestamp(clock_());
    s.updatedAt = s.createdAt;
    s.createdBy = request.memberId;
    s.ownerId = request.memberId;
    s.members.push_back({request.memberId, "owner", s.createdAt, std::nullopt, true, {}});
    Json record = recordFor(s, request.memberId, true);
    spaces_.spaces.push_back(std::move(s));
    return jsonReply(std::move(record));
}

ApiReply SpacesApi::update(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    SpaceEdits edits;
    if (auto refusal = readEdits(*body, edits)) return *refusal;
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& current = spaces_.spaces[*place];
    if (edits.templateGiven && edits.templateId != current.templateId && !members_.isAdmin(request.memberId)) {
        return forbidden("Only platform administrators change a space's template.");
    }
    StoredSpace& s = spaces_.spaces.edit(*place);
    applyEdits(s, edits);
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(recordFor(s, request.memberId, true));
}

ApiReply SpacesApi::setPhoto(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string photoId = fields.requiredText("photoId", 200);
    if (!fields.ok()) return fields.refusal();
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    StoredSpace& s = spaces_.spaces.edit(*place);
    s.photoId = photoId;
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json::object());
}

ApiReply SpacesApi::clearPhoto(const ApiRequest& request) {
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    StoredSpace& s = spaces_.spaces.edit(*place);
    s.photoId.reset();
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json::object());
}

ApiReply SpacesApi::setHandle(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto given = body->find("handle");
    if (given == body->end() || !(given->is_null() || given->is_string())) {
        return invalidField("handle", "\"handle\" must be a text or null");
    }
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const std::string raw = given->is_string() ? given->get<std::string>() : std::string();
    std::optional<std::string> handle;
    if (raw.find_first_not_of(" \t\r\n") != std::string::npos) {
        const std::string h = normalisedSpaceHandle(raw);
        if (h.empty()) return invalidField("handle", "\"handle\" must be 3 to 30 letters, digits, \".\", \"_\" or \"-\"");
        if (reservedHandle(h)) {
            return jsonReply(Json{{"error", "That handle is reserved."}, {"code", "handle_reserved"}}, 422);
        }
        const auto holder = handleHolder(spaces_, members_, h);
        if (holder && *holder != "space:" + request.param("id")) {
            return jsonReply(Json{{"error", "That handle is taken."}, {"code", "handle_taken"}}, 409);
        }
        handle = h;
    }
    StoredSpace& s = spaces_.spaces.edit(*place);
    s.handle = handle;
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"handle", handle ? Json(*handle) : Json(nullptr)}});
}

ApiReply SpacesApi::createSubspace(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string name = fields.requiredText("name", FieldKind::name);
    const std::string kind = fields.requiredText("subspaceKind", 40);
    const auto isPrivate = fields.flag("isPrivate");
    const auto description = fields.text("description", 5000);
    const auto startsAt = fields.text("startsAt", 40);
    const auto endsAt = fields.text("endsAt", 40);
    if (!fields.ok()) return fields.refusal();
    if (startsAt && !spaces_parts::looksLikeTime(*startsAt)) {
        return invalidField("startsAt", "\"startsAt\" must be a date and time");
    }
    if (endsAt && !spaces_parts::looksLikeTime(*endsAt)) {
        return invalidField("endsAt", "\"endsAt\" must be a date and time");
    }
    const std::string parentId = request.param("id");
    const StoredSpace* parent = spaces_.find(parentId);
    if (parent == nullptr) return notFound("No such space.");
    if (std::find(parent->allowedSubspaceKinds.begin(), parent->allowedSubspaceKinds.end(), kind) ==
        parent->allowedSubspaceKinds.end()) {
        return invalidField("subspaceKind", "This space takes no subspace of that kind.");
    }
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) return invalidField("name", "\"name\" must not be blank");
    if (kind == "course") {
        if (!startsAt || !endsAt) return invalidField("startsAt", "A course needs \"startsAt\" and \"endsAt\"");
        if (!spaces_parts::endsAfter(*startsAt, *endsAt)) {
            return invalidField("endsAt", "\"endsAt\" must be after \"startsAt\"");
        }
    }
    StoredSpace s;
    s.id = nextId("space");
    s.name = name;
    s.description = description.value_or("");
    s.isPrivate = isPrivate.value_or(false);
    s.visibility = "organization";
    s.parentSpaceId = parentId;
    s.subspaceKind = kind;
    s.ownerOrganizationId = parent->ownerOrganizationId;
    s.startsAt = startsAt;
    s.endsAt = endsAt;
    if (kind == "practice_location") {
        s.type = "privatePractice";
        s.templateId = "private_practice";
    }
    s.createdAt = utcTimestamp(clock_());
    s.updatedAt = s.createdAt;
    s.createdBy = request.memberId;
    s.ownerId = parent->ownerId;
    if (!parent->ownerId.empty()) s.members.push_back({parent->ownerId, "owner", s.createdAt, std::nullopt, true, {}});
    if (request.memberId != parent->ownerId) {
        s.members.push_back({request.memberId, "admin", s.createdAt, std::nullopt, true, {}});
    }
    Json record = recordFor(s, request.memberId, true);
    spaces_.spaces.push_back(std::move(s));
    return jsonReply(std::move(record), 201);
}

}  // namespace quorvane::devserver
