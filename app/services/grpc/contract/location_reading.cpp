#include "app/services/grpc/contract/location_reading.h"
#include "platform/base/ascii.h"

#include <glib.h>

namespace quorvane {

LocationKind readLocationType(std::string_view locationType) {
    const std::string text = platform::asciiLower(locationType);
    if (text == "home") return LocationKind::home;
    if (text == "event" || text == "temporary") return LocationKind::event;
    if (text == "job_search_area" || text == "job_search_location" || text == "jobsearchlocation" ||
        text == "preferred")
        return LocationKind::jobSearchArea;
    return LocationKind::practice;
}

std::string locationTypeText(LocationKind kind) {
    switch (kind) {
        case LocationKind::home: return "home";
        case LocationKind::practice: return "practice";
        case LocationKind::event: return "event";
        case LocationKind::jobSearchArea: return "job_search_area";
    }
    return "practice";
}

SetPrimaryOutcome readSetPrimaryLocation(const vorn::v1::SetPrimaryLocationResponse& response) {
    if (response.error().empty()) return SetPrimaryOutcome::done;
    if (response.error() == "not_found") return SetPrimaryOutcome::notFound;
    return SetPrimaryOutcome::failed;
}

}  // namespace quorvane
