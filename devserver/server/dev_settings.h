#pragma once
// The settings of the local backend program, from its command line and its
// environment (the command line wins): the server's own, and those the
// areas declare (AreaSetting).
#include "devserver/server/area.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

inline constexpr int kDefaultPort = 8787;
inline constexpr const char* kDefaultDemoEmail = "demo@quorvane.test";
inline constexpr const char* kDefaultDemoPassword = "quorvane-demo";

struct DevSettings {
    int port = kDefaultPort;
    std::string demoEmail = kDefaultDemoEmail;
    std::string demoPassword = kDefaultDemoPassword;
    bool demoPasswordIsDefault = true;
    std::chrono::seconds tokenLifetime{300};
    std::string signingKey;  // from the environment only; empty: from the state directory or random
    std::optional<std::filesystem::path> stateDir;  // nullopt: nothing is kept on disk
    std::optional<int> grpcPort;  // nullopt: the port after `port`, or a free one when `port` is 0
    bool quiet = false;
    bool testFaults = false;  // --test-faults: the /test/faults routes
    int latencyMs = 0;        // --latency: every API answer waits this long
    // --connections-per-client; nullopt: the server's default.
    std::optional<std::size_t> connectionsPerClient;
    // The areas' settings that were given, by flag (checked); the others
    // keep their defaults.
    std::map<std::string, std::string> areaSettings;
    bool showHelp = false;

    std::optional<int> storagePort;  // nullopt: two after `port`, or a free one when `port` is 0
    int effectiveStoragePort() const { return storagePort ? *storagePort : port == 0 ? 0 : port + 2; }
    int effectiveGrpcPort() const { return grpcPort ? *grpcPort : port == 0 ? 0 : port + 1; }
};

struct ParsedSettings {
    std::optional<DevSettings> settings;
    std::string error;  // set when settings is not
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// `areas`: whose settings are taken besides the server's own.
ParsedSettings parseDevSettings(const std::vector<std::string>& args, const EnvironmentLookup& environment,
                                const std::vector<AreaMaker>& areas = builtInAreas());
std::string devSettingsUsage(const std::vector<AreaMaker>& areas = builtInAreas());

}  // namespace quorvane::devserver
