#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"

#include <exception>
#include <utility>

#include "app/core/buses/app_buses.h"
#include "app/models/photo/photo_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/utils/photo_upload.h"
#include "app/utils/unicode_text.h"
#include "app/utils/uuid_text.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

const platform::Provider<std::function<void()>> inviteOpenProfileSettingsProvider(
    "inviteOpenProfileSettingsProvider", [](platform::Ref) -> std::function<void()> { return [] {}; });

namespace {

// The new photo shows wherever the member is drawn.
void refreshCurrentUser(platform::ProviderContainer& container) {
    platform::bestEffort("current user refresh", [&] { container.invalidate(currentUserProvider.def()); });
}

}  // namespace

std::optional<PendingInviteProfilePhoto::Slot>& PendingInviteProfilePhoto::slot() {
    static std::optional<Slot> kept;
    return kept;
}

platform::Future<bool> PendingInviteProfilePhoto::remember(PickedFile file, std::optional<std::string> userId) {
    const std::string uid = userId ? text::trim(*userId) : std::string();
    if (uid.empty()) co_return false;
    std::vector<std::uint8_t> bytes;
    try {
        auto read = readPickedFile(file);
        bytes = co_await std::move(read);
    } catch (...) {
        platform::noteIgnoredFailure("invite photo read", std::current_exception());
        co_return false;
    }
    if (bytes.empty()) co_return false;
    slot() = Slot{uid, std::move(bytes), file.mimeType};
    co_return true;
}

std::optional<PickedFile> PendingInviteProfilePhoto::takeFor(const std::string& userId) {
    std::optional<Slot> kept = std::move(slot());
    slot().reset();
    if (!kept || kept->userId != userId) return std::nullopt;
    return PickedFile::inMemory(std::string(), std::move(kept->bytes), kept->mimeType);
}

void PendingInviteProfilePhoto::clear() { slot().reset(); }

bool PendingInviteProfilePhoto::holdsPhoto() { return slot().has_value(); }

platform::Future<InviteProfilePhotoUploadResult> uploadInviteProfilePhoto(std::shared_ptr<GalleryRepository> gallery,
                                                                          std::optional<PickedFile> file,
                                                                          std::string userId) {
    if (!file) co_return InviteProfilePhotoUploadResult::notRequested;
    if (userId.empty() || !gallery) co_return InviteProfilePhotoUploadResult::failed;
    try {
        const std::string name = file->name();
        const std::string mime = resolveUploadMimeType(file->mimeType, name.empty() ? std::nullopt : std::optional(name));
        auto read = readPickedFile(*file);
        std::vector<std::uint8_t> bytes = co_await std::move(read);
        PhotoModel photo;
        photo.id = newUuidText();
        photo.createdAt = platform::Clock::system().now().toLocal();
        photo.body = std::move(bytes);
        photo.name = neutralPhotoName(mime);
        if (!name.empty()) photo.localOriginalName = name;
        photo.mimeType = mime;
        photo.parentId = userId;
        photo.isPrimary = true;
        auto upload = gallery->uploadPhoto(std::move(photo));
        std::optional<PhotoModel> stored = co_await std::move(upload);
        co_return stored ? InviteProfilePhotoUploadResult::uploaded : InviteProfilePhotoUploadResult::failed;
    } catch (...) {
        platform::noteIgnoredFailure("invite photo upload", std::current_exception());
    }
    co_return InviteProfilePhotoUploadResult::failed;
}

platform::Future<InviteProfilePhotoUploadResult> uploadPendingInviteProfilePhoto(
    std::shared_ptr<GalleryRepository> gallery, std::string userId) {
    std::optional<PickedFile> kept = PendingInviteProfilePhoto::takeFor(userId);
    return uploadInviteProfilePhoto(std::move(gallery), std::move(kept), std::move(userId));
}

platform::Future<void> flushPendingInviteProfilePhotoAfterSignIn(platform::ProviderContainer& container,
                                                                 std::string userId) {
    if (!PendingInviteProfilePhoto::holdsPhoto()) co_return;
    InviteProfilePhotoUploadResult result = InviteProfilePhotoUploadResult::failed;
    try {
        std::shared_ptr<GalleryRepository> gallery = platform::read(container, galleryRepositoryProvider);
        auto upload = uploadPendingInviteProfilePhoto(std::move(gallery), userId);
        result = co_await std::move(upload);
    } catch (...) {
        platform::noteIgnoredFailure("invite photo flush", std::current_exception());
        // The slot is emptied whatever happened.
        PendingInviteProfilePhoto::clear();
    }
    if (result == InviteProfilePhotoUploadResult::uploaded) refreshCurrentUser(container);
    if (result == InviteProfilePhotoUploadResult::failed)
        showInviteProfilePhotoSnackBar(container, kInvitePhotoUploadFailedText);
}

platform::Future<void> inviteUploadSelectedProfilePhoto(platform::ProviderContainer& container,
                                                        std::optional<PickedFile> file, std::string userId) {
    if (!file) co_return;
    InviteProfilePhotoUploadResult result = InviteProfilePhotoUploadResult::failed;
    try {
        std::shared_ptr<GalleryRepository> gallery = platform::read(container, galleryRepositoryProvider);
        auto upload = uploadInviteProfilePhoto(std::move(gallery), std::move(file), std::move(userId));
        result = co_await std::move(upload);
    } catch (...) {
        platform::noteIgnoredFailure("invite photo upload", std::current_exception());
    }
    if (result == InviteProfilePhotoUploadResult::uploaded) {
        refreshCurrentUser(container);
        co_return;
    }
    showInviteProfilePhotoSnackBar(container, kInvitePhotoUploadFailedText);
}

void showInviteProfilePhotoSnackBar(platform::ProviderContainer& container, const std::string& message,
                                    bool signedIn) {
    ScaffoldMessengerState* messenger = rootScaffoldMessengerKey.currentState();
    if (!messenger) return;
    messenger->hideCurrentSnackBar();
    MessengerSnackBar bar;
    bar.text = message;
    if (signedIn) {
        bar.persistent = true;
        bar.actionLabel = "Profile settings";
        std::function<void()> open;
        platform::bestEffort("profile settings opener", [&] { open = platform::read(container, inviteOpenProfileSettingsProvider); });
        bar.onAction = [open] {
            if (open) open();
        };
    }
    messenger->showActionSnackBar(std::move(bar));
}

void addPendingInviteProfilePhotoSteps(SessionSteps& steps) {
    steps.flushPendingInvitePhoto = [](platform::ProviderContainer& container, std::string memberId) {
        return flushPendingInviteProfilePhotoAfterSignIn(container, std::move(memberId));
    };
    steps.purge.forgetPendingInviteProfilePhoto = [] { PendingInviteProfilePhoto::clear(); };
}

}  // namespace quorvane
