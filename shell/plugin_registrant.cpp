#include "shell/plugin_registrant.h"

#include "embedding/channel_names.h"
#include "embedding/native/plugin_registry.h"
#include "plugins/file_drop/file_drop_plugin.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/screen/screen_plugin.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "plugins/sound/sound_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "plugins/window_manager/window_manager_plugin.h"

namespace {
// Errors are reported by the application itself; the native side adds nothing.
void register_error_reporting(const std::shared_ptr<embedding::PluginRegistrar>&) {}
}  // namespace

void register_plugins(embedding::PluginRegistry& registry) {
    namespace names = embedding::plugin_names;
    auto sound = registry.registrarForPlugin(names::kSound);
    plugins::registerSoundPlugin(sound);
    auto fileDrop = registry.registrarForPlugin(names::kFileDrop);
    plugins::registerFileDropPlugin(fileDrop);
    auto fileSelector = registry.registrarForPlugin(names::kFileSelector);
    plugins::registerFileSelectorPlugin(fileSelector);
    auto secureStorage = registry.registrarForPlugin(names::kSecureStorage);
    plugins::registerSecureStoragePlugin(secureStorage);
    auto screen = registry.registrarForPlugin(names::kScreen);
    plugins::registerScreenPlugin(screen);
    auto errorReporting = registry.registrarForPlugin(names::kErrorReporting);
    register_error_reporting(errorReporting);
    auto urlLauncher = registry.registrarForPlugin(names::kUrlLauncher);
    plugins::registerUrlLauncherPlugin(urlLauncher);
    auto windowManager = registry.registrarForPlugin(names::kWindowManager);
    plugins::registerWindowManagerPlugin(windowManager);

    // Released last obtained first.
    windowManager.reset();
    urlLauncher.reset();
    errorReporting.reset();
    screen.reset();
    secureStorage.reset();
    fileSelector.reset();
    fileDrop.reset();
    sound.reset();
}
