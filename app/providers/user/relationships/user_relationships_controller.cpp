#include "app/providers/user/relationships/user_relationships_controller.h"

#include <algorithm>
#include <stdexcept>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_display_cache.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/uuid_text.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using platform::Future;
using Follows = std::vector<FollowModel>;

class RelationshipException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

FollowModel newFollow(const std::string& from, const std::string& to, FollowKind kind) {
    return FollowModel{newUuidText(), from, to, kind};
}

std::string textOf(const std::exception_ptr& error) {
    return platform::describeError(error);
}

const FollowModel* firstOf(const Follows& list, const std::string& from, const std::string& to, FollowKind kind) {
    auto it = std::find_if(list.begin(), list.end(), [&](const FollowModel& f) {
        return f.followerId == from && f.followingId == to && f.followType == kind;
    });
    return it == list.end() ? nullptr : &*it;
}

Follows without(Follows list, const std::string& id) {
    std::erase_if(list, [&](const FollowModel& f) { return f.id == id; });
    return list;
}

Follows with(Follows list, FollowModel f) {
    list.push_back(std::move(f));
    return list;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class ActionTransaction {
public:
    explicit ActionTransaction(const char* operation)
        : transaction_(platform::sentry::Sentry::startTransaction("UserRelationshipsController", operation)) {}
    ~ActionTransaction() { transaction_.finish(); }
    ActionTransaction(const ActionTransaction&) = delete;
    ActionTransaction& operator=(const ActionTransaction&) = delete;

private:
    platform::sentry::Transaction transaction_;
};

}  // namespace

Future<std::monostate> UserRelationshipsController::build() {
    follows_ = ref().watch(followRepositoryProvider);
    notifications_ = ref().watch(notificationRepositoryProvider);
    platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    if (const std::string* id = uid.valueOrNull(); id && !uid.isLoading()) currentUID_ = *id;
    return platform::makeReadyFuture(std::monostate{});
}

const std::string& UserRelationshipsController::uid() const {
    if (!currentUID_) throw RelationshipException("Current user id is not known yet");
    return *currentUID_;
}

Future<void> UserRelationshipsController::run(const char* operation, const char* errorPrefix, Steps steps) {
    auto self = shared_from_this();
    ActionTransaction transaction(operation);
    platform::Ref build = ref();
    setState(platform::AsyncValue<std::monostate>::loading());
    std::exception_ptr failure;
    try {
        const auto state = ref().read(currentUserControllerProvider);
        const auto* member = state.valueOrNull();
        if (member == nullptr || !*member) throw RelationshipException("Current user not loaded");
        auto pendingSteps = steps(**member);
        co_await std::move(pendingSteps);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (build.mounted()) setValue(std::monostate{});
        co_return;
    }
    SentryService::instance().captureException(
        std::make_exception_ptr(RelationshipException(errorPrefix + textOf(failure))),
        reportHint("UserRelationshipsController", operation), platform::sentry::captureStackTrace());
    if (build.mounted()) setState(platform::AsyncValue<std::monostate>::error(failure));
    std::rethrow_exception(failure);
}

Future<void> UserRelationshipsController::followUser(std::string otherId) {
    auto self = shared_from_this();
    auto pendingRun = run("followUser()", "Error following user: ", [self, otherId](UserModel member) -> Future<void> {
        const std::string me = self->uid();
        FollowModel follow = newFollow(me, otherId, FollowKind::user);
        const Follows before = member.followingModels;
        auto current = self->ref().notifier(currentUserControllerProvider);
        current->updateRelationships(std::nullopt, std::nullopt, with(before, follow));
        auto pendingCreate = self->follows_->createFollow(follow);
        const bool created = co_await std::move(pendingCreate);
        if (!created) {
            current->updateRelationships(std::nullopt, std::nullopt, before);
            throw RelationshipException("Failed to create follow");
        }
        self->ref().notifier(userDisplayCacheProvider)->removeUser(otherId);
        auto pendingLoad = self->ref().notifier(allUsersControllerProvider)->loadSingleUser(otherId);
        co_await std::move(pendingLoad);
    });
    co_await std::move(pendingRun);
}

Future<void> UserRelationshipsController::unfollowUser(std::string otherId) {
    auto self = shared_from_this();
    auto pendingRun = run("unfollowUser()", "Error unfollowing user: ", [self, otherId](UserModel member) -> Future<void> {
        const std::string me = self->uid();
        const Follows before = member.followingModels;
        const FollowModel* entry = firstOf(before, me, otherId, FollowKind::user);
        if (entry == nullptr) entry = firstOf(before, me, otherId, FollowKind::connect);
        if (entry == nullptr) co_return;
        const std::string followId = entry->id;
        auto current = self->ref().notifier(currentUserControllerProvider);
        current->updateRelationships(std::nullopt, std::nullopt, without(before, followId));
        auto pendingDelete = self->follows_->deleteFollowById(followId);
        const bool deleted = co_await std::move(pendingDelete);
        if (!deleted) {
            current->updateRelationships(std::nullopt, std::nullopt, before);
            throw RelationshipException("Failed to delete follow");
        }
        self->ref().notifier(userDisplayCacheProvider)->removeUser(otherId);
        auto pendingLoad = self->ref().notifier(allUsersControllerProvider)->loadSingleUser(otherId);
        co_await std::move(pendingLoad);
    });
    co_await std::move(pendingRun);
}

void UserRelationshipsController::showConnected(const UserModel& member, const std::string& otherId) {
    const std::string& me = uid();
    Follows requests = member.connectRequests;
    std::erase_if(requests, [&](const FollowModel& f) {
        return f.followType == FollowKind::connect && ((f.followerId == me && f.followingId == otherId) ||
                                                       (f.followerId == otherId && f.followingId == me));
    });
    ref().notifier(currentUserControllerProvider)
        ->updateRelationships(std::move(requests), with(member.followerModels, newFollow(otherId, me, FollowKind::user)),
                              with(member.followingModels, newFollow(me, otherId, FollowKind::user)));
}

Future<void> UserRelationshipsController::sendConnectRequest(std::string otherId) {
    auto self = shared_from_this();
    auto accept = std::make_shared<bool>(false);
    auto pendingRun = run("sendConnectRequest()", "Error sending connect request: ",
                          [self, otherId, accept](UserModel member) -> Future<void> {
        const std::string me = self->uid();
        // Members outside the loaded list are looked up, not refused.
        std::optional<UserModel> other = self->ref().read(userByIdProvider(otherId));
        if (!other) {
            auto pendingResolve = self->ref().notifier(lazyUsersProvider)->resolveUser(otherId);
            other = co_await std::move(pendingResolve);
        }
        if (!other) throw RelationshipException("User not found for id: " + otherId);

        const ConnectionStatus status = connectionStatusBetween(otherId, member);
        if (status == ConnectionStatus::incomingPending || status == ConnectionStatus::mutualPending) {
            *accept = true;
            co_return;
        }
        FollowModel request = newFollow(me, otherId, FollowKind::connect);
        const Follows before = member.connectRequests;
        auto current = self->ref().notifier(currentUserControllerProvider);
        current->updateRelationships(with(before, request));
        auto pendingRequest = self->follows_->requestConnect(request);
        const ConnectRequestOutcome outcome = co_await std::move(pendingRequest);
        switch (outcome) {
            case ConnectRequestOutcome::requested: {
                // The request stands on the server either way: a lost
                // notification (reported by the repository) must not make
                // the member think it failed and ask again.
                auto pendingNotify = platform::settled(
                    self->notifications_->createNotification(otherId, otherId, me, member.displayName(),
                                                             NotificationType::connectRequest),
                    "connect request notification");
                co_await std::move(pendingNotify);
                break;
            }
            case ConnectRequestOutcome::autoAccepted: {
                const auto state = self->ref().read(currentUserControllerProvider);
                const auto* now = state.valueOrNull();
                self->showConnected(now && *now ? **now : member, otherId);
                auto pendingReload = current->reloadRelationships();
                co_await std::move(pendingReload);
                break;
            }
            case ConnectRequestOutcome::alreadyRequested:
                break;
            case ConnectRequestOutcome::failed:
                current->updateRelationships(before);
                throw RelationshipException("Failed to create follow");
        }
        self->ref().notifier(userDisplayCacheProvider)->removeUser(otherId);
    });
    co_await std::move(pendingRun);
    if (*accept) {
        auto pendingAccept = acceptConnectRequest(otherId);
        co_await std::move(pendingAccept);
    }
}

Future<void> UserRelationshipsController::acceptConnectRequest(std::string otherId) {
    auto self = shared_from_this();
    auto pendingRun = run("acceptConnectRequest()", "Error accepting connect request: ",
                          [self, otherId](UserModel member) -> Future<void> {
        const std::string me = self->uid();
        if (firstOf(member.connectRequests, otherId, me, FollowKind::connect) == nullptr) co_return;
        self->showConnected(member, otherId);
        auto pendingAccept = self->follows_->acceptConnectRequest(otherId);
        const bool accepted = co_await std::move(pendingAccept);
        // The next member's caches are not this member's to change.
        if (!self->mounted()) co_return;
        auto current = self->ref().notifier(currentUserControllerProvider);
        if (accepted) {
            self->ref().notifier(userDisplayCacheProvider)->removeUser(otherId);
        } else {
            current->updateRelationships(member.connectRequests, member.followerModels, member.followingModels);
        }
        auto pendingReload = current->reloadRelationships();
        co_await std::move(pendingReload);
    });
    co_await std::move(pendingRun);
}

Future<void> UserRelationshipsController::withdrawConnectRequest(std::string otherId) {
    return cancelConnectRequest(std::move(otherId), true);
}

Future<void> UserRelationshipsController::declineConnectRequest(std::string otherId) {
    return cancelConnectRequest(std::move(otherId), false);
}

Future<void> UserRelationshipsController::cancelConnectRequest(std::string otherId, bool withdraw) {
    auto self = shared_from_this();
    auto pendingRun = run("_cancelConnectRequest()", "Error canceling connect request: ",
                          [self, otherId, withdraw](UserModel member) -> Future<void> {
        const std::string me = self->uid();
        const std::string& from = withdraw ? me : otherId;
        const std::string& to = withdraw ? otherId : me;
        const FollowModel* request = firstOf(member.connectRequests, from, to, FollowKind::connect);
        if (request == nullptr) co_return;
        const std::string requestId = request->id;
        auto current = self->ref().notifier(currentUserControllerProvider);
        current->updateRelationships(without(member.connectRequests, requestId));
        auto pendingDelete = self->follows_->deleteFollowById(requestId);
        const bool deleted = co_await std::move(pendingDelete);
        if (deleted) {
            // The notification went to the requested member, about them, from the requester.
            auto pendingRemove = self->notifications_->deleteNotification(to, to, from, NotificationType::connectRequest);
            co_await std::move(pendingRemove);
        }
        auto pendingReload = current->reloadRelationships();
        co_await std::move(pendingReload);
    });
    co_await std::move(pendingRun);
}

ConnectionStatus connectionStatusBetween(const std::string& otherId, const UserModel& member) {
    if (otherId.empty() || member.id == otherId) return ConnectionStatus::none;
    if (contains(member.followerUIDs(), otherId) && contains(member.followingUIDs(), otherId))
        return ConnectionStatus::connected;
    const bool received = contains(member.connectRequestReceivedUIDs(), otherId);
    const bool sent = contains(member.connectRequestSentUIDs(), otherId);
    if (received && sent) return ConnectionStatus::mutualPending;
    if (received) return ConnectionStatus::incomingPending;
    if (sent) return ConnectionStatus::outgoingPending;
    return ConnectionStatus::none;
}

const platform::AsyncNotifierProvider<UserRelationshipsController> userRelationshipsControllerProvider(
    "userRelationshipsControllerProvider");

const platform::ProviderFamily<ConnectionStatus, std::string> connectionStatusProvider(
    "connectionStatusProvider", [](platform::Ref ref, std::string otherId) {
        auto member = ref.watch(currentUserProvider);
        return member ? connectionStatusBetween(otherId, *member) : ConnectionStatus(ConnectionStatus::none);
    });

}  // namespace quorvane
