#include "app/repositories/follow/follow_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <unordered_set>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/space_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/json_fields.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"

namespace quorvane {
namespace {

using json_fields::Json;
using platform::Future;
using Client = std::shared_ptr<VexoInstance>;

class FollowReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A followers answer holding a follow of something else.
class MalformedFollowerResponse : public std::runtime_error {
public:
    MalformedFollowerResponse() : std::runtime_error("follower answer names another followed id") {}
};

void report(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("FollowRepository", function));
}

bool isNotFound(const std::exception_ptr& error) {
    if (auto* vexo = platform::errorAs<platform::VexoException>(error)) return vexo->statusCode() == 404;
    auto* other = platform::errorAs<std::exception>(error);
    return other && std::string(other->what()).find("404") != std::string::npos;
}

bool refused(const std::exception_ptr& error) {
    auto* vexo = platform::errorAs<platform::VexoException>(error);
    return vexo && vexo->type == platform::VexoExceptionType::badResponse && vexo->statusCode() != 0;
}

// A 200 answer must be a bare list of follow objects.
std::vector<FollowModel> followsOf(const platform::Response& r) {
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_array()) throw FollowReadError("follow answer is not a list");
    std::vector<FollowModel> out;
    out.reserve(body->size());
    for (const Json& element : *body) out.push_back(FollowModel::fromJson(element));
    return out;
}

enum class Read { following, followers, connectRequests };

Future<std::vector<FollowModel>> read(Client api, Read kind, std::string id) {
    const char* function = kind == Read::following   ? "getFollowing()"
                           : kind == Read::followers ? "getFollowers()"
                                                     : "getConnectRequests()";
    std::string path = kind == Read::following   ? "/follows/" + Endpoints::seg(id)
                       : kind == Read::followers ? "/follows/by_following_id/" + Endpoints::seg(id)
                                                 : "/follows/connect/" + Endpoints::seg(id);
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->get(path);
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200) {
            if (kind == Read::followers) co_return std::vector<FollowModel>{};
            throw FollowReadError(std::string(kind == Read::following ? "Failed to get following (status: "
                                                                      : "Failed to get connect requests (status: ") +
                                  std::to_string(r.statusCode) + ")");
        }
        std::vector<FollowModel> follows = followsOf(r);
        if (kind == Read::followers) {
            for (const auto& f : follows) {
                if (f.followingId != id) throw MalformedFollowerResponse();
            }
        }
        if (kind == Read::connectRequests) {
            std::unordered_set<FollowModel> seen;
            std::vector<FollowModel> unique;
            for (auto& f : follows) {
                if (seen.insert(f).second) unique.push_back(std::move(f));
            }
            follows = std::move(unique);
        }
        co_return follows;
    } catch (...) {
        failure = std::current_exception();
    }
    // A followers read refused by the server is simply empty.
    if (!isNotFound(failure) && !(kind == Read::followers && refused(failure))) report(failure, function);
    co_return std::vector<FollowModel>{};
}

// The backend's own statuses reach the write code; a 401 still goes
// through the session's refresh.
platform::Options ownStatuses() {
    platform::Options options;
    options.validateStatus = [](int status) { return status != 401; };
    options.followRedirects = false;
    return options;
}

bool succeeded(const platform::Response& r) {
    const Json* body = r.data.json();
    return body != nullptr && body->is_object() && body->value("success", false) == true;
}

class FollowWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AcceptNotFound : public std::runtime_error {
public:
    AcceptNotFound() : std::runtime_error("no pending connect request") {}
};

Future<bool> postFollow(Client api, FollowModel follow) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->post("/follows", platform::RequestData::json(follow.toJson()), {},
                                                   ownStatuses());
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200) throw FollowWriteError("Failed to create follow (status: " + std::to_string(r.statusCode) + ")");
        co_return succeeded(r);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "createFollow()");
    co_return false;
}

Future<ConnectRequestOutcome> postConnect(Client api, FollowModel request) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->post("/follows", platform::RequestData::json(request.toJson()), {},
                                                   ownStatuses());
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode == 302) co_return ConnectRequestOutcome::alreadyRequested;
        if (r.statusCode != 200 || !succeeded(r)) co_return ConnectRequestOutcome::failed;
        co_return r.data.json()->value("autoAccepted", false) == true ? ConnectRequestOutcome::autoAccepted
                                                                       : ConnectRequestOutcome::requested;
    } catch (...) {
        failure = std::current_exception();
    }
    if (platform::responseStatusOf(failure) == 302) co_return ConnectRequestOutcome::alreadyRequested;
    report(failure, "requestConnect()");
    co_return ConnectRequestOutcome::failed;
}

Future<bool> restAccept(Client api, std::string requesterId) {
    auto pendingResponse = api->client()->post("/follows/connect/" + Endpoints::seg(requesterId) + "/accept", {}, {},
                                               ownStatuses());
    platform::Response r = co_await std::move(pendingResponse);
    if (r.statusCode == 404) throw AcceptNotFound();
    if (r.statusCode != 200) throw FollowWriteError("Failed to accept connect request (status: " + std::to_string(r.statusCode) + ")");
    co_return true;
}

Future<bool> grpcAccept(std::shared_ptr<SpaceServiceClient> client, std::string requesterId) {
    if (!client) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    vorn::v1::AcceptConnectRequest request;
    request.set_requester_id(requesterId);
    auto pendingResponse = client->acceptConnect(request);
    vorn::v1::AcceptConnectResponse response = co_await std::move(pendingResponse);
    if (auto error = parseInBandError(response.error())) {
        if (error->canonical == CanonicalReason::notFound) throw AcceptNotFound();
        if (auto status = inBandErrorToGrpcError(response.error())) throw *status;
        throw FollowWriteError(response.error());
    }
    co_return true;
}

Future<bool> acceptRequest(Client api, std::shared_ptr<RestFallback> dispatch,
                           FollowRepositoryImpl::SpaceClientSupplier space, std::string requesterId) {
    std::exception_ptr failure;
    try {
        if (!dispatch) {
            auto pendingRest = restAccept(api, requesterId);
            co_return co_await std::move(pendingRest);
        }
        auto pendingWrite = dispatch->write(
            GrpcArea::spaces, [space, requesterId] { return grpcAccept(space ? space() : nullptr, requesterId); },
            true, "acceptConnect", [api, requesterId] { return restAccept(api, requesterId); });
        co_return co_await std::move(pendingWrite);
    } catch (const AcceptNotFound&) {
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (grpcStatusCodeOf(failure) == static_cast<int>(GrpcStatusCode::notFound)) co_return false;
    report(failure, "acceptConnectRequest()");
    co_return false;
}

Future<bool> deleteFollowRequest(Client api, std::string followId) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->del("/follows/" + Endpoints::seg(followId), {}, {}, ownStatuses());
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200)
            throw FollowWriteError("Failed to delete follow (status: " + std::to_string(r.statusCode) + ")");
        co_return succeeded(r);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "deleteFollowById()");
    co_return false;
}

// A bulk or described delete: 200 (or 204) is taken, anything else reported.
Future<bool> deleteWhere(Client api, std::string path, platform::RequestData body, const char* function) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->del(std::move(path), std::move(body), {}, ownStatuses());
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200 && r.statusCode != 204)
            throw FollowWriteError("Failed to delete follows (status: " + std::to_string(r.statusCode) + ")");
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, function);
    co_return false;
}

}  // namespace

Future<bool> FollowRepositoryImpl::deleteFollow(FollowModel follow) {
    return deleteWhere(api_, "/follows", platform::RequestData::json(follow.toJson()), "deleteFollow()");
}

Future<bool> FollowRepositoryImpl::deleteFollowsByFollowingId(std::string followingId) {
    return deleteWhere(api_, "/follows/by_following_id/" + Endpoints::seg(followingId), {},
                       "deleteFollowsByFollowingId()");
}

FollowRepositoryImpl::FollowRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                                           SpaceClientSupplier space)
    : api_(std::move(api)), dispatch_(std::move(dispatch)), space_(std::move(space)) {}

Future<bool> FollowRepositoryImpl::createFollow(FollowModel follow) { return postFollow(api_, std::move(follow)); }

Future<ConnectRequestOutcome> FollowRepositoryImpl::requestConnect(FollowModel request) {
    return postConnect(api_, std::move(request));
}

Future<bool> FollowRepositoryImpl::acceptConnectRequest(std::string requesterId) {
    return acceptRequest(api_, dispatch_, space_, std::move(requesterId));
}

Future<bool> FollowRepositoryImpl::deleteFollowById(std::string followId) {
    return deleteFollowRequest(api_, std::move(followId));
}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getFollowing(std::string memberId) {
    return read(api_, Read::following, std::move(memberId));
}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getFollowers(std::string followedId) {
    return read(api_, Read::followers, std::move(followedId));
}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getConnectRequests(std::string memberId) {
    return read(api_, Read::connectRequests, std::move(memberId));
}

namespace {

Future<std::map<std::string, std::vector<FollowModel>>> fetchFollowersBatch(Client api, std::vector<std::string> targetIds,
                                                                             FollowKind targetKind) {
    using ByTarget = std::map<std::string, std::vector<FollowModel>>;
    if (targetIds.empty()) co_return ByTarget{};
    {
        auto pending = api->client()->post(
            "/follows/batch/by_following_ids",
            platform::RequestData::json(Json{{"followingIds", targetIds}, {"followType", std::string(targetKind.name())}}));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200) throw FollowReadError("Failed to get followers batch (status: " + std::to_string(r.statusCode) + ")");
        const Json* body = r.data.json();
        const Json* data = body && body->is_object() ? json_fields::find(*body, "data") : nullptr;
        if (data == nullptr || !data->is_object()) throw FollowReadError("followers batch answer has no data map");
        ByTarget out;
        for (auto it = data->begin(); it != data->end(); ++it) {
            if (!it->is_array()) continue;
            std::vector<FollowModel> list;
            for (const Json& element : *it) {
                if (element.is_object()) list.push_back(FollowModel::fromJson(element));
            }
            out[it.key()] = std::move(list);
        }
        co_return out;
    }
}

}  // namespace

Future<std::map<std::string, std::vector<FollowModel>>> FollowRepositoryImpl::getFollowersBatch(
    std::vector<std::string> targetIds, FollowKind targetKind) {
    using ByTarget = std::map<std::string, std::vector<FollowModel>>;
    // readFollowersBatch has reported the failure.
    try {
        auto pending = readFollowersBatch(std::move(targetIds), targetKind);
        co_return co_await std::move(pending);
    } catch (...) {
        platform::noteIgnoredFailure("followers batch read", std::current_exception());
    }
    co_return ByTarget{};
}

Future<std::map<std::string, std::vector<FollowModel>>> FollowRepositoryImpl::readFollowersBatch(
    std::vector<std::string> targetIds, FollowKind targetKind) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = fetchFollowersBatch(api, std::move(targetIds), targetKind);
        co_return co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getFollowersBatch()");
    std::rethrow_exception(failure);
}

}  // namespace quorvane
