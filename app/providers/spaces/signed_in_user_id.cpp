#include "app/providers/spaces/signed_in_user_id.h"

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// While the member's profile is on its way, waits for it: its staff flag
// then spares non-staff members the administrator request.
platform::Future<void> memberSettled(platform::Ref ref) {
    platform::ProviderContainer& container = ref.container();
    if (!container.exists(currentUserControllerProvider.def())) co_return;
    if (!platform::read(container, currentUserControllerProvider).isLoading()) co_return;
    platform::ProviderSubscription hold =
        platform::listen(container, currentUserControllerProvider, [](const auto*, const auto&) {});
    try {
        auto pending = platform::readFuture(container, currentUserControllerProvider);
        auto loaded = co_await std::move(pending);
        (void)loaded;
    } catch (...) {
        // A profile that failed to load leaves the flag unknown; the
        // administrator check then asks the server.
    }
    hold.close();
}

}  // namespace

platform::Future<std::optional<std::string>> signedInUserId(platform::Ref ref) {
    const platform::AsyncValue<std::string> now = ref.read(currentUIDAsyncProvider);
    if (now.hasValue()) {
        if (now.valueOrNull()->empty()) co_return std::nullopt;
        std::optional<std::string> known = *now.valueOrNull();
        auto settling = memberSettled(ref);
        co_await std::move(settling);
        co_return known;
    }
    if (now.hasError()) co_return std::nullopt;
    // Still being read: listened to meanwhile so it is not released first.
    platform::ProviderSubscription hold =
        platform::listen(ref.container(), currentUIDAsyncProvider, [](const auto*, const auto&) {});
    std::optional<std::string> id;
    try {
        auto pending = platform::readFuture(ref.container(), currentUIDAsyncProvider);
        id = co_await std::move(pending);
    } catch (...) {
        // Signed out meanwhile: no member, no request.
        id.reset();
    }
    hold.close();
    if (id && id->empty()) id.reset();
    if (!id) co_return id;
    auto settling = memberSettled(ref);
    co_await std::move(settling);
    co_return id;
}

}  // namespace quorvane
