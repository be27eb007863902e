#pragma once
#include <memory>

namespace embedding {
class PluginRegistrar;
}

namespace plugins {

// Registering also starts reading what the keyring holds, off the loop, so
// that the first reads need not wait on the keyring.
void registerSecureStoragePlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar);

// For tests: waits until the last registration's keyring read has ended,
// whatever its outcome; false when it has not within `timeoutMs`.
bool waitForSecureStorageSnapshot(int timeoutMs);

}  // namespace plugins
