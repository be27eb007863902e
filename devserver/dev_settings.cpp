#include "devserver/dev_settings.h"

#include "devserver/flags_api.h"
#include "devserver/state_directory.h"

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

// Applies one named setting; answers an error text or "".
std::string apply(DevSettings& settings, const std::string& name, const std::string& value,
                  const std::string& origin) {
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
    } else if (name == "grpc-areas") {
        settings.grpcAreas.clear();
        std::size_t start = 0;
        while (start <= value.size()) {
            std::size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            std::string entry = value.substr(start, comma - start);
            if (!entry.empty()) {
                const GrpcAreaSetting setting = parseGrpcAreaSetting(entry);
                if (std::find(grpcFlagAreas().begin(), grpcFlagAreas().end(), setting.area) == grpcFlagAreas().end()) {
                    return origin + ": no backend area is called " + setting.area;
                }
                if (setting.mode != "on" && setting.mode != "shadow" && setting.mode != "off") {
                    return origin + ": the mode of " + setting.area + " must be on, shadow or off";
                }
                settings.grpcAreas.push_back(entry);
            }
            start = comma + 1;
        }
    } else if (name == "latency") {
        auto ms = parseWhole(value);
        if (!ms || *ms < 0 || *ms > 10000) return origin + ": the latency must be a number of milliseconds from 0 to 10000";
        settings.latencyMs = static_cast<int>(*ms);
    } else if (name == "filtered-feed") {
        if (value != "on" && value != "404" && value != "405") return origin + ": the filtered feed is on, 404 or 405";
        settings.filteredFeedStatus = value == "on" ? 0 : std::stoi(value);
    } else if (name == "map-network") {
        if (value != "on" && value != "off") return origin + ": the map network is on or off";
        settings.mapNetworkOn = value == "on";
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
    } else if (name == "storage-url-lifetime") {
        auto seconds = parseWhole(value);
        if (!seconds || *seconds < 1 || *seconds > kMaxTokenLifetimeSeconds) {
            return origin + ": the storage URL lifetime must be a number of seconds from 1 to 86400";
        }
        settings.storageUrlLifetime = std::chrono::seconds(*seconds);
    } else if (name == "state-dir") {
        if (value.empty()) return origin + ": the state directory may not be empty";
        settings.stateDir = std::filesystem::absolute(value);
    } else if (auto enhance = applyEnhanceSetting(settings.enhance, name, value, origin)) {
        return *enhance;
    } else {
        return "unknown option --" + name;
    }
    return "";
}

}  // namespace

ParsedSettings parseDevSettings(const std::vector<std::string>& args, const EnvironmentLookup& environment) {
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
        {"QUORVANE_DEVSERVER_STORAGE_URL_LIFETIME", "storage-url-lifetime"},
        {"QUORVANE_DEVSERVER_STATE_DIR", "state-dir"},
        {"QUORVANE_DEVSERVER_GRPC_PORT", "grpc-port"},
        {"QUORVANE_DEVSERVER_GRPC_AREAS", "grpc-areas"},
        {"QUORVANE_DEVSERVER_STORAGE_PORT", "storage-port"},
        {"QUORVANE_DEVSERVER_MAP_NETWORK", "map-network"},
        {"QUORVANE_DEVSERVER_LATENCY", "latency"},
        {"QUORVANE_DEVSERVER_FILTERED_FEED", "filtered-feed"},
        {"QUORVANE_DEVSERVER_ENHANCE_PROBE", "enhance-probe"},
        {"QUORVANE_DEVSERVER_ENHANCE_PREVIEW", "enhance-preview"},
        {"QUORVANE_DEVSERVER_ENHANCE_DELAY", "enhance-delay"},
    };
    for (const auto& [variable, name] : envSettings) {
        if (auto value = env(variable)) {
            if (auto error = apply(settings, name, *value, variable); !error.empty()) return fail(error);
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
        if (auto error = apply(settings, name, value, "--" + name); !error.empty()) return fail(error);
    }
    return ParsedSettings{settings, ""};
}

std::string devSettingsUsage() {
    return "usage: quorvane-devserver [options]\n"
           "The local backend with demo data, on 127.0.0.1.\n"
           "\n"
           "  --port N              port to listen on (default 8787; 0 picks a free one)\n"
           "  --demo-email ADDR     e-mail of the demo account (default demo@quorvane.test)\n"
           "  --demo-password PW    password of every demo member (default quorvane-demo)\n"
           "  --token-lifetime S    seconds an access token lasts (default 300)\n"
           "  --storage-url-lifetime S  seconds a signed storage URL lasts (default 600)\n"
           "  --grpc-port N         port of the gRPC services over TLS (default: the port after\n"
           "                        --port; a free one when --port is 0)\n"
           "  --storage-port N      port of the storage listener the signed upload URLs name\n"
           "                        (default: two after --port; a free one when --port is 0)\n"
           "  --grpc-areas LIST     backend areas the remote flags switch to gRPC, comma-separated\n"
           "                        (area:shadow for shadow mode)\n"
           "                        (users, chat, ...; default none)\n"
           "  --map-network on|off  the remote flag map_network (default off)\n"
           "  --latency MS          every API answer waits MS milliseconds first (default 0)\n"
           "  --filtered-feed on|404|405\n"
           "                        GET /postables/feed served, or answered with that status\n"
           "  --enhance-probe on|off|404|503\n"
           "                        what GET /photos/enhance_preview answers (default on)\n"
           "  --enhance-preview on|503\n"
           "                        previews served, or answered 503 (default on)\n"
           "  --enhance-delay S     seconds from finalize to a photo's enhanced version (default 5)\n"
           "  --state-dir DIR       where the signing key, sessions and gRPC TLS keys are kept\n"
           "                        (default $XDG_STATE_HOME/quorvane/devserver)\n"
           "  --ephemeral           keep nothing on disk: a random signing key, sessions in memory\n"
           "  --quiet               no line per request\n"
           "  --test-faults         for tests: POST /test/faults makes the next answers of a route\n"
           "                        fail with a status\n"
           "\n"
           "Environment: QUORVANE_DEVSERVER_PORT, QUORVANE_DEVSERVER_DEMO_EMAIL,\n"
           "QUORVANE_DEVSERVER_DEMO_PASSWORD, QUORVANE_DEVSERVER_TOKEN_LIFETIME,\n"
           "QUORVANE_DEVSERVER_STATE_DIR, QUORVANE_DEVSERVER_GRPC_PORT, QUORVANE_DEVSERVER_GRPC_AREAS,\n"
           "QUORVANE_DEVSERVER_STORAGE_PORT, QUORVANE_DEVSERVER_MAP_NETWORK,\n"
           "QUORVANE_DEVSERVER_LATENCY, QUORVANE_DEVSERVER_FILTERED_FEED,\n"
           "QUORVANE_DEVSERVER_ENHANCE_PROBE, QUORVANE_DEVSERVER_ENHANCE_PREVIEW, QUORVANE_DEVSERVER_ENHANCE_DELAY\n"
           "and QUORVANE_DEVSERVER_SIGNING_KEY (at least 32\n"
           "characters; the key is not taken from the command line, where other users can see it).\n";
}

}  // namespace quorvane::devserver
