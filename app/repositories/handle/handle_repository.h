#pragma once
// Handles, the short public names shared by spaces and people: whether one
// is free, and claiming or dropping a space's handle.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider.h"

namespace quorvane {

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
    // answer says nothing clear. Never fails.
    virtual platform::Future<HandleAvailability> checkAvailability(std::string handle, std::string spaceId) = 0;
    // The stored handle, none once removed. Throws HandleException.
    virtual platform::Future<std::optional<std::string>> updateSpaceHandle(std::optional<std::string> handle,
                                                                           std::string spaceId) = 0;
};

class HandleRepositoryImpl final : public HandleRepository {
public:
    explicit HandleRepositoryImpl(std::shared_ptr<VexoInstance> api);
    platform::Future<HandleAvailability> checkAvailability(std::string handle, std::string spaceId) override;
    platform::Future<std::optional<std::string>> updateSpaceHandle(std::optional<std::string> handle,
                                                                   std::string spaceId) override;

private:
    platform::Future<HandleAvailability> resolveFallback(std::string handle);
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<HandleRepository>> handleRepositoryProvider;

}  // namespace quorvane
