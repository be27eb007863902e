#pragma once
// Administrators list, read, count, approve and reject waiting-list
// applications and read an application's audit log. A read that fails
// (no answer, a status outside 2xx, an answer of the wrong shape) is
// reported and fails, so the screens show an error rather than an empty
// list; one list element that cannot be read is reported and skipped.
// Decisions never fail: a failure is a failure answer.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/waitlist/waitlist_models.h"
#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

// An id that cannot name an application (empty, "." or ".."): refused
// before any request.
class WaitlistIdError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class WaitlistRepository {
public:
    virtual ~WaitlistRepository() = default;
    virtual platform::Future<std::vector<WaitlistApplication>> getWaitlistApplications(std::optional<std::string> status,
                                                                                       int limit, int offset,
                                                                                       std::string sortBy,
                                                                                       std::string sortOrder) = 0;
    // None when the server knows no such application (404).
    virtual platform::Future<std::optional<WaitlistApplication>> getWaitlistApplicationById(std::string id) = 0;
    virtual platform::Future<std::vector<WaitlistAuditEntry>> getAuditLog(std::string applicationId, int limit) = 0;
    virtual platform::Future<int> getWaitlistCount(std::optional<std::string> status) = 0;
    virtual platform::Future<ApplicationActionResponse> approveApplication(std::string id, std::string notes) = 0;
    virtual platform::Future<ApplicationActionResponse> rejectApplication(std::string id, std::string reason,
                                                                          bool sendEmail) = 0;
};

class WaitlistRepositoryImpl : public WaitlistRepository {
public:
    explicit WaitlistRepositoryImpl(std::shared_ptr<VexoInstance> api);

    platform::Future<std::vector<WaitlistApplication>> getWaitlistApplications(std::optional<std::string> status,
                                                                               int limit, int offset,
                                                                               std::string sortBy,
                                                                               std::string sortOrder) override;
    platform::Future<std::optional<WaitlistApplication>> getWaitlistApplicationById(std::string id) override;
    platform::Future<std::vector<WaitlistAuditEntry>> getAuditLog(std::string applicationId, int limit) override;
    platform::Future<int> getWaitlistCount(std::optional<std::string> status) override;
    platform::Future<ApplicationActionResponse> approveApplication(std::string id, std::string notes) override;
    platform::Future<ApplicationActionResponse> rejectApplication(std::string id, std::string reason,
                                                                  bool sendEmail) override;

    // The id as one encoded path segment; throws WaitlistIdError.
    static std::string pathSegment(const std::string& id);

private:
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
