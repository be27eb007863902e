#pragma once
// The local backend as one object: the demo store, the token service, the
// areas' routes and an HTTP server on 127.0.0.1. The program and the tests
// both run it this way.
#include "devserver/clock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::devserver {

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
    // Called with one line per answered request (method, path, status);
    // bodies, queries and headers are never passed.
    std::function<void(const std::string&)> requestLog;
};

class DevServer {
public:
    explicit DevServer(DevServerOptions options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own. Throws
    // std::runtime_error when the port cannot be bound.
    void start();
    void stop();

    int port() const;
    std::string baseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane::devserver
