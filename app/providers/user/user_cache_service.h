#pragma once
// The single road for complete member records: one member with a usable
// profile photo, or many at once in the cheapest form the backend offers.
// Keeps nothing itself; never raises.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/async/future.h"

namespace quorvane {

class GalleryRepository;
class UserRepository;

class UserCacheService {
public:
    UserCacheService(std::shared_ptr<UserRepository> users, std::shared_ptr<GalleryRepository> photos);

    // None when the member cannot be fetched.
    platform::Future<std::optional<UserModel>> getUser(std::string id);
    // Repeated ids fetched once; empty when the batch cannot be fetched.
    platform::Future<std::vector<UserModel>> getUsers(std::vector<std::string> ids);

    static constexpr std::size_t summaryChunkSize = 100;
    // A slow photo service must not hold up the signed-in member's load.
    static constexpr platform::Duration photoWait = std::chrono::seconds(10);

private:
    std::shared_ptr<UserRepository> users_;
    std::shared_ptr<GalleryRepository> photos_;
};

}  // namespace quorvane
