#include "app/views/spaces/controller/spaces_mutations.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <type_traits>

#include "app/models/photo/photo_model.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/photo_upload.h"
#include "app/utils/uuid_text.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/spaces/controller/spaces_controller.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

using platform::ProviderContainer;

void invalidateSpaceFeedsOf(ProviderContainer& container, const std::string& spaceId) {
    invalidateSpaceFeeds(invalidatorOf(container), {spaceId});
}

// The reads a change of membership alters: the lists, the space and its
// members, Discover, every member's spaces and the space feeds.
void invalidateMembershipReads(ProviderContainer& container, const std::string& spaceId) {
    platform::invalidate(container, spacesDataProvider);
    platform::invalidate(container, spaceDetailProvider(spaceId));
    platform::invalidate(container, spaceDetailMembersProvider(spaceId));
    platform::invalidate(container, discoverSpaceTreeProvider);
    platform::invalidateFamily(container, userSpacesProvider);
    invalidateSpaceFeedsOf(container, spaceId);
}

std::string textOfReason(const nlohmann::ordered_json* body) {
    if (!body || !body->is_object()) return {};
    auto it = body->find("reason");
    return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string memberRoleChangeErrorMessage(const std::exception_ptr& error) {
    constexpr const char* kRetry = "Could not change the role. Please try again.";
    const platform::Response* answer = nullptr;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const platform::VexoException& e) {
        if (e.response) answer = &*e.response;
        if (!answer) return kRetry;
        const std::string reason = textOfReason(answer->data.json());
        const int status = answer->statusCode;
        if (reason == "last_admin" || status == 409) return "A space needs at least one admin.";
        if (reason == "owner_role_immutable") return "The owner's role can't be changed.";
        if (status == 403) return "You don't have permission to change that role.";
        return kRetry;
    } catch (...) {
        return kRetry;
    }
    return kRetry;
}

platform::Future<std::monostate> SpacesMutations::build() { return platform::Future<std::monostate>::ready({}); }

void SpacesMutations::publishLoading() { setState(platform::AsyncValue<std::monostate>::loading()); }
void SpacesMutations::publishDone() { setState(platform::AsyncValue<std::monostate>::data({})); }
void SpacesMutations::publishFailure(std::exception_ptr error) {
    setState(platform::AsyncValue<std::monostate>::error(std::move(error)));
}

template <class T, class Work, class OnDone>
platform::Future<SpacesMutations::Attempt<T>> SpacesMutations::attempt(Work work, OnDone onDone) {
    publishLoading();
    Attempt<T> result;
    try {
        auto pending = work();
        if constexpr (std::is_same_v<decltype(pending), platform::Future<void>>) {
            co_await std::move(pending);
            result.value.emplace();
        } else {
            result.value = co_await std::move(pending);
        }
    } catch (...) {
        result.failure = std::current_exception();
    }
    if (result.failure) {
        publishFailure(result.failure);
        co_return result;
    }
    publishDone();
    onDone(*result.value);
    co_return result;
}

template <class T, class Work>
platform::Future<SpacesMutations::Attempt<T>> SpacesMutations::attempt(Work work) {
    return attempt<T>(std::move(work), [](T&) {});
}

platform::Future<std::optional<SpaceJoinOutcome>> SpacesMutations::joinSpace(std::string spaceId) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    auto joining = attempt<SpaceJoinOutcome>([&] { return repository->joinSpace(spaceId); },
                                             [&](SpaceJoinOutcome outcome) {
                                                 if (outcome == SpaceJoinOutcome::requested)
                                                     platform::invalidate(container, spaceDetailProvider(spaceId));
                                                 else
                                                     invalidateMembershipReads(container, spaceId);
                                             });
    auto joined = co_await std::move(joining);
    co_return joined.value;
}

platform::Future<bool> SpacesMutations::requestToJoin(std::string spaceId, std::optional<std::string> message) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    // The caller refreshes what it shows.
    auto asking = attempt<bool>([&] { return repository->requestToJoin(spaceId, std::move(message)); });
    auto asked = co_await std::move(asking);
    co_return !asked.failure;
}

platform::Future<std::optional<std::string>> SpacesMutations::leaveSpace(std::string spaceId) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    auto leaving = attempt<std::monostate>([&] { return repository->leaveSpace(spaceId); },
                                           [&](std::monostate) { invalidateMembershipReads(container, spaceId); });
    auto left = co_await std::move(leaving);
    if (!left.failure) co_return std::nullopt;
    try {
        std::rethrow_exception(left.failure);
    } catch (const SpaceLeaveRestrictedException& refused) {
        co_return refused.error;
    } catch (...) {
        co_return std::string(kLeaveSpaceFailedMessage);
    }
}

platform::Future<bool> SpacesMutations::resolveJoinRequest(std::string spaceId, std::string requestId, bool approve) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    auto resolving = attempt<std::monostate>(
        [&] { return repository->resolveJoinRequest(spaceId, requestId, approve); },
        [&](std::monostate) {
            platform::invalidate(container, spaceJoinRequestsProvider(spaceId));
            if (approve) {
                platform::invalidate(container, spaceDetailProvider(spaceId));
                platform::invalidate(container, spaceDetailMembersProvider(spaceId));
            }
        });
    auto resolved = co_await std::move(resolving);
    co_return !resolved.failure;
}

platform::Future<bool> SpacesMutations::addMember(std::string spaceId, std::string userId) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    auto adding = attempt<std::monostate>([&]() -> platform::Future<void> {
        auto pending = repository->addMember(spaceId, userId, "member");
        co_await std::move(pending);
        platform::invalidate(container, spacesDataProvider);
        platform::invalidate(container, spaceDetailProvider(spaceId));
        platform::invalidate(container, spaceDetailMembersProvider(spaceId));
    });
    auto added = co_await std::move(adding);
    co_return !added.failure;
}

platform::Future<std::optional<std::string>> SpacesMutations::changeMemberRole(std::string spaceId,
                                                                               std::string userId, std::string role) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    auto changing = attempt<std::monostate>(
        [&] {
            const SpaceRole wanted = SpaceRole::fromString(role);
            return repository->updateMemberRole(spaceId, userId, wanted);
        },
        [&](std::monostate) {
            platform::invalidate(container, spaceDetailProvider(spaceId));
            platform::invalidate(container, spaceDetailMembersProvider(spaceId));
            platform::invalidate(container, spacesDataProvider);
        });
    auto changed = co_await std::move(changing);
    if (changed.failure) co_return memberRoleChangeErrorMessage(changed.failure);
    co_return std::nullopt;
}

platform::Future<bool> SpacesMutations::removeMember(std::string spaceId, std::string userId) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    auto removing = attempt<std::monostate>([&] { return repository->removeMember(spaceId, userId); },
                                            [&](std::monostate) {
                                                platform::invalidate(container, spacesDataProvider);
                                                platform::invalidate(container, spaceDetailProvider(spaceId));
                                                platform::invalidate(container, spaceDetailMembersProvider(spaceId));
                                                invalidateSpaceFeedsOf(container, spaceId);
                                            });
    auto removed = co_await std::move(removing);
    co_return !removed.failure;
}

platform::Future<std::optional<SpaceModel>> SpacesMutations::createSubspace(SubspaceDraft draft) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    const std::string parentId = draft.parentSpaceId;
    auto creating = attempt<SpaceModel>([&]() -> platform::Future<SpaceModel> {
        auto pending = repository->createSubspace(std::move(draft));
        auto created = co_await std::move(pending);
        platform::invalidate(container, spaceSubspacesProvider(parentId));
        platform::invalidate(container, spaceDetailProvider(parentId));
        invalidateSpaceTrees(container);
        co_return created;
    });
    auto created = co_await std::move(creating);
    co_return created.value;
}

platform::Future<std::optional<SpaceModel>> SpacesMutations::createSpace(SpaceModel space,
                                                                        std::optional<PickedFile> logo) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    // Read now: the logo step runs after the save, when the screen may be gone.
    std::shared_ptr<GalleryRepository> gallery = logo ? ref().read(galleryRepositoryProvider) : nullptr;
    logoUploadFailed_ = false;
    auto creating = attempt<SpaceModel>([&]() -> platform::Future<SpaceModel> {
        auto pending = repository->createSpace(std::move(space));
        auto created = co_await std::move(pending);
        auto logoStep = syncSpacePhoto(repository, gallery, created.id, std::move(logo), false);
        co_await std::move(logoStep);
        platform::invalidate(container, spacesDataProvider);
        invalidateSpaceTrees(container);
        co_return created;
    });
    auto created = co_await std::move(creating);
    co_return created.value;
}

platform::Future<std::optional<SpaceModel>> SpacesMutations::updateSpace(SpaceModel space,
                                                                        std::optional<PickedFile> logo,
                                                                        bool keepTemplate, bool removeLogo) {
    auto self = shared_from_this();
    std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
    ProviderContainer& container = ref().container();
    // Read now: the logo step runs after the save, when the screen may be gone.
    std::shared_ptr<GalleryRepository> gallery = logo ? ref().read(galleryRepositoryProvider) : nullptr;
    logoUploadFailed_ = false;
    auto saving = attempt<std::monostate>([&]() -> platform::Future<void> {
        auto pending = repository->updateSpace(space, keepTemplate);
        const bool saved = co_await std::move(pending);
        if (!saved) throw std::runtime_error(kUpdateSpaceFailedMessage);
        auto logoStep = syncSpacePhoto(repository, gallery, space.id, std::move(logo), removeLogo);
        co_await std::move(logoStep);
        platform::invalidate(container, spacesDataProvider);
        platform::invalidate(container, spaceDetailProvider(space.id));
        platform::invalidate(container, spacesControllerProvider);
        invalidateSpaceTrees(container);
    });
    auto saved = co_await std::move(saving);
    if (saved.failure) co_return std::nullopt;
    co_return space;
}

platform::Future<void> SpacesMutations::syncSpacePhoto(std::shared_ptr<SpaceRepository> repository,
                                                       std::shared_ptr<GalleryRepository> gallery,
                                                       std::string spaceId, std::optional<PickedFile> logo,
                                                       bool removeImage) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        if (removeImage) {
            auto removing = repository->deleteSpacePhoto(spaceId);
            const bool removed = co_await std::move(removing);
            (void)removed;
            co_return;
        }
        if (!logo) co_return;
        const std::string mimeType = resolveUploadMimeType(logo->mimeType, logo->name());
        auto reading = readPickedFile(*logo);
        std::vector<std::uint8_t> bytes = co_await std::move(reading);
        PhotoModel photo;
        photo.id = newUuidText();
        photo.createdAt = platform::Clock::system().now();
        photo.body = std::move(bytes);
        photo.name = neutralPhotoName(mimeType, 1);
        photo.localOriginalName = logo->name();
        photo.mimeType = mimeType;
        photo.parentId = spaceId;
        auto uploading = gallery->uploadPhoto(std::move(photo));
        const std::optional<PhotoModel> stored = co_await std::move(uploading);
        if (!stored) {
            logoUploadFailed_ = true;
            co_return;
        }
        auto setting = repository->setSpacePhoto(spaceId, stored->id);
        const bool set = co_await std::move(setting);
        (void)set;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    logoUploadFailed_ = true;
    // Statuses and types only: the file's name stays out of the report.
    platform::sentry::Hint hint = reportHint("SpacesMutations", "_syncSpacePhoto()");
    hint.set("spaceId", spaceId);
    hint.set("removeImage", removeImage);
    SentryService::instance().captureException(failure, std::move(hint));
}

const platform::AsyncNotifierProvider<SpacesMutations> spacesMutationsProvider("spacesMutationsProvider");

}  // namespace quorvane
