#pragma once
// The backend's member endpoints: single members, batches, the whole member
// list, summaries, avatars and the signed-in member's metadata; profile
// writes; and on the sign-on service the own password, signing out every
// device and deleting the own account. Every member returned is decoded
// with userFromJson onto UserModel{}.
//
// Reads degrade to none, an empty list or an empty map after reporting;
// getUsersSummary passes its failures on so the caller can fall back;
// writes always pass their failures on.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/async/owned.h"

namespace quorvane {

class VexoInstance;

class UserRepository {
public:
    virtual ~UserRepository() = default;

    // GET "/users/profile/<id>": the member on 200; none otherwise.
    virtual platform::Future<std::optional<UserModel>> getUserById(std::string id) = 0;
    // The complete-record batch, then each missing id one at a time.
    virtual platform::Future<std::vector<UserModel>> getUsersByIds(std::vector<std::string> ids) = 0;
    // The whole member list, page by page; handed over without a copy.
    virtual platform::Future<platform::Owned<std::vector<UserModel>>> getUsers(bool includeInternalAccounts = false) = 0;
    // The same list for a page that must tell a failed read from an empty
    // platform: the failure is reported and then passed on, not answered
    // with an empty list.
    virtual platform::Future<platform::Owned<std::vector<UserModel>>> getUsersPassingFailures(
        bool includeInternalAccounts) {
        return getUsers(includeInternalAccounts);
    }
    // Short records; none when the backend has no summary endpoint. Other
    // failures pass on.
    virtual platform::Future<std::optional<std::vector<UserModel>>> getUsersSummary(std::vector<std::string> ids) = 0;
    // Each member's thumbnail avatar, by member id.
    virtual platform::Future<std::map<std::string, PhotoModel>> getAvatarsByUserIds(std::vector<std::string> ids) = 0;
    // The member's details as a JSON object of texts; an empty object on failure.
    virtual platform::Future<nlohmann::ordered_json> getUserMetadataByUserId(std::string id) = 0;
    // PATCH "/users/profile/<id>" with the field map: the changed member.
    virtual platform::Future<UserModel> updateUserProfile(std::string id, nlohmann::ordered_json fields) = 0;
    // Fails with ChangePasswordException. The passwords are never logged.
    virtual platform::Future<void> changeOwnPassword(std::string currentPassword, std::string newPassword) = 0;
    virtual platform::Future<void> signOutEverywhere() = 0;
    virtual platform::Future<void> deleteUser() = 0;
};

class UserRepositoryImpl final : public UserRepository {
public:
    // `sso`: the client of the sign-on base (the API base followed by
    // "/sso"); `api`: the client of the API base.
    UserRepositoryImpl(std::shared_ptr<VexoInstance> sso, std::shared_ptr<VexoInstance> api);

    platform::Future<std::optional<UserModel>> getUserById(std::string id) override;
    platform::Future<std::vector<UserModel>> getUsersByIds(std::vector<std::string> ids) override;
    platform::Future<platform::Owned<std::vector<UserModel>>> getUsers(bool includeInternalAccounts = false) override;
    platform::Future<platform::Owned<std::vector<UserModel>>> getUsersPassingFailures(
        bool includeInternalAccounts) override;
    platform::Future<std::optional<std::vector<UserModel>>> getUsersSummary(std::vector<std::string> ids) override;
    platform::Future<std::map<std::string, PhotoModel>> getAvatarsByUserIds(std::vector<std::string> ids) override;
    platform::Future<nlohmann::ordered_json> getUserMetadataByUserId(std::string id) override;
    platform::Future<UserModel> updateUserProfile(std::string id, nlohmann::ordered_json fields) override;
    platform::Future<void> changeOwnPassword(std::string currentPassword, std::string newPassword) override;
    platform::Future<void> signOutEverywhere() override;
    platform::Future<void> deleteUser() override;

    // Batch sizes the backend accepts.
    static constexpr std::size_t avatarChunkSize = 500;
    static constexpr std::size_t usersPageSize = 500;
    static constexpr int usersMaxPages = 50;

private:
    std::shared_ptr<VexoInstance> sso_;
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
