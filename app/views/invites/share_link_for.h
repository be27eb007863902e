#pragma once
// The link a member shares for a post. Until share referrals land it is the
// post's public link.
#include <string>

#include "platform/async/future.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

platform::Future<std::string> shareLinkFor(platform::ProviderContainer& container, std::string publicLink,
                                           std::string postId);

}  // namespace quorvane
