#include "app/repositories/space/space_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/json_fields.h"
#include "app/utils/unicode_text.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using json_fields::Json;
using platform::Future;

std::string statusText(int status) { return std::to_string(status); }

// What is reported when a space came with member entries it could not read.
class SkippedSpaceMembers : public std::runtime_error {
public:
    SkippedSpaceMembers() : std::runtime_error("space member entries skipped") {}
};

// One report for a space whose member entries could not all be read: the
// count and the kind of fault, nothing of the answer itself.
void reportSkippedMembers(const SpaceReadNotes& notes, const char* operation) {
    if (notes.skippedMembers == 0) return;
    platform::sentry::Hint hint = reportHint("SpaceRepository", operation);
    hint.set("skipped_members", notes.skippedMembers);
    hint.set("fault", notes.firstFault);
    SentryService::instance().captureException(std::make_exception_ptr(SkippedSpaceMembers()), std::move(hint));
}

SpaceModel readSpace(const Json& json, const platform::Clock& clock, const char* operation) {
    SpaceReadNotes notes;
    SpaceModel space = SpaceModel::fromJson(json, clock, &notes);
    reportSkippedMembers(notes, operation);
    return space;
}

// A failure that says nothing about the member's spaces: no answer at all,
// or the server failing after the client's retries.
bool transportFailure(const std::exception_ptr& error) {
    const auto* vexo = platform::errorAs<platform::VexoException>(error);
    if (vexo == nullptr) return false;
    return !vexo->response || vexo->statusCode() >= 500;
}

const Json* bodyOf(const platform::Response& r) { return r.data.json(); }

const Json* errorBody(const std::exception_ptr& error, int& status) {
    const auto* vexo = platform::errorAs<platform::VexoException>(error);
    status = 0;
    if (vexo == nullptr || !vexo->response) return nullptr;
    status = vexo->statusCode();
    return vexo->response->data.json();
}

// A list read that answers no spaces for anything but a transport failure.
Future<std::vector<SpaceModel>> spaceList(std::shared_ptr<VexoInstance> api, std::string path,
                                          platform::QueryParameters query, const platform::Clock& clock,
                                          const char* operation, bool withoutPersonal) {
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get(std::move(path), std::move(query));
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) co_return std::vector<SpaceModel>{};
        auto spaces = SpaceRepositoryImpl::decodeSpaceList(bodyOf(r), operation, clock);
        if (withoutPersonal) std::erase_if(spaces, [](const SpaceModel& s) { return s.isPersonalSpace(); });
        co_return spaces;
    } catch (...) {
        failure = std::current_exception();
    }
    if (transportFailure(failure)) std::rethrow_exception(failure);
    co_return std::vector<SpaceModel>{};
}

bool okOrNoStatus(int status) { return status == 200 || status == 0; }

}  // namespace

SpaceRepositoryImpl::SpaceRepositoryImpl(std::shared_ptr<VexoInstance> api, const platform::Clock& clock)
    : api_(std::move(api)), clock_(clock) {}

std::vector<SpaceModel> SpaceRepositoryImpl::decodeSpaceList(const Json* body, const char* operation,
                                                             const platform::Clock& clock) {
    std::vector<SpaceModel> out;
    if (body == nullptr || !body->is_object()) return out;
    const Json* data = json_fields::find(*body, "data");
    if (data == nullptr || !data->is_array()) return out;
    out.reserve(data->size());
    for (const Json& entry : *data) {
        if (!entry.is_object()) continue;
        try {
            out.push_back(readSpace(entry, clock, operation));
        } catch (const std::exception&) {
            // A space that cannot be read is left out; the others stay.
        }
    }
    return out;
}

Json SpaceRepositoryImpl::editBody(const SpaceModel& space, bool allowTemplateChange) {
    Json body = Json::object();
    body["name"] = space.name;
    body["description"] = space.description;
    body["isPrivate"] = space.isPrivate;
    body["visibility"] = space.visibility;
    body["type"] = std::string(space.type.name());
    if (allowTemplateChange) body["templateId"] = space.templateId ? Json(*space.templateId) : Json(nullptr);
    if (space.hasPeerViewingEnabled) body["peerViewingEnabled"] = space.peerViewingEnabled;
    if (space.hasReferralFormUrl) {
        body["referralFormUrl"] = space.referralFormUrl ? Json(*space.referralFormUrl) : Json(nullptr);
    }
    return body;
}

// ---------------------------------------------------------------------------
// Reads

Future<std::vector<SpaceModel>> SpaceRepositoryImpl::getSpaces() {
    return spaceList(api_, "/spaces",
                     {{"limit", {"20"}},
                      {"offset", {"0"}},
                      {"includePhoto", {"true"}},
                      {"includeMembers", {"true"}},
                      {"sortBy", {"updated_at"}},
                      {"sortOrder", {"desc"}}},
                     clock_, "getSpaces()", false);
}

Future<std::vector<SpaceModel>> SpaceRepositoryImpl::getUserSpaces(std::string userId) {
    return spaceList(api_, Endpoints::userSpaces(userId), {}, clock_, "getUserSpaces()", false);
}

Future<std::vector<SpaceModel>> SpaceRepositoryImpl::getDiscoverSpaces() {
    return spaceList(api_, "/spaces_discover", {}, clock_, "getDiscoverSpaces()", true);
}

Future<SpaceModel> SpaceRepositoryImpl::getSpaceById(std::string spaceId) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    auto pending = api->client()->get(Endpoints::space(spaceId));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) throw SpaceRequestException("Failed to get space by id (status: " + statusText(r.statusCode) + ")");
    const Json* body = bodyOf(r);
    if (body == nullptr) throw json_fields::JsonTypeError("space", "an object");
    co_return readSpace(*body, clock, "getSpaceById()");
}

Future<std::vector<SpaceModel>> SpaceRepositoryImpl::getSubspaces(std::string spaceId) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    auto pending = api->client()->get(Endpoints::spaceSubspaces(spaceId), {{"limit", {"20"}},
                                                                          {"offset", {"0"}},
                                                                          {"sortBy", {"created_at"}},
                                                                          {"sortOrder", {"desc"}}});
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) co_return std::vector<SpaceModel>{};
    const Json* body = bodyOf(r);
    if (body == nullptr || !body->is_object()) throw json_fields::JsonTypeError("subspaces", "an object");
    const Json* data = json_fields::nonNull(*body, "data");
    if (data == nullptr) co_return std::vector<SpaceModel>{};
    co_return decodeSpaceList(body, "getSubspaces()", clock);
}

// ---------------------------------------------------------------------------
// The space itself

Future<SpaceModel> SpaceRepositoryImpl::createSpace(SpaceModel space) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    auto pending = api->client()->post("/spaces", platform::RequestData::json(space.toJson()));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) throw SpaceRequestException("Failed to create space (status: " + statusText(r.statusCode) + ")");
    const Json* body = bodyOf(r);
    if (body == nullptr) throw json_fields::JsonTypeError("space", "an object");
    co_return readSpace(*body, clock, "createSpace()");
}

Future<bool> SpaceRepositoryImpl::updateSpace(SpaceModel space, bool allowTemplateChange) {
    auto api = api_;
    std::exception_ptr failure;
    int status = 0;
    const Json* body = nullptr;
    try {
        auto pending = api->client()->patch(Endpoints::space(space.id),
                                            platform::RequestData::json(editBody(space, allowTemplateChange)));
        auto r = co_await std::move(pending);
        if (okOrNoStatus(r.statusCode)) co_return true;
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    body = errorBody(failure, status);
    if (status >= 400 && status <= 499 && body != nullptr && body->is_object()) {
        const Json* error = json_fields::find(*body, "error");
        if (error != nullptr && error->is_string() && !text::isBlank(error->get_ref<const std::string&>())) {
            throw SpaceUpdateRejectedException(error->get<std::string>());
        }
    }
    co_return false;
}

Future<bool> SpaceRepositoryImpl::setSpacePhoto(std::string spaceId, std::string photoId) {
    auto api = api_;
    try {
        auto pending = api->client()->put(Endpoints::spacePhoto(spaceId),
                                          platform::RequestData::json(Json{{"photoId", photoId}}));
        auto r = co_await std::move(pending);
        co_return okOrNoStatus(r.statusCode);
    } catch (...) {
    }
    co_return false;
}

Future<bool> SpaceRepositoryImpl::deleteSpacePhoto(std::string spaceId) {
    auto api = api_;
    try {
        auto pending = api->client()->del(Endpoints::spacePhoto(spaceId));
        auto r = co_await std::move(pending);
        co_return okOrNoStatus(r.statusCode);
    } catch (...) {
    }
    co_return false;
}

// ---------------------------------------------------------------------------
// Joining and leaving

Future<SpaceJoinOutcome> SpaceRepositoryImpl::joinSpace(std::string spaceId) {
    auto api = api_;
    auto pending = api->client()->post(Endpoints::spaceJoin(spaceId));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200 && r.statusCode != 201) throw SpaceRequestException("Failed to join space: " + statusText(r.statusCode));
    const Json* body = bodyOf(r);
    if (body != nullptr && body->is_object()) {
        const Json* status = json_fields::find(*body, "status");
        const Json* already = json_fields::find(*body, "alreadyRequested");
        if ((status != nullptr && status->is_string() && *status == "pending") ||
            (already != nullptr && already->is_boolean() && already->get<bool>())) {
            co_return SpaceJoinOutcome::requested;
        }
    }
    co_return SpaceJoinOutcome::joined;
}

Future<bool> SpaceRepositoryImpl::requestToJoin(std::string spaceId, std::optional<std::string> message) {
    auto api = api_;
    Json body = Json::object();
    if (message) {
        if (std::string trimmed = text::trim(*message); !trimmed.empty()) body["message"] = trimmed;
    }
    auto pending = api->client()->post(Endpoints::spaceJoinRequests(spaceId), platform::RequestData::json(body));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200 && r.statusCode != 201) {
        throw SpaceRequestException("Failed to request to join: " + statusText(r.statusCode));
    }
    co_return true;
}

Future<void> SpaceRepositoryImpl::leaveSpace(std::string spaceId) {
    auto api = api_;
    platform::Options options;
    options.validateStatus = [](int status) { return status < 400 || status == 403; };
    auto pending = api->client()->post(Endpoints::spaceLeave(spaceId), {}, {}, std::move(options));
    auto r = co_await std::move(pending);
    if (r.statusCode == 200) co_return;
    if (r.statusCode == 403) {
        const Json* body = bodyOf(r);
        if (body != nullptr && body->is_object()) {
            const Json* error = json_fields::find(*body, "error");
            if (error != nullptr && error->is_string()) throw SpaceLeaveRestrictedException(error->get<std::string>());
        }
        throw SpaceLeaveRestrictedException("You cannot leave this space.");
    }
    throw SpaceRequestException("Failed to leave space: " + statusText(r.statusCode));
}

// ---------------------------------------------------------------------------
// Join requests and subspaces

Future<std::vector<SpaceJoinRequestModel>> SpaceRepositoryImpl::getJoinRequests(std::string spaceId) {
    auto api = api_;
    auto pending = api->client()->get(Endpoints::spaceJoinRequests(spaceId));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) throw SpaceRequestException("Failed to load join requests: " + statusText(r.statusCode));
    std::vector<SpaceJoinRequestModel> out;
    const Json* body = bodyOf(r);
    if (body == nullptr || !body->is_object()) co_return out;
    const Json* data = json_fields::find(*body, "data");
    if (data == nullptr || !data->is_array()) co_return out;
    for (const Json& entry : *data) {
        if (entry.is_object()) out.push_back(SpaceJoinRequestModel::fromJson(entry));
    }
    co_return out;
}

Future<void> SpaceRepositoryImpl::resolveJoinRequest(std::string spaceId, std::string requestId, bool approve) {
    auto api = api_;
    auto pending = api->client()->patch(Endpoints::spaceJoinRequest(spaceId, requestId),
                                        platform::RequestData::json(Json{{"action", approve ? "approve" : "deny"}}));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) throw SpaceRequestException("Failed to resolve join request: " + statusText(r.statusCode));
}

Future<SpaceModel> SpaceRepositoryImpl::createSubspace(SubspaceDraft draft) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    Json body = Json::object();
    body["name"] = draft.name;
    body["subspaceKind"] = std::string(draft.kind.wire());
    body["isPrivate"] = draft.isPrivate;
    if (draft.description) body["description"] = *draft.description;
    if (draft.startsAt) body["startsAt"] = draft.startsAt->toIso8601();
    if (draft.endsAt) body["endsAt"] = draft.endsAt->toIso8601();
    auto pending = api->client()->post(Endpoints::spaceSubspaces(draft.parentSpaceId), platform::RequestData::json(body));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200 && r.statusCode != 201) {
        throw SpaceRequestException("Failed to create subspace: " + statusText(r.statusCode));
    }
    const Json* answer = bodyOf(r);
    if (answer == nullptr) throw json_fields::JsonTypeError("space", "an object");
    co_return readSpace(*answer, clock, "createSubspace()");
}

// ---------------------------------------------------------------------------
// Members

Future<std::vector<EnrichedSpaceMember>> SpaceRepositoryImpl::getEnrichedMembers(std::string spaceId) {
    auto api = api_;
    auto pending = api->client()->get(Endpoints::spaceMembers(spaceId));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) throw SpaceRequestException("Failed to get enriched members: " + statusText(r.statusCode));
    std::vector<EnrichedSpaceMember> out;
    const Json* body = bodyOf(r);
    const Json* list = nullptr;
    if (body != nullptr && body->is_object()) list = json_fields::nonNull(*body, "members");
    else if (body != nullptr && body->is_array()) list = body;
    if (list == nullptr || !list->is_array()) co_return out;
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        try {
            out.push_back(EnrichedSpaceMember::fromJson(entry));
        } catch (const std::exception&) {
            // A row that cannot be read is skipped; the others stay.
        }
    }
    co_return out;
}

Future<void> SpaceRepositoryImpl::addMember(std::string spaceId, std::string userId, std::string role) {
    auto api = api_;
    auto pending = api->client()->post(Endpoints::spaceMembers(spaceId),
                                       platform::RequestData::json(Json{{"userId", userId}, {"role", role}}));
    auto r = co_await std::move(pending);
    if (r.statusCode != 201) throw SpaceRequestException("Failed to add member: " + statusText(r.statusCode));
}

Future<void> SpaceRepositoryImpl::updateMemberRole(std::string spaceId, std::string userId, SpaceRole role) {
    auto api = api_;
    auto pending = api->client()->put(Endpoints::spaceMember(spaceId, userId),
                                      platform::RequestData::json(Json{{"role", std::string(role.wire())}}));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) throw SpaceRequestException("Failed to update member role: " + statusText(r.statusCode));
}

Future<void> SpaceRepositoryImpl::removeMember(std::string spaceId, std::string userId) {
    auto api = api_;
    auto pending = api->client()->del(Endpoints::spaceMember(spaceId, userId));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) throw SpaceRequestException("Failed to remove member: " + statusText(r.statusCode));
}

Future<void> SpaceRepositoryImpl::transferOwnership(std::string spaceId, std::string newOwnerId) {
    auto api = api_;
    auto pending = api->client()->post(Endpoints::spaceOwner(spaceId),
                                       platform::RequestData::json(Json{{"userId", newOwnerId}}));
    auto r = co_await std::move(pending);
    if (r.statusCode != 200) throw SpaceRequestException("Failed to transfer ownership: " + statusText(r.statusCode));
}

// ---------------------------------------------------------------------------
// Portfolios

namespace {

[[noreturn]] void refusePortfolio(const Json* body) {
    std::optional<std::string> code;
    if (body != nullptr && body->is_object()) {
        const Json* c = json_fields::find(*body, "code");
        if (c != nullptr && c->is_string()) code = c->get<std::string>();
    }
    throw PortfolioAccessDeniedException(std::move(code));
}

}  // namespace

Future<StudentPortfolioResult> SpaceRepositoryImpl::getStudentPortfolio(std::string spaceId, std::string memberId,
                                                                        int limit, int offset) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get(Endpoints::spacePortfolio(spaceId, memberId),
                                          {{"limit", {std::to_string(limit)}}, {"offset", {std::to_string(offset)}}});
        auto r = co_await std::move(pending);
        if (r.statusCode == 403) refusePortfolio(bodyOf(r));
        if (r.statusCode != 200) throw SpaceRequestException("Failed to fetch portfolio: " + statusText(r.statusCode));
        const Json* body = bodyOf(r);
        if (body == nullptr) throw json_fields::JsonTypeError("portfolio", "an object");
        co_return StudentPortfolioResult::fromJson(*body, clock);
    } catch (...) {
        failure = std::current_exception();
    }
    int status = 0;
    const Json* body = errorBody(failure, status);
    if (status == 403) refusePortfolio(body);
    std::rethrow_exception(failure);
}

}  // namespace quorvane
