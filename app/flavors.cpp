#include "app/flavors.h"

#ifndef QUORVANE_APPLICATION_ID
#define QUORVANE_APPLICATION_ID ""
#endif
#ifndef QUORVANE_ONESIGNAL_APP_ID
#define QUORVANE_ONESIGNAL_APP_ID ""
#endif

namespace quorvane {

std::optional<Flavor> F::appFlavor;

std::string flavorName(Flavor flavor) { return flavor == Flavor::dev ? "dev" : "prod"; }

std::string F::name() { return appFlavor ? flavorName(*appFlavor) : std::string(); }

std::string EnvConfig::quorvaneApplicationId() { return QUORVANE_APPLICATION_ID; }
std::string EnvConfig::oneSignalAppId() { return QUORVANE_ONESIGNAL_APP_ID; }

std::optional<std::string> resolveQuorvaneApplicationId(std::optional<Flavor>) {
    std::string id = EnvConfig::quorvaneApplicationId();
    if (id.empty()) return std::nullopt;
    return id;
}

}  // namespace quorvane
