#pragma once
// The backend's practice routes: for now the import of the practice
// locations a member picked from an NPI record, with a role each.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/practice/npi_practice_import.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class PracticeServiceException : public std::runtime_error {
public:
    explicit PracticeServiceException(std::string message);
    ~PracticeServiceException() override;
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

class PracticeService {
public:
    explicit PracticeService(std::shared_ptr<platform::Vexo> api);

    // Fails with PracticeServiceException (the answer's message, "Import
    // failed", the status, or the transport's failure); every failure is
    // reported first.
    platform::Future<NPIPracticeImportResult> importPracticesFromNPIWithRoles(
        std::vector<NPILocationRoleAssignment> assignments);

private:
    std::shared_ptr<platform::Vexo> api_;
};

// Over the shared client of the API base; dropped when unwatched.
extern const platform::Provider<std::shared_ptr<PracticeService>> practiceServiceProvider;

}  // namespace quorvane
