#pragma once
// Turns the practice locations a member picked from an NPI record into
// practices and affiliations on the server, then makes the affiliation
// lists reload.
#include <memory>
#include <optional>
#include <vector>

#include "app/services/practice/npi_practice_import.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class NPIPracticeImportController : public platform::AsyncNotifier<std::optional<NPIPracticeImportResult>>,
                                    public std::enable_shared_from_this<NPIPracticeImportController> {
public:
    platform::Future<std::optional<NPIPracticeImportResult>> build() override;

    // Loading, then the result; on failure the error state, a report and
    // the same failure for the caller.
    platform::Future<NPIPracticeImportResult> importPracticesFromNPIWithRoles(
        std::vector<NPILocationRoleAssignment> assignments);
};

// Dropped when unwatched.
extern const platform::AsyncNotifierProvider<NPIPracticeImportController> nPIPracticeImportControllerProvider;

}  // namespace quorvane
