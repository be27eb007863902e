#pragma once
// The link a member shares for a post: with share referrals switched on,
// the member's own link that carries the member's referral code, else (and
// whenever none can be had) the post's public link.
#include <string>

#include "platform/async/future.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

platform::Future<std::string> shareLinkFor(platform::ProviderContainer& container, std::string publicLink,
                                           std::string postId);

}  // namespace quorvane
