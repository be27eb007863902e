#include "app/providers/network/network_roster.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>

#include "app/config/imaging/imaging_config.h"
#include "app/models/enums/job_position.h"
#include "app/models/photo/photo_model.h"
#include "platform/async/event_loop.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> rosterTextAt(const Json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw NetworkRosterFormatError(std::string("roster field ") + key + " is not text");
    return it->get<std::string>();
}

std::optional<int> rosterNumberAt(const Json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw NetworkRosterFormatError(std::string("roster field ") + key + " is not a number");
    return static_cast<int>(std::trunc(it->get<double>()));
}

// Photos from outside the API are fetched only over https (loopback http in the dev build).
bool securePhotoUrl(const std::string& url) { return isSecureImageUrl(url, imagingConfig()); }

}  // namespace

NetworkPerson NetworkPerson::fromJson(const Json& json) {
    NetworkPerson p;
    UserModel& u = p.user;
    u.id = rosterTextAt(json, "id");
    u.firstName = rosterTextAt(json, "first_name");
    u.lastName = rosterTextAt(json, "last_name");
    u.preferredFirstName = rosterTextAt(json, "preferred_first_name");
    u.jobPos = rosterTextAt(json, "job_position").value_or("other");
    auto specialty = json.find("display_specialty");
    if (specialty != json.end() && !specialty->is_null()) {
        if (!specialty->is_string()) throw NetworkRosterFormatError("roster field display_specialty is not text");
        u.displaySpecialty = JobPosition::displaySpecialtyFromJson(*specialty);
    }
    u.credential = rosterTextAt(json, "credential");
    if (auto licensed = json.find("is_licensed_dentist"); licensed != json.end() && !licensed->is_null()) {
        if (!licensed->is_boolean()) throw NetworkRosterFormatError("roster field is_licensed_dentist is not a truth value");
        u.licensedDentist = licensed->get<bool>();
    }
    u.handle = rosterTextAt(json, "handle");
    u.city = rosterTextAt(json, "city");
    u.state = rosterTextAt(json, "state");
    if (auto url = rosterTextAt(json, "photo_url"); url && securePhotoUrl(*url)) {
        PhotoModel photo;
        photo.id = "network:" + u.id.value_or("");
        photo.createdAt = platform::DateTime::fromWallTime(
            std::chrono::time_point_cast<std::chrono::microseconds>(platform::EventLoop::current().wallNow()));
        photo.parentId = u.id;
        photo.signedUrl = *url;
        photo.name = "avatar";
        photo.mimeType = "image/jpeg";
        u.photo = std::move(photo);
    }
    p.matchYear = rosterNumberAt(json, "match_year");
    return p;
}

NetworkRosterState NetworkRosterState::copyWith(Changes c) const {
    NetworkRosterState next = *this;
    if (c.people) next.people = std::move(*c.people);
    if (c.total) next.total = *c.total;
    if (c.nextOffset) next.nextOffset = c.nextOffset;
    if (c.clearNextOffset) next.nextOffset.reset();
    if (c.viewerDiscoverable) next.viewerDiscoverable = *c.viewerDiscoverable;
    if (c.isLoadingMore) next.isLoadingMore = *c.isLoadingMore;
    if (c.loadMoreFailed) next.loadMoreFailed = *c.loadMoreFailed;
    return next;
}

NetworkRosterState parseNetworkRosterResponse(const Json* body) {
    static const Json empty = Json::object();
    const Json& b = body && !body->is_null() ? *body : empty;
    if (!b.is_object()) throw NetworkRosterFormatError("the roster answer is not an object");
    NetworkRosterState s;
    if (auto data = b.find("data"); data != b.end() && !data->is_null()) {
        if (!data->is_array()) throw NetworkRosterFormatError("the roster's data is not a list");
        for (const Json& row : *data)
            if (row.is_object()) s.people.push_back(NetworkPerson::fromJson(row));
    }
    s.total = rosterNumberAt(b, "total").value_or(0);
    s.nextOffset = rosterNumberAt(b, "next_offset");
    auto listed = b.find("viewer_discoverable");
    s.viewerDiscoverable = listed != b.end() && listed->is_boolean() && listed->get<bool>();
    auto available = b.find("available");
    s.available = !(available != b.end() && available->is_boolean() && !available->get<bool>());
    return s;
}

std::string networkPromptDismissedKey(const std::string& memberId) {
    return "network_discovery_prompt_dismissed_" + memberId;
}

}  // namespace quorvane
