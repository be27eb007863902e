#pragma once
// One area of the local backend (users, follows, photos, ...): a module with
// its routes and their access policies, its part of the store, its seed and,
// where the client uses gRPC, its gRPC services. The server makes every area
// of `builtInAreas()` (areas.cpp), one line each, seeds them in that order
// and registers what they serve (routes, gRPC services, streams, settings,
// the headers they read); nothing else names an area.
#include "devserver/server/clock.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvane::devserver {

class AccessGate;
class GrpcServices;
class Router;
struct ApiReply;
struct ApiRequest;
class Store;
class TokenService;

// Where the e-mails the backend would send go (reset and activation links),
// one line each; none: nowhere.
using Mailbox = std::function<void(const std::string&)>;

// A setting an area takes: `--<flag> VALUE` on the program's command line,
// else the environment variable, else the default. The program checks a
// value given before it starts; the server checks those a test gives.
struct AreaSetting {
    std::string flag;          // "filtered-feed"
    std::string environment;   // "QUORVANE_DEVSERVER_FILTERED_FEED"; empty: the flag only
    std::string defaultValue;  // "on"
    // The help's lines after the flag: "on|404|405  GET /postables/feed ...".
    std::string usage;
    // What is wrong with a value ("the filtered feed is on, 404 or 405"), or
    // "" when the area takes it. None: any value.
    std::function<std::string(const std::string& value)> check;
};

// The values of the settings, by flag: each one given, or its default.
class AreaSettings {
public:
    AreaSettings() = default;
    explicit AreaSettings(std::map<std::string, std::string> values) : values_(std::move(values)) {}
    // The value of `flag`; `fallback` when it has none (an area made
    // without the server, in a test).
    std::string value(const std::string& flag, const std::string& fallback = "") const {
        auto it = values_.find(flag);
        return it == values_.end() ? fallback : it->second;
    }
    void set(const std::string& flag, std::string value) { values_[flag] = std::move(value); }

private:
    std::map<std::string, std::string> values_;
};

// What an area is built with. Nothing here belongs to one area: an area's
// own settings come in `settings`.
struct AreaContext {
    Store& store;
    TokenService& tokens;
    Clock clock;
    int passwordHashIterations = 100000;
    // "http://127.0.0.1:<port>" of the storage listener, once it is bound.
    std::function<std::string()> storageBaseUrl;
    Mailbox mailbox;
    // Every area's settings (AreaSetting), by flag.
    AreaSettings settings;
    // Runs `work` under the store's lock, as a request does: for an area's
    // own threads and timers (a stream's writer reading the store). Never
    // write to a stream inside it: a full stream would hold every request.
    std::function<void(const std::function<void()>& work)> withStore;
};

struct SeedOptions {
    std::string demoEmail;
    std::string demoPassword;
    int passwordHashIterations = 100000;
};

// Looks at a storage request before it takes the store's lock (the pacing
// of uploads, which must not hold every other request): a refusal it sets
// is the answer; what it gives back is held until the request is answered.
using StorageAdmission = std::function<std::shared_ptr<void>(const ApiRequest& request, std::optional<ApiReply>& refusal)>;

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
    // The area's gRPC services, each with its methods and their policies.
    virtual void addGrpc(GrpcServices&) {}
    // The request headers its routes read, besides Authorization and
    // Content-Type ("If-None-Match", "Idempotency-Key", "Last-Event-ID"):
    // the API listener hands a route those alone, by lower-case name, in
    // ApiRequest::headers.
    virtual std::vector<std::string> requestHeaders() const { return {}; }
    // Its admission of storage requests, if any (StorageAdmission).
    virtual StorageAdmission storageAdmission() { return nullptr; }
};

// How the server makes an area, and the settings the area takes (known
// before any area is made: the program reads its command line first).
struct AreaMaker {
    using Make = std::function<std::unique_ptr<Area>(AreaContext&)>;
    AreaMaker() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, AreaMaker> && std::is_convertible_v<F, Make>)
    AreaMaker(F make, std::vector<AreaSetting> settings = {}) : make(std::move(make)), settings(std::move(settings)) {}
    std::unique_ptr<Area> operator()(AreaContext& context) const { return make(context); }

    Make make;
    std::vector<AreaSetting> settings;
};

// An area of type A, with the settings of `A::settings()` when it has them.
template <class A>
AreaMaker areaMaker() {
    AreaMaker::Make make = [](AreaContext& context) -> std::unique_ptr<Area> { return std::make_unique<A>(context); };
    if constexpr (requires { A::settings(); }) {
        return AreaMaker(std::move(make), A::settings());
    } else {
        return AreaMaker(std::move(make));
    }
}

// Every area the server serves, in seed order.
std::vector<AreaMaker> builtInAreas();

}  // namespace quorvane::devserver
