#include "app/services/imessage/imessage_credential_mirror.h"

#include <nlohmann/json.hpp>

#include "app/api/api_config.h"
#include "app/api/endpoints.h"
#include "app/api/grpc_remote_flags.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/utils/mobile_platform.h"
#include "embedding/app/platform_channel.h"
#include "embedding/channel_names.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

MessagingCredentialMirror::MessagingCredentialMirror(Options options) : options_(std::move(options)) {
    if (!options_.supported) options_.supported = [] { return false; };
}

Future<void> MessagingCredentialMirror::serial(std::function<Future<void>()> task) {
    Future<void> tail = queue_ ? *queue_ : platform::makeReadyFuture();
    Future<void> next = [](Future<void> before, std::function<Future<void>()> run) -> Future<void> {
        auto waited = platform::settled(std::move(before), "messaging credential step");
        co_await std::move(waited);
        auto ran = platform::settled("messaging credential step", std::move(run));
        co_await std::move(ran);
    }(std::move(tail), std::move(task));
    queue_ = next;
    return next;
}

Future<void> MessagingCredentialMirror::clearExtensionCredential() {
    const std::string channel = options_.channel;
    return platform::settled("messaging credential clear",
                             [channel] { return embedding::PlatformChannel(channel).invokeMethod("clearCredential"); });
}

// Its tasks run while their mirror lives: the process-wide one lasts as
// long as the process.
Future<void> MessagingCredentialMirror::syncTask(std::shared_ptr<platform::Preferences> prefs) {
    if (!prefs->getBool(kIMessageInstallMarkerKey)) {
        auto cleared = clearExtensionCredential();
        co_await std::move(cleared);
        auto marked = platform::settled("messaging install marker",
                                        [prefs] { return prefs->setBool(kIMessageInstallMarkerKey, true); });
        co_await std::move(marked);
    }
    const std::optional<std::string> bearer = currentBearer(*prefs);
    if (enabled_ == true && bearer && !bearer->empty()) {
        const nlohmann::ordered_json credential = {
            {"token", *bearer},
            {"expiresAt", prefs->getString(kAuthenticatedUserTokenExpiresAt).value_or("")},
            {"apiBase", apiConfig().apiBaseUrl},
            {"appBase", Endpoints::appBaseUrl()},
        };
        const std::string channel = options_.channel;
        auto saved = platform::settled("messaging credential save", [channel, credential] {
            return embedding::PlatformChannel(channel).invokeMethod("saveCredential", credential);
        });
        co_await std::move(saved);
        co_return;
    }
    auto cleared = clearExtensionCredential();
    co_await std::move(cleared);
}

Future<void> MessagingCredentialMirror::sync(std::shared_ptr<platform::Preferences> prefs, bool enabled) {
    enabled_ = enabled;
    if (!options_.supported() || !prefs) return platform::makeReadyFuture();
    return serial([this, prefs] { return syncTask(prefs); });
}

Future<void> MessagingCredentialMirror::onTokenChanged(std::shared_ptr<platform::Preferences> prefs) {
    if (enabled_ != true) return platform::makeReadyFuture();
    return sync(std::move(prefs), true);
}

Future<void> MessagingCredentialMirror::signOut() {
    enabled_ = false;
    if (!options_.supported()) return platform::makeReadyFuture();
    return serial([this] { return clearExtensionCredential(); });
}

const char* IMessageCredentialMirror::channel() { return embedding::channels::kIMessage; }
bool IMessageCredentialMirror::supported() { return isMobilePlatform(); }

MessagingCredentialMirror& IMessageCredentialMirror::mirror() {
    static MessagingCredentialMirror process({channel(), supported});
    return process;
}

Future<void> IMessageCredentialMirror::sync(std::shared_ptr<platform::Preferences> prefs, bool enabled) {
    return mirror().sync(std::move(prefs), enabled);
}
Future<void> IMessageCredentialMirror::onTokenChanged(std::shared_ptr<platform::Preferences> prefs) {
    return mirror().onTokenChanged(std::move(prefs));
}
Future<void> IMessageCredentialMirror::signOut() { return mirror().signOut(); }
std::optional<bool> IMessageCredentialMirror::enabled() { return mirror().enabled(); }

bool imessageAppAllowed(const RemoteFlags& flags) { return flags.switchOn("imessage_app"); }

const platform::Provider<std::monostate> imessageCredentialSyncProvider(
    "imessageCredentialSyncProvider", [](platform::Ref ref) {
        const auto& flags = ref.watch(grpcRemoteFlagsProvider);
        if (flags.isLoading()) return std::monostate{};
        const RemoteFlags* loaded = flags.hasError() ? nullptr : flags.valueOrNull();
        const bool allowed = loaded && imessageAppAllowed(*loaded);
        IMessageCredentialMirror::sync(ref.watch(sharedPreferencesProvider), allowed).ignore();
        return std::monostate{};
    });

}  // namespace quorvane
