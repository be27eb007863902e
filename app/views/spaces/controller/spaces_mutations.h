#pragma once
// Every write to spaces: joining, asking to join, leaving, creating and
// editing spaces and subspaces, join requests and members. Each operation
// publishes busy, done or failed, turns a failure into the result the
// caller shows, and after success invalidates exactly the read providers
// whose data it changed. Nothing cached is patched in place.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/models/photo/picked_file.h"
#include "app/models/space/space_model.h"
#include "app/repositories/space/space_repository.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class GalleryRepository;

// The text shown for a failed role change: the server's reason first, then
// its status.
std::string memberRoleChangeErrorMessage(const std::exception_ptr& error);

inline constexpr const char* kLeaveSpaceFailedMessage = "Could not leave the space. Please try again.";
inline constexpr const char* kUpdateSpaceFailedMessage = "Failed to update space";

// The state carries no value: idle (done), loading, or failed. An operation
// that finishes after the notifier went publishes nothing; its
// invalidations still run, through the container.
class SpacesMutations : public platform::AsyncNotifier<std::monostate>,
                        public std::enable_shared_from_this<SpacesMutations> {
public:
    platform::Future<std::monostate> build() override;

    // None when it failed.
    platform::Future<std::optional<SpaceJoinOutcome>> joinSpace(std::string spaceId);
    platform::Future<bool> requestToJoin(std::string spaceId, std::optional<std::string> message);
    // None on success, else the text to show.
    platform::Future<std::optional<std::string>> leaveSpace(std::string spaceId);
    platform::Future<bool> resolveJoinRequest(std::string spaceId, std::string requestId, bool approve);
    // False when it failed (the state holds why).
    platform::Future<bool> addMember(std::string spaceId, std::string userId);
    // `role` is the wire text. None on success, else the text to show.
    platform::Future<std::optional<std::string>> changeMemberRole(std::string spaceId, std::string userId,
                                                                  std::string role);
    platform::Future<bool> removeMember(std::string spaceId, std::string userId);
    platform::Future<std::optional<SpaceModel>> createSubspace(SubspaceDraft draft);
    // The created space, none when the create call failed; the logo never
    // fails the save (see logoUploadFailed).
    platform::Future<std::optional<SpaceModel>> createSpace(SpaceModel space, std::optional<PickedFile> logo = {});
    // The saved space, none when the save failed (the state holds why).
    platform::Future<std::optional<SpaceModel>> updateSpace(SpaceModel space, std::optional<PickedFile> logo = {},
                                                            bool keepTemplate = false, bool removeLogo = false);

    // The logo of the last create or edit was not stored.
    bool logoUploadFailed() const { return logoUploadFailed_; }

private:
    // What one write's work gave: its value, or the failure it ended with.
    template <class T>
    struct Attempt {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    // Runs `work` (a call giving a future) with busy, then failed or done,
    // published around it; `onDone` runs right after done is published.
    template <class T, class Work, class OnDone>
    platform::Future<Attempt<T>> attempt(Work work, OnDone onDone);
    template <class T, class Work>
    platform::Future<Attempt<T>> attempt(Work work);

    void publishLoading();
    void publishDone();
    void publishFailure(std::exception_ptr error);
    platform::Future<void> syncSpacePhoto(std::shared_ptr<SpaceRepository> repository,
                                          std::shared_ptr<GalleryRepository> gallery, std::string spaceId,
                                          std::optional<PickedFile> logo, bool removeImage);

    bool logoUploadFailed_ = false;
};

// Disposed as soon as nothing watches or listens to it.
extern const platform::AsyncNotifierProvider<SpacesMutations> spacesMutationsProvider;

}  // namespace quorvane
