#pragma once
// Hands the member's access token to the native messaging extension, so it
// can call the API on the member's behalf, and takes it back at sign-out.
// Phone platforms only: on the desktop `sync` only records whether it is
// enabled and no channel call is ever made.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Preferences;
}  // namespace platform

namespace quorvane {

class RemoteFlags;

inline constexpr const char* kIMessageInstallMarkerKey = "IMESSAGE_INSTALL_MARKER";

// One mirror: a serial chain of saves and clears over a channel, so a clear
// queued at sign-out always runs after a save queued before it.
class MessagingCredentialMirror {
public:
    struct Options {
        std::string channel;
        std::function<bool()> supported;  // the platform test
    };
    explicit MessagingCredentialMirror(Options options);

    platform::Future<void> sync(std::shared_ptr<platform::Preferences> prefs, bool enabled);
    platform::Future<void> onTokenChanged(std::shared_ptr<platform::Preferences> prefs);
    platform::Future<void> signOut();
    std::optional<bool> enabled() const { return enabled_; }

private:
    platform::Future<void> serial(std::function<platform::Future<void>()> task);
    platform::Future<void> syncTask(std::shared_ptr<platform::Preferences> prefs);
    platform::Future<void> clearExtensionCredential();

    Options options_;
    std::optional<bool> enabled_;
    std::optional<platform::Future<void>> queue_;
};

// The process-wide mirror on this build's messaging channel.
class IMessageCredentialMirror {
public:
    IMessageCredentialMirror() = delete;

    static const char* channel();
    // The platform test; no on the desktop build.
    static bool supported();

    static platform::Future<void> sync(std::shared_ptr<platform::Preferences> prefs, bool enabled);
    static platform::Future<void> onTokenChanged(std::shared_ptr<platform::Preferences> prefs);
    static platform::Future<void> signOut();
    static std::optional<bool> enabled();

private:
    static MessagingCredentialMirror& mirror();
};

// The flag "imessage_app" trimmed and lower-cased is "on".
bool imessageAppAllowed(const RemoteFlags& flags);

// Keeps the mirror in step with the remote flag while a member is signed in.
extern const platform::Provider<std::monostate> imessageCredentialSyncProvider;

}  // namespace quorvane
