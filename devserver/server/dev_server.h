#pragma once
// The local backend as one object: the store, the token service, the areas
// (areas.cpp) with their routes and gRPC services, an HTTP server on
// 127.0.0.1 and, when asked for, a gRPC server over TLS on 127.0.0.1. The
// program and the tests both run it this way.
#include "devserver/server/area.h"
#include "devserver/server/clock.h"
#include "devserver/server/faults.h"
#include "devserver/server/tls_material.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvane::devserver {

inline constexpr std::size_t kDefaultConnectionsPerClient = 256;

struct DevServerOptions {
    int port = 8787;  // 0 binds a free port; port() tells which
    std::string demoEmail;
    std::string demoPassword;
    std::chrono::seconds accessTokenLifetime{300};
    std::chrono::seconds refreshTokenLifetime{std::chrono::hours(24 * 30)};
    std::string signingKey;  // at least 32 bytes; empty: random for this run
    std::optional<std::filesystem::path> sessionFile;
    Clock clock;  // empty: the system clock
    int passwordHashIterations = 100000;
    // Called with one line per answered request (method, path, status) and
    // per gRPC call (method, status); bodies, queries, headers and metadata
    // are never passed.
    std::function<void(const std::string&)> requestLog;
    // Tests only (the program never sets it): each answered request's method,
    // path and body exactly as it arrived.
    std::function<void(const std::string&, const std::string&, const std::string&)> bodyTap;
    // The gRPC port (0: a free one); none: no gRPC server.
    std::optional<int> grpcPort;
    // The keys of the gRPC server; none: made for this run.
    std::optional<TlsMaterial> grpcTls;
    // The storage listener's port (0: a free one). It answers the signed
    // URLs only, and 400 to any request that carries credentials.
    int storagePort = 0;
    // POST and DELETE /test/faults: tests set faults over HTTP.
    bool testFaults = false;
    // Receives the e-mails the server would send, one line each (a reset
    // or activation link with its address).
    std::function<void(const std::string&)> mailbox;
    // Every API answer waits this long first (benchmarks).
    std::chrono::milliseconds latency{0};
    // Connections one client address may hold open on each listener; one
    // more is answered 429 and closed.
    std::size_t connectionsPerClient = kDefaultConnectionsPerClient;
    // The areas' settings, by flag ({"filtered-feed", "404"}); the others
    // keep their defaults. A flag no area declares, or a value its area
    // refuses, stops the start (std::invalid_argument).
    std::map<std::string, std::string> settings;
    // Areas served after the built-in ones (tests add their own).
    std::vector<AreaMaker> extraAreas;
    // Built-in areas left out, by name: a test serving its own version of
    // their gRPC services.
    std::set<std::string> withoutAreas;
};

// One route or gRPC method the server answers, as its README lists it.
struct ServedEntry {
    std::string method;  // "GET", ..., or "gRPC"
    std::string path;    // "/users/profile/:id", "/vorn.v1.UserService/SetUserHandle"
    std::string area;
    std::string access;  // the policy, as Access::describe() writes it
};

class DevServer {
public:
    // Throws std::logic_error when the areas' routes, policies or settings
    // conflict, std::invalid_argument for a setting not taken.
    explicit DevServer(DevServerOptions options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds 127.0.0.1 and serves on threads of its own. Throws
    // std::runtime_error when a port cannot be bound.
    void start();
    void stop();

    int port() const;
    std::string baseUrl() const;
    // 0 without a gRPC server.
    int grpcPort() const;
    int storagePort() const;
    // The authority the gRPC server's certificate comes from.
    std::string grpcRootCertificatePem() const;
    // Every route, then every gRPC method.
    std::vector<ServedEntry> served() const;
    // The faults of both listeners' routes (tests only).
    FaultPlan& faults();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane::devserver
