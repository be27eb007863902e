#pragma once
// The channels the native plug-ins answer and the names they register under.
// The push and messaging channels' names are build settings.
#ifndef QUORVANE_PUSH_CHANNEL
#define QUORVANE_PUSH_CHANNEL "quorvane/push"
#endif
#ifndef QUORVANE_IMESSAGE_CHANNEL
#define QUORVANE_IMESSAGE_CHANNEL "quorvane/imessage"
#endif
namespace embedding::channels {

inline constexpr const char* kSound = "quorvane/sound";
inline constexpr const char* kFileDrop = "quorvane/file_drop";
inline constexpr const char* kFileSelector = "quorvane/file_selector";
inline constexpr const char* kSecureStorage = "quorvane/secure_storage";
inline constexpr const char* kScreen = "quorvane/screen";
inline constexpr const char* kUrlLauncher = "quorvane/url_launcher";
inline constexpr const char* kWindowManager = "quorvane/window_manager";
// Locations the platform asks the application to open: the method
// "pushRouteInformation" with {"location": "/path?query#fragment"}.
inline constexpr const char* kNavigation = "quorvane/navigation";
// Push tokens, tapped notifications and the push permission; the messaging
// extension's credential. Neither has a native side in the desktop build.
inline constexpr const char* kPush = QUORVANE_PUSH_CHANNEL;
inline constexpr const char* kIMessage = QUORVANE_IMESSAGE_CHANNEL;

}  // namespace embedding::channels

namespace embedding::plugin_names {

inline constexpr const char* kSound = "SoundPlugin";
inline constexpr const char* kFileDrop = "FileDropPlugin";
inline constexpr const char* kFileSelector = "FileSelectorPlugin";
inline constexpr const char* kSecureStorage = "SecureStoragePlugin";
inline constexpr const char* kScreen = "ScreenGeometryPlugin";
inline constexpr const char* kErrorReporting = "ErrorReportingPlugin";
inline constexpr const char* kUrlLauncher = "UrlLauncherPlugin";
inline constexpr const char* kWindowManager = "WindowManagerPlugin";

}  // namespace embedding::plugin_names
