#pragma once
// One area of the local backend (users, follows, photos, ...): a module with
// its routes and their access policies, its part of the store, its seed and,
// where the client uses gRPC, its gRPC services. The server makes every area
// of `builtInAreas()` (areas.cpp), one line each, seeds them in that order
// and registers what they serve; nothing else names an area.
#include "devserver/clock.h"
#include "devserver/enhance_settings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::devserver {

class AccessGate;
class GrpcServices;
class Router;
class Store;
class TokenService;

// Where the e-mails the backend would send go (reset and activation links),
// one line each; none: nowhere.
using Mailbox = std::function<void(const std::string&)>;

// What an area is built with.
struct AreaContext {
    Store& store;
    TokenService& tokens;
    Clock clock;
    int passwordHashIterations = 100000;
    // "http://127.0.0.1:<port>" of the storage listener, once it is bound.
    std::function<std::string()> storageBaseUrl;
    Mailbox mailbox;
    // 404 or 405: the filtered feed is not served; 0 serves it.
    int filteredFeedStatus = 0;
    // Seconds a signed storage URL stays good.
    std::int64_t storageUrlLifetime = 600;
    // The photo enhancement's probe, previews and delay.
    EnhanceSettings enhance;
};

struct SeedOptions {
    std::string demoEmail;
    std::string demoPassword;
    int passwordHashIterations = 100000;
    // Backend areas whose remote flag "grpc_<area>" reads "on" ("users"), or
    // the mode given ("users:shadow").
    std::vector<std::string> grpcAreasOn;
    // The remote flag "map_network" reads "on" (else "off").
    bool mapNetworkOn = false;
};

class Area {
public:
    virtual ~Area() = default;
    // Short and stable ("users"); named in start-up errors.
    virtual std::string name() const = 0;
    // Fills the area's part of the store, once, before the server starts.
    // Areas are seeded in list order, so a seed may refer to what an
    // earlier area seeded (members by demoMemberId(name)).
    virtual void seed(const SeedOptions&) {}
    // Resolvers of the roles members hold in the area's resources.
    virtual void addRoleResolvers(AccessGate&) {}
    virtual void addRoutes(Router&) {}
    // Routes of the storage listener: the signed URLs the API hands out.
    virtual void addStorageRoutes(Router&) {}
    virtual void addGrpc(GrpcServices&) {}
};

using AreaMaker = std::function<std::unique_ptr<Area>(AreaContext&)>;

template <class A>
AreaMaker areaMaker() {
    return [](AreaContext& context) -> std::unique_ptr<Area> { return std::make_unique<A>(context); };
}

// Every area the server serves, in seed order.
std::vector<AreaMaker> builtInAreas();

}  // namespace quorvane::devserver
