#pragma once
// Network connectivity from GNetworkMonitor, with the kind of connection
// where NetworkManager tells it.
#include <vector>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/async/lifetime.h"

namespace platform {

enum class ConnectionKind { none, wifi, ethernet, mobile, vpn, bluetooth, other };

const char* toString(ConnectionKind kind);
// NetworkManager's connection type ("802-11-wireless", ...) as a kind.
ConnectionKind connectionKindFromNetworkManagerType(const char* type);

class Connectivity {
public:
    Connectivity();
    ~Connectivity();
    Connectivity(const Connectivity&) = delete;
    Connectivity& operator=(const Connectivity&) = delete;

    // The current kinds: {none} without a network, else what NetworkManager
    // reports, or {other} when it does not answer.
    Future<std::vector<ConnectionKind>> check();
    // The kinds after each change of the network.
    Stream<std::vector<ConnectionKind>> changes() const { return controller_.stream(); }

    // Internal.
    void onNetworkChanged();

private:
    StreamController<std::vector<ConnectionKind>> controller_;
    unsigned long handler_ = 0;
    WidgetLifetime lifetime_;
};

}  // namespace platform
