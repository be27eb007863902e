#pragma once
// Readings of the location service: the type of a saved location and the
// outcome of making one primary.
#include <string>
#include <string_view>

#include "vorn/v1/location_service.pb.h"

namespace quorvane {

enum class LocationKind { home, practice, event, jobSearchArea };

// Compared in lower case: "home"; "practice" and "work"; "event" and
// "temporary"; "job_search_area", "job_search_location", "jobsearchlocation"
// and "preferred"; any other text reads as practice.
LocationKind readLocationType(std::string_view locationType);
// What the client sends: "home", "practice", "event", "job_search_area".
std::string locationTypeText(LocationKind kind);

enum class SetPrimaryOutcome {
    done,      // an empty error
    notFound,  // exactly "not_found": no such location belongs to the caller
    failed,    // any other error
};
SetPrimaryOutcome readSetPrimaryLocation(const vorn::v1::SetPrimaryLocationResponse& response);

}  // namespace quorvane
