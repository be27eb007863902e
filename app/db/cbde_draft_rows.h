#pragma once
// Which rows of the education draft table (cbde_drafts) belong to one
// member: those whose key starts with "cbde_draft_", one of the member-scoped
// draft scopes, "_", the member id and "_". The draft store and the sign-out
// purge share the rule, so neither ever touches a row of another member
// whose round or slot id happens to hold this member's id.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace platform {
class Database;
}

namespace quorvane {

// "self", "faculty", "calibration" and "gradequeue".
const std::vector<std::string>& cbdeDraftScopes();

// The keys among `keys` that are the member's rows; none for an empty id.
std::vector<std::string> cbdeDraftRowsOfMember(const std::vector<std::string>& keys, const std::string& memberId);

// Deletes the member's rows in one statement, one placeholder per key.
// The table must exist; database errors reach the caller.
platform::Future<void> deleteCbdeDraftRowsOfMember(std::shared_ptr<platform::Database> db, std::string memberId);
// How many rows deleteCbdeDraftRowsOfMember would delete.
platform::Future<std::int64_t> countCbdeDraftRowsOfMember(std::shared_ptr<platform::Database> db,
                                                          std::string memberId);

}  // namespace quorvane
