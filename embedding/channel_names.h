#pragma once
// The channels the native plug-ins answer and the names they register under.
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
