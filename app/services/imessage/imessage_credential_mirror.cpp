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

const char* IMessageCredentialMirror::channel() { return embedding::channels::kIMessage; }

bool IMessageCredentialMirror::supported() { return isMobilePlatform(); }

Future<void> IMessageCredentialMirror::_serial(std::function<Future<void>()> task) {
    Future<void> tail = _queue ? *_queue : platform::makeReadyFuture();
    Future<void> next = [](Future<void> before, std::function<Future<void>()> run) -> Future<void> {
        auto waited = platform::settled(std::move(before), "messaging credential step");
        co_await std::move(waited);
        auto ran = platform::settled("messaging credential step", std::move(run));
        co_await std::move(ran);
    }(std::move(tail), std::move(task));
    _queue = next;
    return next;
}

Future<void> IMessageCredentialMirror::clearExtensionCredential() {
    return platform::settled("messaging credential clear",
                             [] { return embedding::PlatformChannel(channel()).invokeMethod("clearCredential"); });
}

Future<void> IMessageCredentialMirror::syncTask(std::shared_ptr<platform::Preferences> prefs) {
    if (!prefs->getBool(kIMessageInstallMarkerKey)) {
        auto cleared = clearExtensionCredential();
        co_await std::move(cleared);
        auto marked = platform::settled("messaging install marker",
                                        [prefs] { return prefs->setBool(kIMessageInstallMarkerKey, true); });
        co_await std::move(marked);
    }
    const std::optional<std::string> bearer = currentBearer(*prefs);
    if (_enabled == true && bearer && !bearer->empty()) {
        nlohmann::ordered_json credential = {
            {"token", *bearer},
            {"expiresAt", prefs->getString(kAuthenticatedUserTokenExpiresAt).value_or("")},
            {"apiBase", apiConfig().apiBaseUrl},
            {"appBase", Endpoints::appBaseUrl()},
        };
        auto saved = platform::settled("messaging credential save", [credential] {
            return embedding::PlatformChannel(channel()).invokeMethod("saveCredential", credential);
        });
        co_await std::move(saved);
        co_return;
    }
    auto cleared = clearExtensionCredential();
    co_await std::move(cleared);
}

Future<void> IMessageCredentialMirror::sync(std::shared_ptr<platform::Preferences> prefs, bool enabled) {
    _enabled = enabled;
    if (!supported() || !prefs) return platform::makeReadyFuture();
    return _serial([prefs] { return syncTask(prefs); });
}

Future<void> IMessageCredentialMirror::onTokenChanged(std::shared_ptr<platform::Preferences> prefs) {
    if (_enabled != true) return platform::makeReadyFuture();
    return sync(std::move(prefs), true);
}

Future<void> IMessageCredentialMirror::signOut() {
    _enabled = false;
    if (!supported()) return platform::makeReadyFuture();
    return _serial([] { return clearExtensionCredential(); });
}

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
