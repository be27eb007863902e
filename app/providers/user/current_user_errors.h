#pragma once
// Failures of the signed-in member's operations.
#include <stdexcept>
#include <string>

#include "app/models/user/user_model.h"

namespace quorvane {

// "Current user not loaded", "User not found for id: ...", and the like.
class CurrentUserException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The profile fields were saved; only the new photo failed. Carries the
// saved member.
class ProfilePhotoUploadException : public std::runtime_error {
public:
    explicit ProfilePhotoUploadException(UserModel savedMember)
        : std::runtime_error(
              "Your profile details were saved, but the new profile photo could not be uploaded. Please try the "
              "photo again."),
          savedMember_(std::move(savedMember)) {}
    const UserModel& savedMember() const noexcept { return savedMember_; }

private:
    UserModel savedMember_;
};

}  // namespace quorvane
