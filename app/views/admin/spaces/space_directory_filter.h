#pragma once
// What the administrators' space directory shows of the loaded list: the
// search over names and owner addresses, the template and visibility
// filters, and the sort. Runs on every keystroke over the whole directory.
#include <optional>
#include <string>
#include <vector>

#include "app/models/admin/admin_space_model.h"

namespace quorvane {

struct SpaceDirectoryFilters {
    // Matched in any letter case, neither trimmed nor split.
    std::string query;
    std::optional<std::string> templateId;
    // true: private spaces only; false: open ones only.
    std::optional<bool> isPrivate;
    // "name", "created_at" or "member_count"; anything else sorts by name.
    std::string sortKey = "name";
    bool ascending = true;
};

// The spaces that pass every filter, in the sort's order. Names compare by
// code units (upper-case initials first); spaces of unknown age come last
// in either direction.
std::vector<const AdminSpaceModel*> filterAndSort(const std::vector<AdminSpaceModel>& spaces,
                                                  const SpaceDirectoryFilters& filters);

}  // namespace quorvane
