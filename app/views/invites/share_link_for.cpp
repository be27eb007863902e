#include "app/views/invites/share_link_for.h"

namespace quorvane {

platform::Future<std::string> shareLinkFor(platform::ProviderContainer&, std::string publicLink, std::string) {
    return platform::Future<std::string>::ready(std::move(publicLink));
}

}  // namespace quorvane
