#pragma once
namespace embedding {
class PluginRegistry;
}

// Registers the native plug-ins on the view's registry, in a fixed order.
void register_plugins(embedding::PluginRegistry& registry);
