#pragma once
// Values fixed at build time or at start-up: the build flavour and the
// environment values.
#include <optional>
#include <string>

namespace quorvane {

enum class Flavor { dev, prod };

std::string flavorName(Flavor flavor);

// The current flavour: unset until the production entry point sets it.
class F {
public:
    static std::optional<Flavor> appFlavor;
    // The current flavour's name, or "" while unset.
    static std::string name();
};

// Configuration values of the build (see QUORVANE_APPLICATION_ID and
// QUORVANE_ONESIGNAL_APP_ID in app/config/root/CMakeLists.txt).
struct EnvConfig {
    // The product's own OAuth client; empty when the build names none.
    static std::string quorvaneApplicationId();
    // The push service's application; used only on mobile platforms.
    static std::string oneSignalAppId();
};

// The same identifier for every flavour; nothing when the build names none.
std::optional<std::string> resolveQuorvaneApplicationId(std::optional<Flavor> flavor);

}  // namespace quorvane
