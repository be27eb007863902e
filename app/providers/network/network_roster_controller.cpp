#include "app/providers/network/network_roster_controller.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;

namespace {

platform::QueryParameters rosterQuery(const NetworkQuery& query, int offset) {
    platform::QueryParameters out;
    for (auto& [key, value] : query.toApiParameters(offset)) out.push_back({key, {value}});
    return out;
}

}  // namespace

Future<NetworkRosterState> NetworkRosterController::fetch(int offset) {
    auto self = shared_from_this();
    auto api = api_;
    auto pending = api->client()->get("/users/network", rosterQuery(query_, offset));
    platform::Response r = co_await std::move(pending);
    co_return parseNetworkRosterResponse(r.data.json());
}

Future<NetworkRosterState> NetworkRosterController::build() {
    api_ = ref().notifier(vexoInstanceProvider(std::nullopt));
    auto self = shared_from_this();
    auto first = fetch(0);
    auto state = co_await std::move(first);
    co_return state;
}

Future<void> NetworkRosterController::loadMore() {
    auto self = shared_from_this();
    if (!mounted()) co_return;
    const NetworkRosterState* held = state().valueOrNull();
    if (!held || !held->nextOffset || held->isLoadingMore) co_return;
    const NetworkRosterState before = *held;
    platform::Ref build = ref();
    setValue(before.copyWith({.isLoadingMore = true, .loadMoreFailed = false}));
    try {
        auto pending = fetch(*before.nextOffset);
        NetworkRosterState page = co_await std::move(pending);
        if (!build.mounted()) co_return;
        std::vector<NetworkPerson> people = before.people;
        people.insert(people.end(), page.people.begin(), page.people.end());
        NetworkRosterState::Changes changes{.people = std::move(people),
                                            .total = page.total == 0 ? before.total : page.total,
                                            .nextOffset = page.nextOffset,
                                            .clearNextOffset = !page.nextOffset,
                                            .isLoadingMore = false,
                                            .loadMoreFailed = false};
        setValue(before.copyWith(std::move(changes)));
    } catch (...) {
        if (!build.mounted()) co_return;
        setValue(before.copyWith({.isLoadingMore = false, .loadMoreFailed = true}));
    }
}

Future<void> NetworkRosterController::becomeDiscoverable() {
    auto self = shared_from_this();
    if (!mounted()) co_return;
    platform::Ref build = ref();
    const std::optional<UserModel> member = build.read(currentUserProvider);
    if (!member || !member->id || member->id->empty()) co_return;
    auto pending = enableNetworkDiscovery(api_, *member->id);
    co_await std::move(pending);
    if (!build.mounted()) co_return;
    if (const NetworkRosterState* held = state().valueOrNull())
        setValue(held->copyWith({.viewerDiscoverable = true}));
    auto refreshing = build.notifier(currentUserControllerProvider)->refreshCurrentUser();
    co_await std::move(refreshing);
}

Future<void> enableNetworkDiscovery(std::shared_ptr<VexoInstance> api, std::string memberId) {
    auto pending = api->client()->patch("/users/profile/" + Endpoints::seg(memberId),
                                        platform::RequestData::json(Json{{"networkDiscoverable", true}}));
    platform::Response r = co_await std::move(pending);
    const Json* body = r.data.json();
    if (!body || !body->is_object()) throw NetworkDiscoveryStateError();
    auto flag = body->find("networkDiscoverable");
    if (flag == body->end() || !flag->is_boolean() || !flag->get<bool>()) throw NetworkDiscoveryStateError();
}

const platform::AsyncNotifierProviderFamily<NetworkRosterController, NetworkQuery> networkRosterControllerProvider(
    "networkRosterControllerProvider");

}  // namespace quorvane
