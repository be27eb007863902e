#include "app/views/spaces/controller/spaces_controller.h"

#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/repositories/user/member_management_exception.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/spaces/providers/space_providers.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"

namespace quorvane {

SpacesState SpacesController::build() {
    ref().watch(spaceRepositoryProvider);
    const platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    if (uid.hasError() && !uid.isLoading()) return SpacesState{{}, StateStatus::error};
    if (!uid.hasValue()) return SpacesState{{}, StateStatus::loading};
    // The fetch publishes after its first wait, once this build is done.
    fetchSpaces(false).ignore();
    return SpacesState{{}, StateStatus::loading};
}

platform::Future<void> SpacesController::fetchSpaces(bool showLoading) {
    auto self = shared_from_this();
    platform::sentry::Transaction transaction =
        platform::sentry::Sentry::startTransaction("SpacesController", "fetchSpaces()");
    if (showLoading) setState(SpacesState{{}, StateStatus::loading});
    try {
        std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
        auto pending = repository->getSpaces();
        auto spaces = co_await std::move(pending);
        setState(SpacesState{std::move(spaces), StateStatus::success});
    } catch (...) {
        SentryService::instance().captureException(std::current_exception(),
                                                    reportHint("SpacesController", "_fetchSpaces()"));
        setState(SpacesState{{}, StateStatus::error});
    }
    transaction.finish();
}

platform::Future<void> SpacesController::transferOwnership(std::string spaceId, std::string newOwnerId) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        platform::ProviderContainer& container = ref().container();
        std::shared_ptr<SpaceRepository> repository = ref().read(spaceRepositoryProvider);
        auto pending = repository->transferOwnership(spaceId, newOwnerId);
        co_await std::move(pending);
        // The container outlives this controller; the refresh reaches the
        // screens even when the one that asked has gone.
        platform::notifier(container, spacePermissionStateProvider)->clearSpaceCache();
        platform::invalidate(container, spaceDetailMembersProvider(spaceId));
        platform::invalidate(container, spaceDetailProvider(spaceId));
        if (mounted()) {
            auto fetching = fetchSpaces(true);
            co_await std::move(fetching);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    platform::sentry::Hint hint = reportHint("SpacesController", "transferOwnership()");
    hint.set("spaceId", spaceId);
    SentryService::instance().captureException(failure, std::move(hint));
    throw MemberManagementException::fromError(failure);
}

const platform::NotifierProvider<SpacesController> spacesControllerProvider("spacesControllerProvider");

}  // namespace quorvane
