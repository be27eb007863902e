#pragma once
#include <memory>
#include <string>

namespace embedding {
class PluginRegistrar;
}

namespace plugins {

void registerUrlLauncherPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar);

// True for an absolute http or https address with a host, and for a mailto:
// or sms: address with a recipient; anything else is refused.
bool isLaunchableUrl(const std::string& url);

}  // namespace plugins
