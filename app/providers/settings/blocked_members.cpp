#include "app/providers/settings/blocked_members.h"

#include <stdexcept>

#include "platform/state/providers.h"

namespace quorvane {

const platform::FutureProvider<std::vector<BlockedMember>> blockedMembersProvider(
    "blockedMembersProvider", [](platform::Ref) {
        return platform::Future<std::vector<BlockedMember>>::failed(
            std::make_exception_ptr(std::runtime_error("blocked members are not available")));
    });

}  // namespace quorvane
