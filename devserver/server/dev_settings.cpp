#include "devserver/server/dev_settings.h"

#include "devserver/server/state_directory.h"

#include <algorithm>

#include <charconv>

namespace quorvane::devserver {
namespace {

constexpr std::int64_t kMaxTokenLifetimeSeconds = 24 * 60 * 60;
constexpr std::size_t kMinSigningKeyBytes = 32;

std::optional<std::int64_t> parseWhole(const std::string& text) {
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

const AreaSetting* areaSettingNamed(const std::vector<AreaMaker>& areas, const std::string& flag) {
    for (const auto& area : areas) {
        for (const auto& setting : area.settings) {
            if (setting.flag == flag) return &setting;
        }
    }
    return nullptr;
}

// Applies one named setting; answers an error text or "".
std::string apply(DevSettings& settings, const std::vector<AreaMaker>& areas, const std::string& name,
                  const std::string& value, const std::string& origin) {
    if (name == "port") {
        auto port = parseWhole(value);
        if (!port || *port < 0 || *port > 65535) return origin + ": the port must be a number from 0 to 65535";
        settings.port = static_cast<int>(*port);
    } else if (name == "grpc-port") {
        auto port = parseWhole(value);
        if (!port || *port < 0 || *port > 65535) return origin + ": the port must be a number from 0 to 65535";
        settings.grpcPort = static_cast<int>(*port);
    } else if (name == "storage-port") {
        auto port = parseWhole(value);
        if (!port || *port < 0 || *port > 65535) return origin + ": the port must be a number from 0 to 65535";
        settings.storagePort = static_cast<int>(*port);
    } else if (name == "latency") {
        auto ms = parseWhole(value);
        if (!ms || *ms < 0 || *ms > 10000) return origin + ": the latency must be a number of milliseconds from 0 to 10000";
        settings.latencyMs = static_cast<int>(*ms);
    } else if (name == "connections-per-client") {
        auto count = parseWhole(value);
        if (!count || *count < 1 || *count > 100000)
            return origin + ": the connections per client must be a number from 1 to 100000";
        settings.connectionsPerClient = static_cast<std::size_t>(*count);
    } else if (name == "demo-email") {
        if (value.empty() || value.find('@') == std::string::npos) return origin + ": not an e-mail address";
        settings.demoEmail = value;
    } else if (name == "demo-password") {
        if (value.empty()) return origin + ": the demo password may not be empty";
        settings.demoPassword = value;
        settings.demoPasswordIsDefault = value == kDefaultDemoPassword;
    } else if (name == "token-lifetime") {
        auto seconds = parseWhole(value);
        if (!seconds || *seconds < 1 || *seconds > kMaxTokenLifetimeSeconds) {
            return origin + ": the token lifetime must be a number of seconds from 1 to 86400";
        }
        settings.tokenLifetime = std::chrono::seconds(*seconds);
    } else if (name == "state-dir") {
        if (value.empty()) return origin + ": the state directory may not be empty";
        settings.stateDir = std::filesystem::absolute(value);
    } else if (const AreaSetting* declared = areaSettingNamed(areas, name)) {
        if (declared->check) {
            if (std::string error = declared->check(value); !error.empty()) return origin + ": " + error;
        }
        settings.areaSettings[name] = value;
    } else {
        return "unknown option --" + name;
    }
    return "";
}

}  // namespace

ParsedSettings parseDevSettings(const std::vector<std::string>& args, const EnvironmentLookup& environment,
                                const std::vector<AreaMaker>& areas) {
    DevSettings settings;
    auto env = [&](const std::string& name) { return environment ? environment(name) : std::nullopt; };
    auto fail = [](std::string error) { return ParsedSettings{std::nullopt, std::move(error)}; };

    auto home = env("HOME");
    auto xdgState = env("XDG_STATE_HOME");
    settings.stateDir = StateDirectory::defaultPath(xdgState ? xdgState->c_str() : nullptr,
                                                    home ? home->c_str() : nullptr);

    const std::pair<const char*, const char*> envSettings[] = {
        {"QUORVANE_DEVSERVER_PORT", "port"},
        {"QUORVANE_DEVSERVER_DEMO_EMAIL", "demo-email"},
        {"QUORVANE_DEVSERVER_DEMO_PASSWORD", "demo-password"},
        {"QUORVANE_DEVSERVER_TOKEN_LIFETIME", "token-lifetime"},
        {"QUORVANE_DEVSERVER_STATE_DIR", "state-dir"},
        {"QUORVANE_DEVSERVER_GRPC_PORT", "grpc-port"},
        {"QUORVANE_DEVSERVER_STORAGE_PORT", "storage-port"},
        {"QUORVANE_DEVSERVER_LATENCY", "latency"},
        {"QUORVANE_DEVSERVER_CONNECTIONS_PER_CLIENT", "connections-per-client"},
    };
    for (const auto& [variable, name] : envSettings) {
        if (auto value = env(variable)) {
            if (auto error = apply(settings, areas, name, *value, variable); !error.empty()) return fail(error);
        }
    }
    for (const auto& area : areas) {
        for (const auto& setting : area.settings) {
            if (setting.environment.empty()) continue;
            if (auto value = env(setting.environment)) {
                if (auto error = apply(settings, areas, setting.flag, *value, setting.environment); !error.empty())
                    return fail(error);
            }
        }
    }
    if (auto key = env("QUORVANE_DEVSERVER_SIGNING_KEY")) {
        if (key->size() < kMinSigningKeyBytes) {
            return fail("QUORVANE_DEVSERVER_SIGNING_KEY: the signing key needs at least 32 characters");
        }
        settings.signingKey = *key;
    }

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            settings.showHelp = true;
            continue;
        }
        if (arg == "--quiet") {
            settings.quiet = true;
            continue;
        }
        if (arg == "--ephemeral") {
            settings.stateDir.reset();
            continue;
        }
        if (arg == "--test-faults") {
            settings.testFaults = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) return fail("unexpected argument " + arg);
        std::string name = arg.substr(2);
        std::string value;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        } else {
            if (i + 1 >= args.size()) return fail("--" + name + " needs a value");
            value = args[++i];
        }
        if (auto error = apply(settings, areas, name, value, "--" + name); !error.empty()) return fail(error);
    }
    return ParsedSettings{settings, ""};
}

std::string devSettingsUsage(const std::vector<AreaMaker>& areas) {
    std::string usage =
        "usage: quorvane-devserver [options]\n"
        "The local backend with demo data, on 127.0.0.1.\n"
        "\n"
        "  --port N              port to listen on (default 8787; 0 picks a free one)\n"
        "  --demo-email ADDR     e-mail of the demo account (default demo@quorvane.test)\n"
        "  --demo-password PW    password of every demo member (default quorvane-demo)\n"
        "  --token-lifetime S    seconds an access token lasts (default 300)\n"
        "  --grpc-port N         port of the gRPC services over TLS (default: the port after\n"
        "                        --port; a free one when --port is 0)\n"
        "  --storage-port N      port of the storage listener the signed upload URLs name\n"
        "                        (default: two after --port; a free one when --port is 0)\n"
        "  --latency MS          every API answer waits MS milliseconds first (default 0)\n"
        "  --connections-per-client N\n"
        "                        connections one client address may hold open on each\n"
        "                        listener (default 256); one more is answered 429\n"
        "  --state-dir DIR       where the signing key, sessions and gRPC TLS keys are kept\n"
        "                        (default $XDG_STATE_HOME/quorvane/devserver)\n"
        "  --ephemeral           keep nothing on disk: a random signing key, sessions in memory\n"
        "  --quiet               no line per request\n"
        "  --test-faults         for tests: POST /test/faults makes the next answers of a route\n"
        "                        fail with a status\n";
    std::string environment =
        "QUORVANE_DEVSERVER_PORT, QUORVANE_DEVSERVER_DEMO_EMAIL,\n"
        "QUORVANE_DEVSERVER_DEMO_PASSWORD, QUORVANE_DEVSERVER_TOKEN_LIFETIME,\n"
        "QUORVANE_DEVSERVER_STATE_DIR, QUORVANE_DEVSERVER_GRPC_PORT, QUORVANE_DEVSERVER_STORAGE_PORT,\n"
        "QUORVANE_DEVSERVER_LATENCY, QUORVANE_DEVSERVER_CONNECTIONS_PER_CLIENT";
    for (const auto& area : areas) {
        for (const auto& setting : area.settings) {
            usage += "  --" + setting.flag + " " + setting.usage + "\n";
            if (!setting.environment.empty()) environment += ",\n" + setting.environment;
        }
    }
    return usage +
           "\n"
           "Environment: " +
           environment +
           "\n"
           "and QUORVANE_DEVSERVER_SIGNING_KEY (at least 32\n"
           "characters; the key is not taken from the command line, where other users can see it).\n";
}

}  // namespace quorvane::devserver
