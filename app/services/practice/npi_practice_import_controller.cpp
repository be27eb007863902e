#include "app/services/practice/npi_practice_import_controller.h"

#include "app/services/error_reporting/sentry_service.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/services/practice/practice_service.h"
#include "platform/state/providers.h"

namespace quorvane {

using Value = platform::AsyncValue<std::optional<NPIPracticeImportResult>>;

platform::Future<std::optional<NPIPracticeImportResult>> NPIPracticeImportController::build() {
    return platform::Future<std::optional<NPIPracticeImportResult>>::ready(std::nullopt);
}

platform::Future<NPIPracticeImportResult> NPIPracticeImportController::importPracticesFromNPIWithRoles(
    std::vector<NPILocationRoleAssignment> assignments) {
    auto self = shared_from_this();
    const auto count = static_cast<std::int64_t>(assignments.size());
    setState(Value::loading());
    std::shared_ptr<PracticeService> service = ref().read(practiceServiceProvider);
    auto importing = service->importPracticesFromNPIWithRoles(std::move(assignments));
    std::optional<NPIPracticeImportResult> result;
    std::exception_ptr failure;
    try {
        result = co_await std::move(importing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        platform::sentry::Hint hint;
        hint.set("controller", "NPIPracticeImportController");
        hint.set("function", "importPracticesFromNPIWithRoles");
        hint.set("locationsCount", count);
        SentryService::instance().captureException(failure, std::move(hint));
        if (self->mounted()) self->setState(Value::error(failure));
        std::rethrow_exception(failure);
    }
    if (self->mounted()) {
        self->ref().invalidate(userPracticeMembershipsProvider);
        self->ref().invalidate(userMembershipsProvider);
        self->setState(Value::data(result));
    }
    co_return std::move(*result);
}

const platform::AsyncNotifierProvider<NPIPracticeImportController> nPIPracticeImportControllerProvider(
    "nPIPracticeImportControllerProvider");

}  // namespace quorvane
