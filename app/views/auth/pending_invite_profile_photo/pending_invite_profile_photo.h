#pragma once
// The one registration photo the process keeps, in memory only, until its
// new member signs in; and its upload as that member's profile photo.
#include <cstdint>
#include <functional>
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

inline constexpr const char* kInvitePhotoNotSavedText = "We couldn't save your photo. Add it from Profile settings.";
inline constexpr const char* kInvitePhotoUploadFailedText =
    "Your account was created, but your profile photo could not be uploaded.";

// Opens the profile settings on the signed-in router; the wiring fills it.
extern const platform::Provider<std::function<void()>> inviteOpenProfileSettingsProvider;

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

// Right after the sign-up's own sign-in: the photo chosen on the photo step
// goes up; when it cannot, a snackbar that stays says so and offers the
// profile settings. Nothing without a photo.
platform::Future<void> inviteUploadSelectedProfilePhoto(platform::ProviderContainer& container,
                                                        std::optional<PickedFile> file, std::string userId);

// The photo's notice on the root messenger, replacing the one shown. Signed
// in, it stays until dismissed and offers "Profile settings"; signed out it
// is a plain one that goes by itself.
void showInviteProfilePhotoSnackBar(platform::ProviderContainer& container, const std::string& message,
                                    bool signedIn = true);

// The session's steps for the kept photo: flushed after every sign-in,
// emptied at sign-out.
void addPendingInviteProfilePhotoSteps(SessionSteps& steps);

}  // namespace quorvane
