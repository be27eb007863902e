#pragma once
#include <memory>
#include <string>
#include <vector>

namespace embedding {
class PluginRegistrar;
}

namespace plugins {

void registerFileDropPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar);

// The local files among dropped URIs, as paths; other URIs are left out.
std::vector<std::string> localPathsFromUris(const std::vector<std::string>& uris);

}  // namespace plugins
