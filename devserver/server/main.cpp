// quorvane-devserver: the local backend that `make run` starts beside the app.
#include "devserver/areas/calibration/calibration_api.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/invites/invites_api.h"
#include "devserver/server/crypto.h"
#include "devserver/server/dev_server.h"
#include "devserver/server/dev_settings.h"
#include "devserver/areas/assistant/assistant_api.h"
#include "devserver/areas/ce_entries/ce_entries_api.h"
#include "devserver/areas/photo/upload_controls.h"
#include "devserver/areas/realtime/realtime_api.h"
#include "devserver/areas/share_links/share_links_api.h"
#include "devserver/server/state_directory.h"

#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <mutex>

using namespace quorvane::devserver;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = parseDevSettings(args, [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
    if (!parsed.settings) {
        std::cerr << "quorvane-devserver: " << parsed.error << "\n" << devSettingsUsage();
        return 2;
    }
    const DevSettings& settings = *parsed.settings;
    if (settings.showHelp) {
        std::cout << devSettingsUsage();
        return 0;
    }

    // The signals end the server in main's own time, after the worker
    // threads (which inherit this mask) are started.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DevServerOptions options;
    options.port = settings.port;
    options.demoEmail = settings.demoEmail;
    options.demoPassword = settings.demoPassword;
    options.accessTokenLifetime = settings.tokenLifetime;
    options.signingKey = settings.signingKey;
    options.grpcPort = settings.effectiveGrpcPort();
    options.storagePort = settings.effectiveStoragePort();
    options.settings = settings.areaSettings;
    options.testFaults = settings.testFaults;
    // The upload settings' routes come with the other test routes.
    if (settings.testFaults) options.extraAreas.push_back(areaMaker<UploadControlsArea>());
    if (settings.testFaults) options.extraAreas.push_back(areaMaker<CeCaptureProbeArea>());
    if (settings.testFaults) options.extraAreas.push_back(areaMaker<ChatFaultsArea>());
    if (settings.testFaults) options.extraAreas.push_back(areaMaker<AssistantControlsArea>());
    if (settings.testFaults) options.extraAreas.push_back(areaMaker<RealtimeControlsArea>());
    if (settings.testFaults) options.extraAreas.push_back(areaMaker<InviteFaultsArea>());
    if (settings.testFaults) options.extraAreas.push_back(areaMaker<CalibrationFaultsArea>());
    if (settings.testFaults) options.extraAreas.push_back(areaMaker<ShareEventsControlsArea>());
    options.latency = std::chrono::milliseconds(settings.latencyMs);
    if (settings.connectionsPerClient) options.connectionsPerClient = *settings.connectionsPerClient;
    static std::mutex logMutex;
    if (!settings.quiet) {
        options.requestLog = [](const std::string& line) {
            std::lock_guard lock(logMutex);
            std::cout << "[devserver] " << line << std::endl;
        };
        // The e-mails of a local run are read off the console.
        options.mailbox = [](const std::string& line) {
            std::lock_guard lock(logMutex);
            std::cout << "[devserver] mail: " << line << std::endl;
        };
    }

    std::optional<DevServer> server;
    std::optional<std::filesystem::path> caFile;
    try {
        if (settings.stateDir) {
            StateDirectory state(*settings.stateDir);
            if (options.signingKey.empty()) options.signingKey = state.signingKey();
            options.sessionFile = state.sessionFile();
            options.grpcTls = state.grpcTlsMaterial(systemNow());
            caFile = state.grpcCaFile();
        }
        server.emplace(options);
        server->start();
    } catch (const std::exception& error) {
        std::cerr << "quorvane-devserver: " << error.what() << "\n";
        return 1;
    }

    {
        std::lock_guard lock(logMutex);
        std::cout << "[devserver] listening on " << server->baseUrl() << " (sign-on: " << server->baseUrl()
                  << "/sso)\n";
        std::cout << "[devserver] demo sign-in: " << settings.demoEmail << " / "
                  << (settings.demoPasswordIsDefault ? settings.demoPassword : "(the password you set)") << "\n";
        std::cout << "[devserver] storage listener on http://127.0.0.1:" << server->storagePort() << "\n";
        std::cout << "[devserver] gRPC over TLS on 127.0.0.1:" << server->grpcPort() << " (authority: "
                  << (caFile ? caFile->string() : std::string("made for this run, not stored"))
                  << "; areas on gRPC: ";
        auto grpcAreas = settings.areaSettings.find("grpc-areas");
        std::cout << (grpcAreas == settings.areaSettings.end() || grpcAreas->second.empty() ? "none" : grpcAreas->second)
                  << ")\n";
        std::cout << "[devserver] access tokens last " << settings.tokenLifetime.count() << " s; sessions "
                  << (settings.stateDir ? "kept in " + settings.stateDir->string() : std::string("in memory only"))
                  << std::endl;
    }

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server->stop();
    return 0;
}
