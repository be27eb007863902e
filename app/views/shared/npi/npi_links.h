#pragma once
// The outside pages the NPI views open, and the opener they go through.
#include <functional>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

struct NpiLinkConfig {
    // The public NPPES site, where a provider updates the record.
    std::string nppesUrl;
    // The public NPI registry search page.
    std::string registryUrl;
};
// The build's addresses.
const NpiLinkConfig& npiLinkConfig();

// Opens an address outside the app; true when the system took it.
struct ExternalUrlLauncher {
    std::function<platform::Future<bool>(const std::string& url)> canLaunch;
    std::function<platform::Future<bool>(const std::string& url)> launch;
};
// The URL-launching plug-in; tests override it.
extern const platform::Provider<ExternalUrlLauncher> externalUrlLauncherProvider;

// The launcher of the nearest provider scope above `widget`, else the plug-in's.
ExternalUrlLauncher externalUrlLauncherFor(Gtk::Widget& widget);

}  // namespace quorvane
