#pragma once
// The job board's listings, shared by the REST routes and
// vorn.v1.JobBoardService so both answer alike. Every member reads the
// open board; a listing is changed, closed or renewed by its poster or a
// manager of its space, removed only by staff, and once removed it cannot
// be changed. The acting member always comes from the token.
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/clock.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct StoredJob {
    // The listing's own fields in the REST shape (no viewer fields, no dates).
    nlohmann::ordered_json fields;
    std::string id;
    std::string posterId;
    std::string spaceId;
    std::string status = "open";  // "open", "closed" or "removed"
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t expiresAt = 0;
    std::int64_t closedAt = 0;  // 0: never closed
    std::vector<std::string> interested;
};

struct JobStore {
    RecordedList<StoredJob> jobs;
    // The setting "jobs": every route answers 503 while unavailable.
    bool unavailable = false;
    void recordChangesIn(UndoLog& undo) { jobs.recordChangesIn(undo); }
};

// What a board call answers: status 200 with the value, or a failure with
// its code and message.
struct JobOutcome {
    int status = 200;
    std::string error;
    std::string message;
    const StoredJob* job = nullptr;

    bool ok() const { return status < 400; }
    static JobOutcome fail(int status, std::string error, std::string message) {
        return JobOutcome{status, std::move(error), std::move(message), nullptr};
    }
};

struct JobListQuery {
    bool mine = false;
    std::optional<std::string> role, specialty, state, workplace, spaceId;
    bool nearMe = false;
    int radiusMiles = 50;
    std::size_t offset = 0;
    std::size_t limit = 20;
};

struct JobListAnswer {
    std::vector<const StoredJob*> listings;
    std::size_t total = 0;
    std::optional<std::size_t> nextOffset;
    std::optional<bool> radiusApplied;
};

inline constexpr std::size_t kJobsPageSize = 20;
inline constexpr std::size_t kMaxJobsPageSize = 50;

class JobBoard {
public:
    JobBoard(JobStore& jobs, const MemberStore& members, const SpaceStore& spaces, Clock clock);

    JobListAnswer list(const std::string& viewer, const JobListQuery& query) const;
    // The listing the viewer may read: a removed one only to its poster and
    // staff, everything else 404 job_not_found (also ids outside the id
    // alphabet).
    JobOutcome read(const std::string& viewer, const std::string& id) const;
    // The listing the viewer may change (poster, its space's managers,
    // staff): 403 not_owner, 409 listing_removed.
    JobOutcome changeable(const std::string& viewer, const std::string& id);
    JobOutcome close(const std::string& viewer, const std::string& id);
    JobOutcome renew(const std::string& viewer, const std::string& id, std::int64_t days);
    JobOutcome remove(const std::string& viewer, const std::string& id);
    JobOutcome express(const std::string& viewer, const std::string& id);
    JobOutcome withdraw(const std::string& viewer, const std::string& id);

    // The listing as the viewer sees it, in the REST shape.
    nlohmann::ordered_json view(const StoredJob& job, const std::string& viewer) const;
    bool isStaff(const std::string& member) const { return members_.isAdmin(member); }
    bool mayModerate(const StoredJob& job, const std::string& viewer) const;
    StoredJob* find(const std::string& id);
    std::int64_t now() const { return clock_(); }

private:
    JobStore& jobs_;
    const MemberStore& members_;
    const SpaceStore& spaces_;
    Clock clock_;
};

// Ids are letters, digits and "-"; anything else names no listing.
bool jobIdInAlphabet(const std::string& id);
// The stable id of a seeded listing ("harbor-hygienist").
std::string demoJobId(std::string_view name);
// The opaque page token of an offset, and back (nullopt: no such token).
std::string jobsPageToken(std::size_t offset);
std::optional<std::size_t> jobsTokenOffset(const std::string& token);

}  // namespace quorvane::devserver
