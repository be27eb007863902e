#pragma once
// The roster of one query, a page of 20 at a time, and the signed-in
// member's opt-in to being listed. One controller per query while a page
// watches it; two queries that differ only in their label share one.
#include <memory>
#include <stdexcept>
#include <string>

#include "app/config/router/records/network.h"
#include "app/providers/network/network_roster.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

class VexoInstance;

// The opt-in was answered without saying the member is now listed.
class NetworkDiscoveryStateError : public std::logic_error {
public:
    NetworkDiscoveryStateError() : std::logic_error("network discovery is not available yet") {}
};

class NetworkRosterController : public platform::AsyncNotifier<NetworkRosterState>,
                                public std::enable_shared_from_this<NetworkRosterController> {
public:
    explicit NetworkRosterController(NetworkQuery query) : query_(std::move(query)) {}
    platform::Future<NetworkRosterState> build() override;
    // Appends the next page; a second call while one is fetched returns at
    // once. A failed page only sets `loadMoreFailed`.
    platform::Future<void> loadMore();
    // Lists the signed-in member; the people shown stay. Fails with the
    // opt-in's error.
    platform::Future<void> becomeDiscoverable();

    const NetworkQuery& query() const { return query_; }

private:
    platform::Future<NetworkRosterState> fetch(int offset);

    NetworkQuery query_;
    std::shared_ptr<VexoInstance> api_;
};

// Makes the member discoverable; fails when the answer does not say so
// (NetworkDiscoveryStateError) or with the request's error.
platform::Future<void> enableNetworkDiscovery(std::shared_ptr<VexoInstance> api, std::string memberId);

extern const platform::AsyncNotifierProviderFamily<NetworkRosterController, NetworkQuery>
    networkRosterControllerProvider;

}  // namespace quorvane
