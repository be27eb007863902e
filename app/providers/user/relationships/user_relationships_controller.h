#pragma once
// The signed-in member's follow and connect actions. Each changes the
// relation lists of the current-user controller at once, then asks the
// backend, sends or withdraws the matching notification and reconciles by
// rollback or by reloading the relations.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/models/enums/connection_status.h"
#include "app/models/follow/follow_model.h"
#include "app/models/user/user_model.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class FollowRepository;
class NotificationRepository;

class UserRelationshipsController : public platform::AsyncNotifier<std::monostate>,
                                    public std::enable_shared_from_this<UserRelationshipsController> {
public:
    platform::Future<std::monostate> build() override;

    // Each completes when done and fails with the reason (reported first).
    platform::Future<void> followUser(std::string otherId);
    platform::Future<void> unfollowUser(std::string otherId);
    platform::Future<void> sendConnectRequest(std::string otherId);
    platform::Future<void> acceptConnectRequest(std::string otherId);
    // The signed-in member's own pending request to the other member.
    platform::Future<void> withdrawConnectRequest(std::string otherId);
    // The other member's pending request to the signed-in member.
    platform::Future<void> declineConnectRequest(std::string otherId);

    const std::optional<std::string>& currentUID() const { return currentUID_; }

private:
    using Steps = std::function<platform::Future<void>(UserModel member)>;
    platform::Future<void> run(const char* operation, const char* errorPrefix, Steps steps);
    platform::Future<void> cancelConnectRequest(std::string otherId, bool withdraw);
    const std::string& uid() const;
    void showConnected(const UserModel& member, const std::string& otherId);

    std::shared_ptr<FollowRepository> follows_;
    std::shared_ptr<NotificationRepository> notifications_;
    std::optional<std::string> currentUID_;
};

// Dropped when nothing watches it.
extern const platform::AsyncNotifierProvider<UserRelationshipsController> userRelationshipsControllerProvider;

// How the signed-in member stands with the member of that id; follows the
// signed-in member. Dropped when nothing watches it.
extern const platform::ProviderFamily<ConnectionStatus, std::string> connectionStatusProvider;

// none for the empty id and the member's own id; connected when the
// follows go both ways; then the pending requests; `blocked` is never
// derived here.
ConnectionStatus connectionStatusBetween(const std::string& otherId, const UserModel& member);

}  // namespace quorvane
