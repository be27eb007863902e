#pragma once
// The backend's follow relations: who a member follows, who follows a
// member or a thing, and the pending connect requests. Reads never raise:
// a failure is reported and gives an empty list.
#include <memory>
#include <string>
#include <vector>

#include "app/models/follow/follow_model.h"
#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

class FollowRepository {
public:
    virtual ~FollowRepository() = default;
    // The follows the member makes.
    virtual platform::Future<std::vector<FollowModel>> getFollowing(std::string memberId) = 0;
    // The follows whose followed id is `followedId`.
    virtual platform::Future<std::vector<FollowModel>> getFollowers(std::string followedId) = 0;
    // Pending connect requests sent and received, without repeats.
    virtual platform::Future<std::vector<FollowModel>> getConnectRequests(std::string memberId) = 0;
};

// Over REST on the API client.
class FollowRepositoryImpl final : public FollowRepository {
public:
    explicit FollowRepositoryImpl(std::shared_ptr<VexoInstance> api);

    platform::Future<std::vector<FollowModel>> getFollowing(std::string memberId) override;
    platform::Future<std::vector<FollowModel>> getFollowers(std::string followedId) override;
    platform::Future<std::vector<FollowModel>> getConnectRequests(std::string memberId) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
