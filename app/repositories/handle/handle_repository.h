#pragma once
// Handles, the short public names shared by spaces and people, and the short
// links of shared cases: whether a handle is free, whose it is, the public
// preview of a member, the case behind a short id, and storing a member's
// or a space's handle. Holds no state and reports nothing: outcomes are
// results or HandleException / HandleRouteUnavailable.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/repositories/handle/handle_records.h"
#include "platform/async/future.h"
#include "platform/state/provider.h"

namespace quorvane {

class RestFallback;
class UserServiceClient;
class VexoInstance;

enum class HandleAvailability { available, taken, reserved, mine, unknown };

class HandleRepository {
public:
    virtual ~HandleRepository() = default;
    // `unknown` for an invalid handle (nothing is asked) and whenever the
    // answer says nothing clear. `mine` when the handle is the member's
    // (`currentUserId`) or the space's own. Never fails.
    virtual platform::Future<HandleAvailability> checkAvailability(std::string handle, std::string spaceId,
                                                                   std::string currentUserId = {}) = 0;
    // The member holding the handle (GET "/public/handles/<h>"); none for
    // 404, a 400 that is not "handle_reserved", an empty handle or an
    // unreadable answer. Other failures raise HandleException.
    virtual platform::Future<std::optional<PublicProfileRef>> resolveHandle(std::string handle) = 0;
    // Whose handle it is, member or space. A 404 without a code means the
    // server has no such route: HandleRouteUnavailable.
    virtual platform::Future<std::optional<HandleTarget>> resolveTarget(std::string handle) = 0;
    virtual platform::Future<std::optional<PublicProfilePreview>> loadPreview(std::string handle) = 0;
    // The post id behind a short case link.
    virtual platform::Future<std::optional<std::string>> resolveShortCase(std::string shortId) = 0;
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
    platform::Future<std::optional<PublicProfileRef>> resolveHandle(std::string handle) override;
    platform::Future<std::optional<HandleTarget>> resolveTarget(std::string handle) override;
    platform::Future<std::optional<PublicProfilePreview>> loadPreview(std::string handle) override;
    platform::Future<std::optional<std::string>> resolveShortCase(std::string shortId) override;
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
