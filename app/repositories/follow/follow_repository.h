#pragma once
// The backend's follow relations: who a member follows, who follows a
// member or a thing, and the pending connect requests; and the writes that
// make, accept and remove them. Nothing here raises: a failed read is
// reported and gives an empty list, a failed write is reported and answers
// false (or `failed`).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/models/follow/follow_model.h"
#include "platform/async/future.h"
#include "vorn/v1/space_service.pb.h"

namespace quorvane {

class RestFallback;
class SpaceServiceClient;
class VexoInstance;

enum class ConnectRequestOutcome { requested, autoAccepted, alreadyRequested, failed };

class FollowRepository {
public:
    virtual ~FollowRepository() = default;
    // The follows the member makes.
    virtual platform::Future<std::vector<FollowModel>> getFollowing(std::string memberId) = 0;
    // The follows whose followed id is `followedId`.
    virtual platform::Future<std::vector<FollowModel>> getFollowers(std::string followedId) = 0;
    // The same with what the followed thing is, which lets the read go over
    // gRPC when the spaces area says so.
    virtual platform::Future<std::vector<FollowModel>> getFollowers(std::string followedId,
                                                                    FollowerTargetKind targetKind) {
        (void)targetKind;
        return getFollowers(std::move(followedId));
    }
    // Pending connect requests sent and received, without repeats.
    virtual platform::Future<std::vector<FollowModel>> getConnectRequests(std::string memberId) = 0;
    // The follows of each target of `targetKind` (likes of posts), by target
    // id; targets without any may be absent. Empty for an empty list and on
    // any failure, which is reported.
    virtual platform::Future<std::map<std::string, std::vector<FollowModel>>> getFollowersBatch(
        std::vector<std::string> targetIds, FollowKind targetKind) {
        (void)targetIds;
        (void)targetKind;
        return platform::Future<std::map<std::string, std::vector<FollowModel>>>::ready({});
    }

    virtual platform::Future<std::map<std::string, std::vector<FollowModel>>> getFollowersBatch(
        std::vector<std::string> targetIds, FollowKind kind, FollowerTargetKind targetKind) {
        (void)targetKind;
        return getFollowersBatch(std::move(targetIds), kind);
    }

    // The same read with its failure passed on (reported first), for a
    // caller that must tell "nobody follows" from "could not read".
    virtual platform::Future<std::map<std::string, std::vector<FollowModel>>> readFollowersBatch(
        std::vector<std::string> targetIds, FollowKind targetKind) {
        return getFollowersBatch(std::move(targetIds), targetKind);
    }

    // True only when the backend took the follow.
    virtual platform::Future<bool> createFollow(FollowModel follow) = 0;
    // A follow of kind connect: sent, accepted at once (the other member had
    // asked too), already pending, or failed.
    virtual platform::Future<ConnectRequestOutcome> requestConnect(FollowModel request) = 0;
    // Accepts the pending request of `requesterId`; false when there is none.
    virtual platform::Future<bool> acceptConnectRequest(std::string requesterId) = 0;
    virtual platform::Future<bool> deleteFollowById(std::string followId) = 0;
    // Removes the like or follow the record describes (its follower, followed
    // id and kind); true when the backend took it.
    virtual platform::Future<bool> deleteFollow(FollowModel follow) {
        (void)follow;
        return platform::Future<bool>::ready(false);
    }
    // Every follow of that post or member, likes included.
    virtual platform::Future<bool> deleteFollowsByFollowingId(std::string followingId) {
        (void)followingId;
        return platform::Future<bool>::ready(false);
    }
};

// The six SpaceService calls the follows use; each may be empty (no
// channel), which fails that call as unavailable.
struct FollowGrpcCalls {
    template <class Request, class Response>
    using Call = std::function<platform::Future<Response>(Request)>;
    Call<vorn::v1::ListFollowingRequest, vorn::v1::ListFollowingResponse> listFollowing;
    Call<vorn::v1::ListConnectRequestsRequest, vorn::v1::ListConnectRequestsResponse> listConnectRequests;
    Call<vorn::v1::ListFollowersRequest, vorn::v1::ListFollowersResponse> listFollowers;
    Call<vorn::v1::BatchListFollowersRequest, vorn::v1::BatchListFollowersResponse> batchListFollowers;
    Call<vorn::v1::DeleteFollowRequest, vorn::v1::DeleteFollowResponse> deleteFollow;
    Call<vorn::v1::AcceptConnectRequest, vorn::v1::AcceptConnectResponse> acceptConnect;
};

// Over REST on the API client, or, where the dispatcher of the spaces area
// says so, over SpaceService with REST behind it.
class FollowRepositoryImpl final : public FollowRepository {
public:
    using SpaceClientSupplier = std::function<std::shared_ptr<SpaceServiceClient>()>;
    // The calls resolve the client from `space` at the moment of each call.
    explicit FollowRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch = nullptr,
                                  SpaceClientSupplier space = nullptr);
    FollowRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                         FollowGrpcCalls calls);

    using FollowRepository::getFollowers;
    using FollowRepository::getFollowersBatch;

    platform::Future<std::vector<FollowModel>> getFollowing(std::string memberId) override;
    platform::Future<std::vector<FollowModel>> getFollowers(std::string followedId) override;
    platform::Future<std::vector<FollowModel>> getFollowers(std::string followedId,
                                                            FollowerTargetKind targetKind) override;
    platform::Future<std::vector<FollowModel>> getConnectRequests(std::string memberId) override;
    platform::Future<std::map<std::string, std::vector<FollowModel>>> getFollowersBatch(
        std::vector<std::string> targetIds, FollowKind targetKind) override;
    platform::Future<std::map<std::string, std::vector<FollowModel>>> getFollowersBatch(
        std::vector<std::string> targetIds, FollowKind kind, FollowerTargetKind targetKind) override;
    platform::Future<std::map<std::string, std::vector<FollowModel>>> readFollowersBatch(
        std::vector<std::string> targetIds, FollowKind targetKind) override;
    platform::Future<bool> createFollow(FollowModel follow) override;
    platform::Future<ConnectRequestOutcome> requestConnect(FollowModel request) override;
    platform::Future<bool> acceptConnectRequest(std::string requesterId) override;
    platform::Future<bool> deleteFollowById(std::string followId) override;
    platform::Future<bool> deleteFollow(FollowModel follow) override;
    platform::Future<bool> deleteFollowsByFollowingId(std::string followingId) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> dispatch_;
    FollowGrpcCalls grpc_;
};

// Whether the two lists hold the same follows the same number of times, in
// any order.
bool sameFollows(const std::vector<FollowModel>& a, const std::vector<FollowModel>& b);
// Both maps have exactly `asked` as keys and the same follows under each.
bool sameFollowerBatches(const std::map<std::string, std::vector<FollowModel>>& rest,
                         const std::map<std::string, std::vector<FollowModel>>& grpc,
                         const std::vector<std::string>& asked);

}  // namespace quorvane
