#include "app/providers/user/current_uid_provider.h"

#include "app/config/root/root_providers.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/session_preferences.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

std::optional<std::string> storedUid(const platform::Ref& ref) {
    auto prefs = ref.read(sharedPreferencesProvider);
    return prefs ? currentUid(*prefs) : std::nullopt;
}

class NotAuthenticated : public std::runtime_error {
public:
    explicit NotAuthenticated(AuthStatus status)
        : std::runtime_error("User not authenticated - auth status is " + std::string(toString(status))) {}
};

platform::Future<std::string> awaitUid(platform::Ref ref) {
    while (true) {
        if (auto id = storedUid(ref)) co_return *id;
        AuthStatus status = ref.read(getAuthStatusProvider);
        if (status != AuthStatus::authenticated) throw NotAuthenticated(status);
        auto pendingDelay = platform::delay(100ms);
        co_await std::move(pendingDelay);
        // A rebuild or release decides instead.
        if (!ref.mounted()) co_return std::string();
    }
}

}  // namespace

bool isSignedOutError(const std::exception_ptr& error) {
    return platform::errorAs<NotAuthenticated>(error) != nullptr;
}

const platform::Provider<std::optional<std::string>> currentUIDProvider(
    "currentUIDProvider", [](platform::Ref ref) { return storedUid(ref); });

const platform::FutureProvider<std::string> currentUIDAsyncProvider(
    "currentUIDAsyncProvider", [](platform::Ref ref) { return awaitUid(ref); });

}  // namespace quorvane
