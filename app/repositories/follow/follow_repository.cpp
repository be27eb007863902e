#include "app/repositories/follow/follow_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/space_read_checks.h"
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

// Decided on the answer's status alone: an error text that merely holds
// "404" is still a failure.
bool isNotFound(const std::exception_ptr& error) {
    auto* vexo = platform::errorAs<platform::VexoException>(error);
    return vexo && vexo->statusCode() == 404;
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

const char* functionOf(Read kind) {
    return kind == Read::following   ? "getFollowing()"
           : kind == Read::followers ? "getFollowers()"
                                     : "getConnectRequests()";
}

// First occurrence kept, in order.
std::vector<FollowModel> uniqueFollows(std::vector<FollowModel> follows) {
    std::unordered_set<FollowModel> seen;
    std::vector<FollowModel> unique;
    for (auto& f : follows) {
        if (seen.insert(f).second) unique.push_back(std::move(f));
    }
    return unique;
}

// The REST leg of a read; raises what the reporting wrapper judges.
Future<std::vector<FollowModel>> restRead(Client api, Read kind, std::string id) {
    std::string path = kind == Read::following   ? "/follows/" + Endpoints::seg(id)
                       : kind == Read::followers ? "/follows/by_following_id/" + Endpoints::seg(id)
                                                 : "/follows/connect/" + Endpoints::seg(id);
    auto pendingResponse = api->client()->get(path);
    platform::Response r = co_await std::move(pendingResponse);
    if (r.statusCode == 404) co_return std::vector<FollowModel>{};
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
    if (kind == Read::connectRequests) follows = uniqueFollows(std::move(follows));
    co_return follows;
}

FollowModel followOfMessage(const vorn::v1::Follow& f) {
    return FollowModel{f.id(), f.follower_id(), f.following_id(),
                       f.has_follow_type() ? FollowKind::fromJson(f.follow_type()) : FollowKind(FollowKind::unknown)};
}

template <class Messages>
std::vector<FollowModel> followsOfMessages(const Messages& messages) {
    std::vector<FollowModel> out;
    out.reserve(static_cast<std::size_t>(messages.size()));
    for (const auto& f : messages) out.push_back(followOfMessage(f));
    return out;
}

template <class Call>
void needCall(const Call& call) {
    if (!call) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
}

[[noreturn]] void throwInBand(const InBandError&, const std::string& text) {
    throwForGrpcResponseError(text);
    throw GrpcResponseStateError();
}

Future<std::vector<FollowModel>> grpcRead(FollowGrpcCalls calls, Read kind, std::string id) {
    if (kind == Read::following) {
        needCall(calls.listFollowing);
        vorn::v1::ListFollowingRequest request;
        request.set_user_id(id);
        auto pending = calls.listFollowing(std::move(request));
        vorn::v1::ListFollowingResponse response = co_await std::move(pending);
        throwForGrpcResponseError(response.error());
        co_return followsOfMessages(response.follows());
    }
    if (kind == Read::connectRequests) {
        needCall(calls.listConnectRequests);
        vorn::v1::ListConnectRequestsRequest request;
        request.set_user_id(id);
        auto pending = calls.listConnectRequests(std::move(request));
        vorn::v1::ListConnectRequestsResponse response = co_await std::move(pending);
        throwForGrpcResponseError(response.error());
        co_return uniqueFollows(followsOfMessages(response.follows()));
    }
    needCall(calls.listFollowers);
    vorn::v1::ListFollowersRequest request;
    request.set_following_id(id);
    auto pending = calls.listFollowers(std::move(request));
    vorn::v1::ListFollowersResponse response = co_await std::move(pending);
    FollowersRead checked = readFollowers(response, id);
    if (auto* error = std::get_if<InBandError>(&checked)) throwInBand(*error, response.error());
    if (std::holds_alternative<SpaceReadFailure>(checked)) throw MalformedFollowerResponse();
    co_return followsOfMessages(std::get<std::vector<vorn::v1::Follow>>(checked));
}

bool onlyMalformed(std::exception_ptr error) {
    return platform::errorAs<MalformedFollowerResponse>(error) != nullptr;
}

Future<std::vector<FollowModel>> read(Client api, std::shared_ptr<RestFallback> dispatch, FollowGrpcCalls calls,
                                      Read kind, std::string id, bool grpcAllowed) {
    std::exception_ptr failure;
    try {
        if (!dispatch || !grpcAllowed) {
            auto pendingRest = restRead(api, kind, id);
            co_return co_await std::move(pendingRest);
        }
        ReadOptions<std::vector<FollowModel>> options;
        options.equals = [](const std::vector<FollowModel>& rest, const std::vector<FollowModel>& grpc) {
            return sameFollows(rest, grpc);
        };
        if (kind == Read::followers) options.recoverableError = onlyMalformed;
        const char* operation = kind == Read::following   ? "listFollowing"
                                : kind == Read::followers ? "listFollowers"
                                                          : "listConnectRequests";
        auto pendingRead = dispatch->read(
            GrpcArea::spaces, [calls, kind, id] { return grpcRead(calls, kind, id); }, operation,
            [api, kind, id] { return restRead(api, kind, id); }, std::move(options));
        co_return co_await std::move(pendingRead);
    } catch (...) {
        failure = std::current_exception();
    }
    // A followers read refused by the server is simply empty.
    if (!isNotFound(failure) && !(kind == Read::followers && refused(failure))) report(failure, functionOf(kind));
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
    if (r.statusCode != 200) co_return false;
    const Json* body = r.data.json();
    co_return body != nullptr && body->is_object() && body->value("connected", false) == true;
}

// The write-result rule: no error is true, a miss false, anything else raised.
bool judgedWrite(const std::string& errorText) {
    const WriteOutcome outcome = judgeWrite(errorText);
    if (outcome.result == WriteResult::changed) return true;
    if (outcome.result == WriteResult::unchanged) return false;
    throwForGrpcResponseError(errorText);
    throw GrpcResponseStateError();
}

Future<bool> grpcAccept(FollowGrpcCalls calls, std::string requesterId) {
    needCall(calls.acceptConnect);
    vorn::v1::AcceptConnectRequest request;
    request.set_requester_id(requesterId);
    auto pendingResponse = calls.acceptConnect(std::move(request));
    vorn::v1::AcceptConnectResponse response = co_await std::move(pendingResponse);
    co_return judgedWrite(response.error());
}

// REST alone without a dispatcher; otherwise by the spaces write mode.
Future<bool> spacesWrite(const std::shared_ptr<RestFallback>& dispatch, BackendCall<bool> grpc, bool idempotent,
                         std::string operation, BackendCall<bool> rest) {
    if (!dispatch) return rest();
    return dispatch->write(GrpcArea::spaces, std::move(grpc), idempotent, std::move(operation), std::move(rest));
}

Future<bool> acceptRequest(Client api, std::shared_ptr<RestFallback> dispatch, FollowGrpcCalls calls,
                           std::string requesterId) {
    std::exception_ptr failure;
    try {
        auto pendingWrite = spacesWrite(
            dispatch, [calls, requesterId] { return grpcAccept(calls, requesterId); }, false, "acceptConnect",
            [api, requesterId] { return restAccept(api, requesterId); });
        co_return co_await std::move(pendingWrite);
    } catch (const AcceptNotFound&) {
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isNotFound(failure)) co_return false;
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

namespace {

Future<bool> restDeleteFollow(Client api, FollowModel follow) {
    auto pendingResponse =
        api->client()->del("/follows", platform::RequestData::json(follow.toJson()), {}, ownStatuses());
    platform::Response r = co_await std::move(pendingResponse);
    if (r.statusCode != 200 && r.statusCode != 204)
        throw FollowWriteError("failed to delete follow (status: " + std::to_string(r.statusCode) + ")");
    co_return true;
}

Future<bool> grpcDeleteFollow(FollowGrpcCalls calls, FollowModel follow) {
    needCall(calls.deleteFollow);
    vorn::v1::DeleteFollowRequest request;
    request.set_following_id(follow.followingId);
    request.set_follow_type(std::string(follow.followType.name()));
    auto pendingResponse = calls.deleteFollow(std::move(request));
    vorn::v1::DeleteFollowResponse response = co_await std::move(pendingResponse);
    // The outcome of a judged miss is not used: the follow is gone either way.
    (void)judgedWrite(response.error());
    co_return true;
}

Future<bool> removeFollow(Client api, std::shared_ptr<RestFallback> dispatch, FollowGrpcCalls calls,
                          FollowModel follow) {
    std::exception_ptr failure;
    try {
        auto pendingWrite = spacesWrite(
            dispatch, [calls, follow] { return grpcDeleteFollow(calls, follow); }, true, "deleteFollow",
            [api, follow] { return restDeleteFollow(api, follow); });
        co_return co_await std::move(pendingWrite);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "deleteFollow()");
    co_return false;
}

}  // namespace

Future<bool> FollowRepositoryImpl::deleteFollow(FollowModel follow) {
    return removeFollow(api_, dispatch_, grpc_, std::move(follow));
}

Future<bool> FollowRepositoryImpl::deleteFollowsByFollowingId(std::string followingId) {
    return deleteWhere(api_, "/follows/by_following_id/" + Endpoints::seg(followingId), {},
                       "deleteFollowsByFollowingId()");
}

namespace {

// Each call resolves the client on the shared channel when it starts.
FollowGrpcCalls callsOver(FollowRepositoryImpl::SpaceClientSupplier space) {
    FollowGrpcCalls calls;
    if (!space) return calls;
    auto client = [space] {
        auto c = space();
        if (!c) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
        return c;
    };
    calls.listFollowing = [client](vorn::v1::ListFollowingRequest r) { return client()->listFollowing(r); };
    calls.listConnectRequests = [client](vorn::v1::ListConnectRequestsRequest r) {
        return client()->listConnectRequests(r);
    };
    calls.listFollowers = [client](vorn::v1::ListFollowersRequest r) { return client()->listFollowers(r); };
    calls.batchListFollowers = [client](vorn::v1::BatchListFollowersRequest r) {
        return client()->batchListFollowers(r);
    };
    calls.deleteFollow = [client](vorn::v1::DeleteFollowRequest r) { return client()->deleteFollow(r); };
    calls.acceptConnect = [client](vorn::v1::AcceptConnectRequest r) { return client()->acceptConnect(r); };
    return calls;
}

}  // namespace

FollowRepositoryImpl::FollowRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                                           SpaceClientSupplier space)
    : FollowRepositoryImpl(std::move(api), std::move(dispatch), callsOver(std::move(space))) {}

FollowRepositoryImpl::FollowRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                                           FollowGrpcCalls calls)
    : api_(std::move(api)), dispatch_(std::move(dispatch)), grpc_(std::move(calls)) {}

Future<bool> FollowRepositoryImpl::createFollow(FollowModel follow) { return postFollow(api_, std::move(follow)); }

Future<ConnectRequestOutcome> FollowRepositoryImpl::requestConnect(FollowModel request) {
    return postConnect(api_, std::move(request));
}

Future<bool> FollowRepositoryImpl::acceptConnectRequest(std::string requesterId) {
    return acceptRequest(api_, dispatch_, grpc_, std::move(requesterId));
}

Future<bool> FollowRepositoryImpl::deleteFollowById(std::string followId) {
    return deleteFollowRequest(api_, std::move(followId));
}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getFollowing(std::string memberId) {
    return read(api_, dispatch_, grpc_, Read::following, std::move(memberId), true);
}

// Without a target kind the read stays on REST whatever the area's mode.
Future<std::vector<FollowModel>> FollowRepositoryImpl::getFollowers(std::string followedId) {
    return read(api_, dispatch_, grpc_, Read::followers, std::move(followedId), false);
}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getFollowers(std::string followedId, FollowerTargetKind) {
    return read(api_, dispatch_, grpc_, Read::followers, std::move(followedId), true);
}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getConnectRequests(std::string memberId) {
    return read(api_, dispatch_, grpc_, Read::connectRequests, std::move(memberId), true);
}

bool sameFollows(const std::vector<FollowModel>& a, const std::vector<FollowModel>& b) {
    if (a.size() != b.size()) return false;
    std::unordered_map<FollowModel, std::size_t> counts;
    for (const auto& f : a) ++counts[f];
    for (const auto& f : b) {
        auto it = counts.find(f);
        if (it == counts.end() || it->second == 0) return false;
        if (--it->second == 0) counts.erase(it);
    }
    return counts.empty();
}

bool sameFollowerBatches(const std::map<std::string, std::vector<FollowModel>>& rest,
                         const std::map<std::string, std::vector<FollowModel>>& grpc,
                         const std::vector<std::string>& asked) {
    const std::set<std::string> keys(asked.begin(), asked.end());
    auto hasExactly = [&keys](const std::map<std::string, std::vector<FollowModel>>& m) {
        if (m.size() != keys.size()) return false;
        for (const auto& [k, v] : m) {
            if (keys.count(k) == 0) return false;
        }
        return true;
    };
    if (!hasExactly(rest) || !hasExactly(grpc)) return false;
    for (const auto& id : keys) {
        if (!sameFollows(rest.at(id), grpc.at(id))) return false;
    }
    return true;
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

using ByTarget = std::map<std::string, std::vector<FollowModel>>;

// The call answers every kind of follow; the batch is asked for one, as
// the REST route's "followType" filters it.
Future<ByTarget> grpcFollowersBatch(FollowGrpcCalls calls, std::vector<std::string> targetIds, FollowKind kind) {
    needCall(calls.batchListFollowers);
    vorn::v1::BatchListFollowersRequest request;
    for (const auto& id : targetIds) request.add_following_ids(id);
    auto pending = calls.batchListFollowers(std::move(request));
    vorn::v1::BatchListFollowersResponse response = co_await std::move(pending);
    BatchFollowersRead checked = readBatchFollowers(response, targetIds);
    if (auto* error = std::get_if<InBandError>(&checked)) throwInBand(*error, response.error());
    if (std::holds_alternative<SpaceReadFailure>(checked)) throw MalformedFollowerResponse();
    ByTarget out;
    for (const auto& [id, follows] : std::get<std::map<std::string, std::vector<vorn::v1::Follow>>>(checked)) {
        std::vector<FollowModel> ofKind = followsOfMessages(follows);
        std::erase_if(ofKind, [&](const FollowModel& f) { return f.followType != kind; });
        out[id] = std::move(ofKind);
    }
    co_return out;
}

Future<ByTarget> dispatchedFollowersBatch(Client api, std::shared_ptr<RestFallback> dispatch, FollowGrpcCalls calls,
                                          std::vector<std::string> targetIds, FollowKind kind) {
    if (targetIds.empty()) co_return ByTarget{};
    std::exception_ptr failure;
    try {
        ReadOptions<ByTarget> options;
        options.equals = [targetIds](const ByTarget& rest, const ByTarget& grpc) {
            return sameFollowerBatches(rest, grpc, targetIds);
        };
        options.recoverableError = onlyMalformed;
        auto pendingRead = dispatch->read(
            GrpcArea::spaces, [calls, targetIds, kind] { return grpcFollowersBatch(calls, targetIds, kind); },
            "batchListFollowers", [api, targetIds, kind] { return fetchFollowersBatch(api, targetIds, kind); },
            std::move(options));
        co_return co_await std::move(pendingRead);
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getFollowersBatch()");
    co_return ByTarget{};
}

}  // namespace

Future<std::map<std::string, std::vector<FollowModel>>> FollowRepositoryImpl::getFollowersBatch(
    std::vector<std::string> targetIds, FollowKind kind, FollowerTargetKind) {
    if (!dispatch_) return getFollowersBatch(std::move(targetIds), kind);
    return dispatchedFollowersBatch(api_, dispatch_, grpc_, std::move(targetIds), kind);
}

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
