#include "app/views/invites/share_link_for.h"

#include "app/repositories/invite/share_referral.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

platform::Future<std::string> shareLinkFor(platform::ProviderContainer& container, std::string publicLink,
                                           std::string postId) {
    if (!platform::read(container, shareReferralsEnabledProvider)) co_return publicLink;
    auto api = platform::read(container, shareReferralApiProvider);
    if (!api) co_return publicLink;
    auto minting = api->createLink(std::move(postId));
    std::optional<std::string> minted = co_await std::move(minting);
    co_return minted.value_or(publicLink);
}

}  // namespace quorvane
