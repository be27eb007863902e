#include "app/models/space/space_model.h"

#include <charconv>

#include "app/models/enums/enum_text.h"
#include "app/models/space/space_json_reads.h"
#include "app/utils/unicode_text.h"

namespace quorvane {
namespace {

using space_json::Json;
using space_json::KeyIndex;

std::vector<std::string> texts(const KeyIndex& keys, const char* key) {
    std::vector<std::string> out;
    if (const Json* list = space_json::list(keys, key)) {
        out.reserve(list->size());
        for (const Json& e : *list) out.push_back(json_fields::asText(e, key));
    }
    return out;
}

std::optional<double> coordinate(const KeyIndex& keys, const char* key) {
    const Json* v = space_json::value(keys, key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    if (!v->is_string()) return std::nullopt;
    const std::string& t = v->get_ref<const std::string&>();
    double out = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
    return out;
}

bool demoFlag(const KeyIndex& keys) {
    const Json* v = space_json::value(keys, "isDemo");
    if (v == nullptr) v = space_json::value(keys, "is_demo");
    if (v == nullptr) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) return v->get_ref<const std::string&>() == "true";
    if (v->is_number_integer()) return v->get<std::int64_t>() == 1;
    if (v->is_number_float()) return v->get<double>() == 1.0;
    return false;
}

std::vector<std::string> emailDomains(const KeyIndex& keys) {
    const char* key = space_json::value(keys, "allowedEmailDomains") ? "allowedEmailDomains" : "allowed_email_domains";
    std::vector<std::string> out;
    const Json* list = space_json::list(keys, key);
    if (list == nullptr) return out;
    for (const Json& e : *list) {
        std::string t = e.is_string() ? text::trim(e.get_ref<const std::string&>()) : e.is_null() ? "" : e.dump();
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

std::vector<SubspaceKind> subspaceKinds(const KeyIndex& keys) {
    std::vector<SubspaceKind> out;
    if (const Json* list = space_json::list(keys, "allowedSubspaceKinds")) {
        for (const Json& e : *list) {
            if (!e.is_string()) continue;
            if (auto kind = SubspaceKind::fromString(e.get_ref<const std::string&>())) out.push_back(*kind);
        }
    }
    return out;
}

std::optional<std::string> handleOf(const KeyIndex& keys) {
    const Json* v = space_json::value(keys, "handle");
    if (v == nullptr || !v->is_string()) return std::nullopt;
    std::string h = text::toLower(text::trim(v->get_ref<const std::string&>()));
    if (h.empty()) return std::nullopt;
    return h;
}

std::vector<SpaceMemberModel> membersOf(const KeyIndex& keys, SpaceReadNotes* notes) {
    std::vector<SpaceMemberModel> out;
    const Json* list = space_json::list(keys, "members");
    if (list == nullptr) return out;
    out.reserve(list->size());
    for (const Json& e : *list) {
        const char* fault = nullptr;
        try {
            out.push_back(SpaceMemberModel::fromJson(e));
            continue;
        } catch (const UnknownEnumValue&) {
            fault = "role";
        } catch (const json_fields::JsonTypeError&) {
            fault = "type";
        } catch (const std::exception&) {
            fault = "other";
        }
        if (notes != nullptr) {
            if (notes->skippedMembers == 0) notes->firstFault = fault;
            ++notes->skippedMembers;
        }
    }
    return out;
}

Json optionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

SpaceModel SpaceModel::fromJson(const Json& json, const platform::Clock& clock, SpaceReadNotes* notes) {
    if (!json.is_object()) throw json_fields::JsonTypeError("space", "an object");
    const KeyIndex keys(json);
    SpaceModel s;
    s.id = space_json::requiredText(keys, "id");
    s.name = space_json::requiredText(keys, "name");
    s.description = space_json::text(keys, "description").value_or("");
    s.ownerId = space_json::text(keys, "owner").value_or("");
    s.isPrivate = space_json::flag(keys, "isPrivate").value_or(true);
    s.visibility = space_json::text(keys, "visibility").value_or("private");
    s.type = SpaceType::fromString(space_json::text(keys, "type"));
    if (auto created = space_json::strictTime(keys, "createdAt")) {
        s.createdAt = *created;
    } else {
        s.createdAt = platform::DateTime::parse(clock.now().toIso8601()).value_or(clock.now());
    }
    s.templateId = space_json::text(keys, "templateId");
    s.templateName = space_json::text(keys, "templateName");
    s.ownerOrganizationId = space_json::text(keys, "ownerOrganizationId");
    if (auto role = space_json::text(keys, "currentUserRole")) s.currentUserRole = SpaceRole::fromString(*role);
    s.isQuorvaneAdmin = space_json::flag(keys, "isQuorvaneAdmin").value_or(false);
    s.members = membersOf(keys, notes);
    s.currentUserPermissions = texts(keys, "currentUserPermissions");
    s.spaceAdmins = texts(keys, "spaceAdmins");
    s.updatedAt = space_json::strictTime(keys, "updatedAt");
    s.createdBy = space_json::text(keys, "createdBy");
    s.memberCount = space_json::integer(keys, "memberCount");
    s.primaryPhotoUrl = space_json::text(keys, "primaryPhotoUrl");
    s.primaryPhotoThumbnailUrl = space_json::text(keys, "primaryPhotoThumbnailUrl");
    s.parentSpaceId = space_json::text(keys, "parentSpaceId");
    s.subspaceKind = SubspaceKind::fromString(space_json::text(keys, "subspaceKind"));
    s.startsAt = space_json::strictTime(keys, "startsAt");
    s.endsAt = space_json::strictTime(keys, "endsAt");
    s.allowedSubspaceKinds = subspaceKinds(keys);
    s.allowedEmailDomains = emailDomains(keys);
    s.hasReferralFormUrl = json_fields::find(keys, "referralFormUrl") != nullptr;
    s.referralFormUrl = space_json::text(keys, "referralFormUrl");
    s.address = space_json::text(keys, "address");
    s.latitude = coordinate(keys, "latitude");
    s.longitude = coordinate(keys, "longitude");
    s.contentLocked = space_json::flag(keys, "contentLocked").value_or(false);
    s.hasPendingJoinRequest = space_json::flag(keys, "hasPendingJoinRequest").value_or(false);
    s.contentReadable = space_json::flag(keys, "contentReadable");
    s.isDemo = demoFlag(keys);
    s.handle = handleOf(keys);
    if (auto peer = space_json::flag(keys, "peerViewingEnabled")) {
        s.hasPeerViewingEnabled = true;
        s.peerViewingEnabled = *peer;
    }
    return s;
}

Json SpaceModel::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    out["description"] = description;
    out["owner"] = ownerId;
    out["isPrivate"] = isPrivate;
    out["visibility"] = visibility;
    out["type"] = std::string(type.name());
    out["templateId"] = space_json::optionalJson(templateId);
    out["templateName"] = space_json::optionalJson(templateName);
    out["ownerOrganizationId"] = space_json::optionalJson(ownerOrganizationId);
    out["createdAt"] = createdAt.toIso8601();
    out["currentUserRole"] = currentUserRole ? Json(std::string(currentUserRole->wire())) : Json(nullptr);
    Json memberList = Json::array();
    for (const SpaceMemberModel& m : members) memberList.push_back(m.toJson());
    out["members"] = std::move(memberList);
    out["currentUserPermissions"] = currentUserPermissions;
    out["spaceAdmins"] = spaceAdmins;
    out["updatedAt"] = space_json::optionalJson(updatedAt);
    out["createdBy"] = space_json::optionalJson(createdBy);
    out["memberCount"] = memberCount ? Json(*memberCount) : Json(nullptr);
    out["primaryPhotoUrl"] = space_json::optionalJson(primaryPhotoUrl);
    out["primaryPhotoThumbnailUrl"] = space_json::optionalJson(primaryPhotoThumbnailUrl);
    out["parentSpaceId"] = space_json::optionalJson(parentSpaceId);
    out["subspaceKind"] = subspaceKind ? Json(std::string(subspaceKind->wire())) : Json(nullptr);
    out["startsAt"] = space_json::optionalJson(startsAt);
    out["endsAt"] = space_json::optionalJson(endsAt);
    Json kinds = Json::array();
    for (SubspaceKind k : allowedSubspaceKinds) kinds.push_back(std::string(k.wire()));
    out["allowedSubspaceKinds"] = std::move(kinds);
    out["allowedEmailDomains"] = allowedEmailDomains;
    if (hasReferralFormUrl) out["referralFormUrl"] = space_json::optionalJson(referralFormUrl);
    out["address"] = space_json::optionalJson(address);
    out["latitude"] = optionalNumber(latitude);
    out["longitude"] = optionalNumber(longitude);
    if (hasPeerViewingEnabled) out["peerViewingEnabled"] = peerViewingEnabled;
    out["isDemo"] = isDemo;
    if (handle) out["handle"] = *handle;
    return out;
}

SpaceModel SpaceModel::copyWith(std::string newName, std::string newDescription, bool newIsPrivate,
                                std::string newVisibility, SpaceType newType, std::optional<std::string> newTemplateId,
                                std::optional<std::string> newReferralFormUrl,
                                std::optional<bool> newPeerViewingEnabled) const {
    SpaceModel out = *this;
    out.name = std::move(newName);
    out.description = std::move(newDescription);
    out.isPrivate = newIsPrivate;
    out.visibility = std::move(newVisibility);
    out.type = newType;
    if (newTemplateId) out.templateId = std::move(newTemplateId);
    if (newReferralFormUrl) {
        out.referralFormUrl = std::move(newReferralFormUrl);
        out.hasReferralFormUrl = true;
    }
    if (newPeerViewingEnabled) {
        out.peerViewingEnabled = *newPeerViewingEnabled;
        out.hasPeerViewingEnabled = true;
    }
    return out;
}

std::int64_t SpaceModel::optimizedMemberCount() const {
    return memberCount ? *memberCount : static_cast<std::int64_t>(members.size());
}

bool SpaceModel::isOwner(const std::string& userId) const { return ownerId == userId; }

bool SpaceModel::isSpaceMember(const std::string& userId) const {
    if (isOwner(userId)) return true;
    for (const SpaceMemberModel& m : members) {
        if (m.userId == userId && m.isActive) return true;
    }
    return false;
}

bool SpaceModel::viewerIsMember(const std::string& userId) const {
    return isSpaceMember(userId) || currentUserRole.has_value();
}

bool SpaceModel::viewerIsOwner(const std::string& userId) const {
    return isOwner(userId) || currentUserRole == SpaceRole::owner;
}

bool SpaceModel::canManageSpace() const {
    return isQuorvaneAdmin || currentUserRole == SpaceRole::owner || currentUserRole == SpaceRole::admin;
}

bool SpaceModel::canAssignAdmins() const { return isQuorvaneAdmin || currentUserRole == SpaceRole::owner; }

bool SpaceModel::isPersonalSpace() const {
    const bool practice = type == SpaceType::privatePractice || templateId == "private_practice";
    return practice && !ownerOrganizationId && !parentSpaceId;
}

std::string SpaceModel::toString() const {
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    return "SpaceModel(id: " + id + ", name: " + name + ", description: " + description + ", ownerId: " + ownerId +
           ", isPrivate: " + flag(isPrivate) + ", type: " + std::string(type.name()) +
           ", currentUserRole: " + (currentUserRole ? std::string(currentUserRole->wire()) : std::string("null")) +
           ", isQuorvaneAdmin: " + flag(isQuorvaneAdmin) + ", membersCount: " + std::to_string(members.size()) + ")";
}

}  // namespace quorvane
