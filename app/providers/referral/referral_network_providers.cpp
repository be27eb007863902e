#include "app/providers/referral/referral_network_providers.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "app/models/follow/follow_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

FollowModel referralFollow(std::string viewerId, std::string colleagueId) {
    FollowModel follow;
    follow.id = "";
    follow.followerId = std::move(viewerId);
    follow.followingId = std::move(colleagueId);
    follow.followType = FollowKind::referral;
    return follow;
}

platform::Future<ReferralNetwork> loadNetwork(std::shared_ptr<VexoInstance> api) {
    platform::Response response;
    try {
        auto pending = api->client()->get("/users/me/referrals");
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        if (e.statusCode() == 404) co_return ReferralNetwork::notOffered();
        throw;
    }
    const Json* body = response.data.json();
    if (body == nullptr || !body->is_object()) co_return ReferralNetwork{};
    co_return ReferralNetwork::fromJson(*body);
}

platform::Future<void> removeFollow(std::shared_ptr<FollowRepository> follows, FollowModel follow) {
    auto pending = follows->deleteFollow(std::move(follow));
    co_await std::move(pending);
}

platform::Future<void> sendHidden(std::shared_ptr<VexoInstance> api, std::string followId, bool hidden) {
    const std::string path = referralHiddenPath(followId);
    if (hidden) {
        auto pending = api->client()->put(path);
        co_await std::move(pending);
    } else {
        auto pending = api->client()->del(path);
        co_await std::move(pending);
    }
}

platform::Future<bool> addThenReload(std::shared_ptr<ReferralNetworkController> self, std::shared_ptr<ReferralApi> api,
                                     std::string viewerId, std::string colleagueId) {
    auto pending = api->add(std::move(viewerId), std::move(colleagueId));
    const bool added = co_await std::move(pending);
    if (added) self->reloadNetwork();
    co_return added;
}

}  // namespace

std::string referralHiddenPath(const std::string& followId) {
    return "/users/me/referrals/" + Endpoints::seg(followId) + "/hidden";
}

ReferralApiImpl::ReferralApiImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<FollowRepository> follows)
    : api_(std::move(api)), follows_(std::move(follows)) {}

platform::Future<ReferralNetwork> ReferralApiImpl::load() { return loadNetwork(api_); }

platform::Future<bool> ReferralApiImpl::add(std::string viewerId, std::string colleagueId) {
    return follows_->createFollow(referralFollow(std::move(viewerId), std::move(colleagueId)));
}

platform::Future<void> ReferralApiImpl::remove(std::string viewerId, std::string colleagueId) {
    return removeFollow(follows_, referralFollow(std::move(viewerId), std::move(colleagueId)));
}

platform::Future<void> ReferralApiImpl::setHidden(std::string followId, bool hidden) {
    return sendHidden(api_, std::move(followId), hidden);
}

const platform::Provider<std::shared_ptr<ReferralApi>> referralApiProvider(
    "referralApiProvider", [](platform::Ref ref) -> std::shared_ptr<ReferralApi> {
        return std::make_shared<ReferralApiImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                 ref.watch(followRepositoryProvider));
    });

platform::Future<ReferralNetwork> ReferralNetworkController::build() {
    std::shared_ptr<ReferralApi> api = ref().watch(referralApiProvider);
    return api->load();
}

std::string ReferralNetworkController::viewerId() const {
    const std::optional<UserModel> me = ref().read(currentUserProvider);
    return me ? me->id.value_or("") : "";
}

void ReferralNetworkController::reloadNetwork() {
    if (mounted()) ref().invalidateSelf();
}

platform::Future<bool> ReferralNetworkController::add(std::string colleagueId) {
    const std::string viewer = viewerId();
    if (viewer.empty()) return platform::Future<bool>::ready(false);
    return addThenReload(shared_from_this(), ref().read(referralApiProvider), viewer, std::move(colleagueId));
}

platform::Future<void> ReferralNetworkController::remove(std::string colleagueId) {
    const std::string viewer = viewerId();
    if (viewer.empty()) co_return;
    auto self = shared_from_this();
    std::shared_ptr<ReferralApi> api = ref().read(referralApiProvider);
    auto pending = api->remove(viewer, std::move(colleagueId));
    co_await std::move(pending);
    self->reloadNetwork();
}

platform::Future<void> ReferralNetworkController::setHidden(std::string followId, bool hidden) {
    auto self = shared_from_this();
    std::shared_ptr<ReferralApi> api = ref().read(referralApiProvider);
    auto pending = api->setHidden(std::move(followId), hidden);
    co_await std::move(pending);
    self->reloadNetwork();
}

const platform::AsyncNotifierProvider<ReferralNetworkController> referralNetworkProvider("referralNetworkProvider");

bool referralNetworkAllowed(const RemoteFlags& flags) { return flags.switchOn("referral_network"); }

const platform::Provider<bool> referralNetworkEnabledProvider("referralNetworkEnabledProvider", [](platform::Ref ref) {
    const auto& flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.hasError() || flags.isLoading()) return false;
    const RemoteFlags* map = flags.valueOrNull();
    return map != nullptr && referralNetworkAllowed(*map);
});

}  // namespace quorvane
