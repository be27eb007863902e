#pragma once
// Handles, the short public names shared by spaces and people: whether one
// is free, and claiming or dropping a space's handle.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider.h"

namespace quorvane {

class RestFallback;
class UserServiceClient;
class VexoInstance;

enum class HandleAvailability { available, taken, reserved, mine, unknown };

// A refused handle write, with what the server said.
class HandleException : public std::runtime_error {
public:
    HandleException(int status, std::string code, std::string message);
    int status;
    std::string code;
    std::string message;
    bool isConflict() const { return code == "handle_taken" || status == 409; }
};

class HandleRepository {
public:
    virtual ~HandleRepository() = default;
    // `unknown` for an invalid handle (nothing is asked) and whenever the
    // answer says nothing clear. `mine` when the handle is the member's
    // (`currentUserId`) or the space's own. Never fails.
    virtual platform::Future<HandleAvailability> checkAvailability(std::string handle, std::string spaceId,
                                                                   std::string currentUserId = {}) = 0;
    // The member's own handle; answers it as stored. Throws HandleException.
    virtual platform::Future<std::string> updateHandle(std::string handle, std::string userId) = 0;
    // The stored handle, none once removed. Throws HandleException.
    virtual platform::Future<std::optional<std::string>> updateSpaceHandle(std::optional<std::string> handle,
                                                                           std::string spaceId) = 0;
};

class HandleRepositoryImpl final : public HandleRepository {
public:
    using UserClientSupplier = std::function<std::shared_ptr<UserServiceClient>()>;
    // Without a dispatcher and a user-service client, handles are saved over REST.
    explicit HandleRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch = nullptr,
                                  UserClientSupplier users = nullptr);
    platform::Future<HandleAvailability> checkAvailability(std::string handle, std::string spaceId,
                                                           std::string currentUserId = {}) override;
    platform::Future<std::string> updateHandle(std::string handle, std::string userId) override;
    platform::Future<std::optional<std::string>> updateSpaceHandle(std::optional<std::string> handle,
                                                                   std::string spaceId) override;

private:
    platform::Future<HandleAvailability> resolveFallback(std::string handle, std::string currentUserId);
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> dispatch_;
    UserClientSupplier users_;
};

extern const platform::Provider<std::shared_ptr<HandleRepository>> handleRepositoryProvider;

}  // namespace quorvane
