#pragma once
// Hands the member's access token to the native messaging extension, so it
// can call the API on the member's behalf, and takes it back at sign-out.
// Phone platforms only: on the desktop `sync` only records whether it is
// enabled and no channel call is ever made.
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Preferences;
}  // namespace platform

namespace quorvane {

class RemoteFlags;

inline constexpr const char* kIMessageInstallMarkerKey = "IMESSAGE_INSTALL_MARKER";

class IMessageCredentialMirror {
public:
    IMessageCredentialMirror() = delete;

    static const char* channel();
    // The platform test; no on the desktop build.
    static bool supported();

    static platform::Future<void> sync(std::shared_ptr<platform::Preferences> prefs, bool enabled);
    static platform::Future<void> onTokenChanged(std::shared_ptr<platform::Preferences> prefs);
    static platform::Future<void> signOut();
    static std::optional<bool> enabled() { return _enabled; }

private:
    static platform::Future<void> _serial(std::function<platform::Future<void>()> task);
    static platform::Future<void> syncTask(std::shared_ptr<platform::Preferences> prefs);
    static platform::Future<void> clearExtensionCredential();

    static inline std::optional<bool> _enabled;
    static inline std::optional<platform::Future<void>> _queue;
};

// The flag "imessage_app" trimmed and lower-cased is "on".
bool imessageAppAllowed(const RemoteFlags& flags);

// Keeps the mirror in step with the remote flag while a member is signed in.
extern const platform::Provider<std::monostate> imessageCredentialSyncProvider;

}  // namespace quorvane
