#include "app/views/shared/npi/npi_links.h"

#include "embedding/app/clients/url_launcher_client.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

ExternalUrlLauncher pluginLauncher() {
    return {[](const std::string& url) { return embedding::UrlLauncherClient().canLaunch(url); },
            [](const std::string& url) { return embedding::UrlLauncherClient().launch(url); }};
}

}  // namespace

const NpiLinkConfig& npiLinkConfig() {
    static const NpiLinkConfig config{QUORVANE_NPPES_URL, QUORVANE_NPI_REGISTRY_URL};
    return config;
}

const platform::Provider<ExternalUrlLauncher> externalUrlLauncherProvider(
    "externalUrlLauncherProvider", [](platform::Ref) { return pluginLauncher(); }, platform::Lifetime::kept);

ExternalUrlLauncher externalUrlLauncherFor(Gtk::Widget& widget) {
    if (platform::ProviderContainer* container = platform::ProviderScope::of(widget))
        return platform::read(*container, externalUrlLauncherProvider);
    return pluginLauncher();
}

}  // namespace quorvane
