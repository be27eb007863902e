#pragma once
// Opens web addresses in the system browser. Only http and https addresses
// are opened; anything else answers false.
#include <string>

#include "embedding/app/platform_channel.h"

namespace embedding {

class UrlLauncherClient {
public:
    explicit UrlLauncherClient(BinaryMessenger* messenger = nullptr);

    platform::Future<bool> canLaunch(const std::string& url) const;
    // True when the browser was asked to open it.
    platform::Future<bool> launch(const std::string& url) const;

private:
    PlatformChannel channel_;
};

}  // namespace embedding
