#pragma once
// The one registration photo the process keeps, in memory only, until its
// new member signs in; and its upload as that member's profile photo.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class GalleryRepository;
struct SessionSteps;

enum class InviteProfilePhotoUploadResult { notRequested, uploaded, failed };

class PendingInviteProfilePhoto {
public:
    // Keeps the photo's bytes for `userId` (trimmed), replacing any other.
    // False without a user id or bytes.
    static platform::Future<bool> remember(PickedFile file, std::optional<std::string> userId);
    // Always empties the slot; the photo, as a file in memory, only when it
    // belongs to `userId`.
    static std::optional<PickedFile> takeFor(const std::string& userId);
    static void clear();
    static bool holdsPhoto();

private:
    struct Slot {
        std::string userId;
        std::vector<std::uint8_t> bytes;
        std::optional<std::string> mimeType;
    };
    static std::optional<Slot>& slot();
};

// Uploads the photo as the member's primary one under a neutral name.
platform::Future<InviteProfilePhotoUploadResult> uploadInviteProfilePhoto(std::shared_ptr<GalleryRepository> gallery,
                                                                          std::optional<PickedFile> file,
                                                                          std::string userId);
platform::Future<InviteProfilePhotoUploadResult> uploadPendingInviteProfilePhoto(
    std::shared_ptr<GalleryRepository> gallery, std::string userId);
// After a sign-in: the kept photo of that member goes up; another member's
// is dropped unsent.
platform::Future<void> flushPendingInviteProfilePhotoAfterSignIn(platform::ProviderContainer& container,
                                                                 std::string userId);

// The session's steps for the kept photo: flushed after every sign-in,
// emptied at sign-out.
void addPendingInviteProfilePhotoSteps(SessionSteps& steps);

}  // namespace quorvane
