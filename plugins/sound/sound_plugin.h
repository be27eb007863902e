#pragma once
#include <memory>

namespace embedding {
class PluginRegistrar;
}

namespace plugins {

void registerSoundPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar);

}  // namespace plugins
