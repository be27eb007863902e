#include "app/providers/user/current_user_controller.h"

#include <nlohmann/json.hpp>

#include "app/core/errors/developer_log.h"
#include "app/core/startup_trace/startup_gate.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_errors.h"
#include "app/providers/user/user_providers.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/errors.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using platform::Future;
using State = platform::AsyncValue<std::optional<UserModel>>;
using Json = nlohmann::ordered_json;

// Each operation runs inside its performance transaction, finished however
// the operation ends.
class OperationTransaction {
public:
    explicit OperationTransaction(const char* operation)
        : transaction_(platform::sentry::Sentry::startTransaction("CurrentUserController", operation)) {}
    ~OperationTransaction() { transaction_.finish(); }
    OperationTransaction(const OperationTransaction&) = delete;
    OperationTransaction& operator=(const OperationTransaction&) = delete;

private:
    platform::sentry::Transaction transaction_;
};

void report(const std::string& what, const std::exception_ptr& error, const char* function) {
    DeveloperLog::write(LogLevel::error, "[CurrentUserController] " + what + runtimeTypeNameOf(error));
    SentryService::instance().captureException(error, reportHint("CurrentUserController", function));
}

platform::Duration since(platform::MonoTime start) { return platform::EventLoop::current().now() - start; }

}  // namespace

const UserModel* CurrentUserController::member() const {
    if (!mounted()) return nullptr;
    const auto* value = state().valueOrNull();
    return value && *value ? &**value : nullptr;
}

Future<std::optional<UserModel>> CurrentUserController::build() {
    logger_.emplace("CurrentUserController", ProviderLogger::newInstanceId());
    logger_->buildStart();
    service_ = ref().watch(currentUserServiceProvider);
    platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    // A previous id kept while the id provider reloads does not count.
    if (uid.isLoading()) return platform::makeReadyFuture(std::optional<UserModel>());
    if (uid.hasError()) {
        // Nobody signed in is the state after a sign-out, not a fault.
        if (isSignedOutError(uid.error()))
            logger_->dependencyState("currentUIDAsyncProvider", "signed out");
        else
            logger_->error("UID error", uid.error());
        return platform::makeReadyFuture(std::optional<UserModel>());
    }

    const std::string id = *uid.valueOrNull();
    currentUID_ = id;
    logger_->success("UID available", ProviderLogger::Metadata{{"uid", id}});
    if (!ref().read(startupWorkReleasedProvider)) return loadDeferred(id);
    return loadWithRelations(id);
}

Future<std::optional<UserModel>> CurrentUserController::loadWithRelations(std::string id) {
    auto self = shared_from_this();
    const platform::MonoTime start = platform::EventLoop::current().now();
    std::exception_ptr failure;
    try {
        auto pendingLoad = service_->loadUserWithRelationships(id);
        auto [user, relations] = co_await std::move(pendingLoad);
        logger_->performance("parallel load", since(start),
                             {{"userLoaded", user.has_value()}, {"relationshipsLoaded", relations.has_value()}});
        if (!user || !relations) {
            logger_->buildSuccess(since(start),
                                  {{"userId", id}, {"relationshipsLoaded", false}, {"degraded", true}});
            co_return user;
        }
        logger_->success("User and relationships loaded",
                         ProviderLogger::Metadata{{"userId", user->id.value_or("")},
                                                  {"displayName", user->displayName()},
                                                  {"connectRequests", static_cast<long long>(relations->connectRequests.size())},
                                                  {"followers", static_cast<long long>(relations->followers.size())},
                                                  {"following", static_cast<long long>(relations->following.size())}});
        UserModel merged = CurrentUserService::mergeUserWithRelationships(*user, *relations);
        logger_->buildSuccess(since(start));
        co_return merged;
    } catch (...) {
        failure = std::current_exception();
    }
    logger_->buildError(failure, std::nullopt, since(start));
    co_return std::nullopt;
}

Future<std::optional<UserModel>> CurrentUserController::loadDeferred(std::string id) {
    auto self = shared_from_this();
    platform::Ref build = ref();
    const platform::MonoTime start = platform::EventLoop::current().now();
    userLoaded_ = false;
    startupReleased_ = false;
    relationsStarted_ = false;
    std::weak_ptr<CurrentUserController> weak = self;
    build.listen(startupWorkReleasedProvider, [weak, build](const bool*, const bool& released) {
        auto me = weak.lock();
        if (!me || !released || !build.mounted()) return;
        me->startupReleased_ = true;
        me->tryStartRelations(build);
    });

    std::exception_ptr failure;
    try {
        auto pendingUser = service_->loadUser(id);
        std::optional<UserModel> user = co_await std::move(pendingUser);
        if (build.mounted()) {
            userLoaded_ = true;
            // Once this build's result is in the state.
            platform::EventLoop::current().post([weak, build] {
                if (auto me = weak.lock()) me->tryStartRelations(build);
            });
        }
        logger_->buildSuccess(since(start), {{"userId", id}, {"deferredRelationships", true}});
        co_return user;
    } catch (...) {
        failure = std::current_exception();
    }
    logger_->buildError(failure, std::nullopt, since(start));
    co_return std::nullopt;
}

void CurrentUserController::tryStartRelations(platform::Ref build) {
    if (!build.mounted() || !startupReleased_ || !userLoaded_ || relationsStarted_ || !currentUID_) return;
    relationsStarted_ = true;
    const std::string id = *currentUID_;
    std::weak_ptr<CurrentUserController> weak = shared_from_this();
    service_->loadRelationships(id).onResult(
        [weak, build, id](const std::optional<UserRelationships>* relations, std::exception_ptr error) {
            auto me = weak.lock();
            if (!me || error || !relations || !*relations || !build.mounted()) return;
            const UserModel* current = me->member();
            if (current == nullptr || current->id != id) return;
            me->setValue(CurrentUserService::mergeUserWithRelationships(*current, **relations));
        });
}

Future<void> CurrentUserController::refreshCurrentUser() {
    auto self = shared_from_this();
    OperationTransaction transaction("refreshCurrentUser()");
    platform::Ref build = ref();
    std::exception_ptr failure;
    try {
        if (!currentUID_) throw CurrentUserException("Current user id is not known yet");
        const std::string id = *currentUID_;
        auto pendingUser = service_->refreshUser(id);
        std::optional<UserModel> user = co_await std::move(pendingUser);
        if (!user) throw CurrentUserException("User not found for id: " + id);
        if (!build.mounted()) co_return;
        setValue(std::move(user));
        auto pendingGetUserDetails = getUserDetails(id);
        co_await std::move(pendingGetUserDetails);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    report("Error refreshing current user: ", failure, "refreshCurrentUser()");
    if (build.mounted()) setState(State::error(failure));
}

Future<void> CurrentUserController::getUserDetails(std::string id) {
    auto self = shared_from_this();
    OperationTransaction transaction("getUserDetails()");
    platform::Ref build = ref();
    std::exception_ptr failure;
    try {
        if (id != currentUID_) co_return;
        if (const UserModel* m = member();
            m && (!m->followerModels.empty() || !m->followingModels.empty() || !m->connectRequests.empty())) {
            co_return;
        }
        const UserModel* m = member();
        if (m == nullptr) throw CurrentUserException("Current user not loaded");
        auto pendingDetailed = service_->loadUserDetails(id, *m);
        UserModel detailed = co_await std::move(pendingDetailed);
        if (build.mounted()) setValue(std::move(detailed));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    report("Error getting user details: ", failure, "getUserDetails()");
}

Future<void> CurrentUserController::reloadRelationships() {
    auto self = shared_from_this();
    OperationTransaction transaction("reloadRelationships()");
    platform::Ref build = ref();
    const UserModel* m = member();
    if (m == nullptr || !currentUID_) co_return;
    std::exception_ptr failure;
    try {
        auto pendingDetailed = service_->loadUserDetails(*currentUID_, *m);
        UserModel detailed = co_await std::move(pendingDetailed);
        if (build.mounted()) setValue(std::move(detailed));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    report("Error reloading relationships: ", failure, "reloadRelationships()");
}

void CurrentUserController::updateRelationships(std::optional<std::vector<FollowModel>> connectRequests,
                                                std::optional<std::vector<FollowModel>> followers,
                                                std::optional<std::vector<FollowModel>> following) {
    const UserModel* m = member();
    if (m == nullptr) return;
    setValue(m->copyWith({.connectRequests = std::move(connectRequests),
                          .followerModels = std::move(followers),
                          .followingModels = std::move(following)}));
}

Future<void> CurrentUserController::updateProfile(std::string firstName, std::optional<PickedImageFile> image,
                                                  std::string lastName, std::string phone, Json furtherFields) {
    auto self = shared_from_this();
    OperationTransaction transaction("updateProfile()");
    platform::Ref build = ref();
    const UserModel* current = member();
    if (current == nullptr) throw CurrentUserException("Current user not loaded");
    const UserModel before = *current;
    setState(State::data(before).reloading());

    std::exception_ptr failure;
    try {
        auto pendingSaved = service_->updateProfile(before, std::move(firstName), std::move(image),
                                                           std::move(lastName), std::move(phone),
                                                           std::move(furtherFields));
        UserModel saved = co_await std::move(pendingSaved);
        if (build.mounted()) setValue(std::move(saved));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    report("Error updating user profile: ", failure, "updateProfile()");
    UserModel shown = before;
    if (auto* upload = platform::errorAs<ProfilePhotoUploadException>(failure)) shown = upload->savedMember();
    if (build.mounted()) setState(State::error(failure, std::optional<UserModel>(std::move(shown))));
    std::rethrow_exception(failure);
}

Future<void> CurrentUserController::updatePrivacySetting(std::string key, Json value) {
    auto self = shared_from_this();
    platform::Ref build = ref();
    const UserModel* current = member();
    if (current == nullptr) throw CurrentUserException("Current user not loaded");
    Json fields = Json::object();
    fields[key] = std::move(value);
    auto pendingUpdated = service_->patchOwnSettings(*current, std::move(fields));
    UserModel updated = co_await std::move(pendingUpdated);
    if (build.mounted()) setValue(std::move(updated));
}

Future<std::optional<UserModel>> UserDataController::build() {
    platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    if (uid.isLoading() || !uid.hasValue() || uid.hasError()) {
        return platform::makeReadyFuture(std::optional<UserModel>());
    }
    return ref().watch(userRepositoryProvider)->getUserById(*uid.valueOrNull());
}

const platform::AsyncNotifierProvider<CurrentUserController> currentUserControllerProvider(
    "currentUserControllerProvider", platform::Lifetime::kept);

const platform::AsyncNotifierProvider<UserDataController> userDataControllerProvider("userDataControllerProvider",
                                                                                     platform::Lifetime::kept);

const platform::Provider<bool> currentUserResolvingProvider("currentUserResolvingProvider", [](platform::Ref ref) {
    return ref.watch(currentUserControllerProvider).isLoading() || ref.watch(currentUIDAsyncProvider).isLoading();
});

}  // namespace quorvane
