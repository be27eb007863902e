#pragma once
// The signed-in member as application state (loading, the member or none,
// error), and its operations. Rebuilt from scratch whenever the member id
// changes; the session reset invalidates it.
//
// When start-up work is still held back, the member is loaded alone and the
// follow relations follow once the start-up gate opens, applied only while
// the state still holds the same member.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/errors/provider_logger.h"
#include "app/models/user/user_model.h"
#include "app/providers/user/current_user_service.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class CurrentUserController : public platform::AsyncNotifier<std::optional<UserModel>>,
                              public std::enable_shared_from_this<CurrentUserController> {
public:
    platform::Future<std::optional<UserModel>> build() override;

    // Fetches the member and its details again; never fails (a failure ends
    // in the error state and is reported).
    platform::Future<void> refreshCurrentUser();
    // Loads metadata and relations when the loaded member has none; reports
    // its failures, never fails.
    platform::Future<void> getUserDetails(std::string id);
    // Always reloads metadata and relations; reports its failures.
    platform::Future<void> reloadRelationships();
    // Mirrors a local follow or connect action at once, without a request.
    void updateRelationships(std::optional<std::vector<FollowModel>> connectRequests = std::nullopt,
                             std::optional<std::vector<FollowModel>> followers = std::nullopt,
                             std::optional<std::vector<FollowModel>> following = std::nullopt);
    // Saves the profile; fails with the error (ProfilePhotoUploadException
    // when only the photo failed).
    platform::Future<void> updateProfile(std::string firstName, std::optional<PickedImageFile> image,
                                         std::string lastName, std::string phone,
                                         nlohmann::ordered_json furtherFields);
    // Writes one privacy setting; fails with the error, the state stays.
    platform::Future<void> updatePrivacySetting(std::string key, nlohmann::ordered_json value);

    // The member id the last build resolved.
    const std::optional<std::string>& currentUID() const { return currentUID_; }
    const std::optional<ProviderLogger>& logger() const { return logger_; }

private:
    platform::Future<std::optional<UserModel>> loadWithRelations(std::string id);
    platform::Future<std::optional<UserModel>> loadDeferred(std::string id);
    void tryStartRelations(platform::Ref build);
    const UserModel* member() const;

    std::optional<ProviderLogger> logger_;
    std::shared_ptr<CurrentUserService> service_;
    std::optional<std::string> currentUID_;
    bool userLoaded_ = false;
    bool startupReleased_ = false;
    bool relationsStarted_ = false;
};

// A second, plain holder of the member fetched straight from the repository.
class UserDataController : public platform::AsyncNotifier<std::optional<UserModel>> {
public:
    platform::Future<std::optional<UserModel>> build() override;
};

// Kept alive; the session reset invalidates it.
extern const platform::AsyncNotifierProvider<CurrentUserController> currentUserControllerProvider;
// Kept alive; the session reset invalidates it.
extern const platform::AsyncNotifierProvider<UserDataController> userDataControllerProvider;
// True while the current-user controller or the member id is loading.
extern const platform::Provider<bool> currentUserResolvingProvider;

}  // namespace quorvane
