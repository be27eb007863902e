#pragma once
// The work behind the signed-in member: loading it through the user cache,
// its follow relations, merging its metadata, and writing profile fields and
// settings through the user repository.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/user/user_model.h"
#include "app/providers/user/user_relationships.h"
#include "platform/async/future.h"

namespace quorvane {

class FollowRepository;
class GalleryRepository;
class UserCacheService;
class UserRepository;

// An image the member picked for the profile.
struct PickedImageFile {
    std::string name;
    std::optional<std::string> mimeType;
    std::vector<std::uint8_t> bytes;
};

class CurrentUserService {
public:
    CurrentUserService(std::shared_ptr<UserRepository> users, std::shared_ptr<GalleryRepository> photos,
                       std::shared_ptr<FollowRepository> follows, std::shared_ptr<UserCacheService> cache);

    platform::Future<std::optional<UserModel>> loadUser(std::string id);
    // None when a list could not be loaded.
    platform::Future<std::optional<UserRelationships>> loadRelationships(std::string id);
    // The member and the relations, loaded in parallel.
    platform::Future<std::pair<std::optional<UserModel>, std::optional<UserRelationships>>> loadUserWithRelationships(
        std::string id);
    static UserModel mergeUserWithRelationships(const UserModel& member, const UserRelationships& relations);
    // The member with its metadata and the three relation lists applied;
    // nothing is cleared. Fails on metadata of the wrong kind.
    platform::Future<UserModel> loadUserDetails(std::string id, UserModel member);
    platform::Future<std::optional<UserModel>> refreshUser(std::string id);
    // Saves the fields, then uploads the image when one is given; fails with
    // ProfilePhotoUploadException (carrying the saved member) when only the
    // photo failed.
    platform::Future<UserModel> updateProfile(UserModel member, std::string firstName,
                                              std::optional<PickedImageFile> image, std::string lastName,
                                              std::string phone, nlohmann::ordered_json furtherFields);
    platform::Future<UserModel> patchOwnSettings(UserModel member, nlohmann::ordered_json fields);

    // The member's details from its metadata (texts; only "true" is true).
    static UserModel applyMetadata(const UserModel& member, const nlohmann::ordered_json& metadata);

private:
    std::shared_ptr<UserRepository> users_;
    std::shared_ptr<GalleryRepository> photos_;
    std::shared_ptr<FollowRepository> follows_;
    std::shared_ptr<UserCacheService> cache_;
};

}  // namespace quorvane
