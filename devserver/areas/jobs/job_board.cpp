#include "devserver/areas/jobs/job_board.h"

#include "devserver/areas/places/places_gazetteer.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"

#include <algorithm>
#include <cmath>

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kNoListing = "This listing is no longer available.";

// The coordinates of the member's work city, from the place gazetteer.
std::optional<std::pair<double, double>> workCityOf(const MemberStore& members, const std::string& id) {
    const auto record = members.record(id);
    if (!record) return std::nullopt;
    const std::string city = record->value("city", "");
    const std::string state = record->value("state", "");
    const GazetteerPlace* place = placeInCity(city, state);
    if (!place) return std::nullopt;
    return std::pair{place->lat, place->lng};
}

bool fieldIs(const Json& fields, const char* key, const std::optional<std::string>& wanted) {
    if (!wanted) return true;
    auto it = fields.find(key);
    return it != fields.end() && it->is_string() && it->get<std::string>() == *wanted;
}

}  // namespace

bool jobIdInAlphabet(const std::string& id) {
    return !id.empty() && id.size() <= kMaxIdLength &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

std::string demoJobId(std::string_view name) { return demoId("job", name); }

std::string jobsPageToken(std::size_t offset) { return base64UrlEncode("jobs@" + std::to_string(offset)); }

std::optional<std::size_t> jobsTokenOffset(const std::string& token) {
    auto text = base64UrlDecode(token);
    if (!text || text->rfind("jobs@", 0) != 0 || text->size() > 15) return std::nullopt;
    const std::string digits = text->substr(5);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<std::size_t>(std::stoull(digits));
}

JobBoard::JobBoard(JobStore& jobs, const MemberStore& members, const SpaceStore& spaces, Clock clock)
    : jobs_(jobs), members_(members), spaces_(spaces), clock_(std::move(clock)) {}

StoredJob* JobBoard::find(const std::string& id) {
    if (!jobIdInAlphabet(id)) return nullptr;
    for (std::size_t i = 0; i < jobs_.jobs.size(); ++i)
        if (jobs_.jobs[i].id == id) return &jobs_.jobs.edit(i);
    return nullptr;
}

bool JobBoard::mayModerate(const StoredJob& job, const std::string& viewer) const {
    if (members_.isAdmin(viewer)) return true;
    if (job.spaceId.empty()) return false;
    const StoredSpace* space = spaces_.find(job.spaceId);
    return space != nullptr && spaces_.isManager(*space, viewer);
}

Json JobBoard::view(const StoredJob& job, const std::string& viewer) const {
    Json out = job.fields;
    out["id"] = job.id;
    out["posterId"] = job.posterId;
    if (const auto poster = members_.record(job.posterId))
        out["posterName"] = poster->value("firstName", "") + " " + poster->value("lastName", "");
    if (!job.spaceId.empty()) {
        out["spaceId"] = job.spaceId;
        if (const StoredSpace* space = spaces_.find(job.spaceId)) {
            out["spaceName"] = space->name;
            // A space's opening is the practice's: its name is the one shown.
            if (!out.contains("organizationName")) out["organizationName"] = space->name;
        }
    } else if (auto practice = out.find("practiceName"); practice != out.end() && !out.contains("organizationName")) {
        // A poster's own opening is their practice's.
        out["organizationName"] = *practice;
    }
    out["status"] = job.status;
    out["isExpired"] = job.status == "open" && job.expiresAt <= clock_();
    out["expiresAt"] = utcTimestamp(job.expiresAt);
    out["closedAt"] = job.closedAt == 0 ? Json(nullptr) : Json(utcTimestamp(job.closedAt));
    out["createdAt"] = utcTimestamp(job.createdAt);
    out["updatedAt"] = utcTimestamp(job.updatedAt);
    const bool owner = job.posterId == viewer;
    const bool moderates = mayModerate(job, viewer);
    out["viewerIsOwner"] = owner;
    out["viewerCanModerate"] = moderates;
    if (!owner) out["viewerInterested"] = std::find(job.interested.begin(), job.interested.end(), viewer) != job.interested.end();
    // Who is interested is the poster's business.
    if (owner || moderates) out["interestCount"] = job.interested.size();
    return out;
}

JobListAnswer JobBoard::list(const std::string& viewer, const JobListQuery& query) const {
    JobListAnswer answer;
    std::optional<std::pair<double, double>> from;
    if (query.nearMe && !query.mine) {
        from = workCityOf(members_, viewer);
        answer.radiusApplied = from.has_value();
    }
    std::vector<const StoredJob*> matching;
    const std::int64_t now = clock_();
    for (const StoredJob& job : jobs_.jobs) {
        if (query.mine) {
            if (job.posterId == viewer) matching.push_back(&job);
            continue;
        }
        if (job.status != "open" || job.expiresAt <= now) continue;
        if (query.spaceId && job.spaceId != *query.spaceId) continue;
        if (!fieldIs(job.fields, "role", query.role) || !fieldIs(job.fields, "specialty", query.specialty) ||
            !fieldIs(job.fields, "state", query.state) || !fieldIs(job.fields, "workplace", query.workplace))
            continue;
        if (from) {
            const bool remote = job.fields.value("workplace", "") == "remote";
            const auto lat = job.fields.find("latitude");
            const auto lng = job.fields.find("longitude");
            if (!remote && (lat == job.fields.end() || lng == job.fields.end() ||
                            gazetteerMiles(from->first, from->second, lat->get<double>(), lng->get<double>()) >
                                query.radiusMiles))
                continue;
        }
        matching.push_back(&job);
    }
    // Featured first, then the newest.
    std::stable_sort(matching.begin(), matching.end(), [](const StoredJob* a, const StoredJob* b) {
        const bool fa = a->fields.value("isFeatured", false);
        const bool fb = b->fields.value("isFeatured", false);
        if (fa != fb) return fa;
        return a->createdAt > b->createdAt;
    });
    answer.total = matching.size();
    for (std::size_t i = query.offset; i < matching.size() && answer.listings.size() < query.limit; ++i)
        answer.listings.push_back(matching[i]);
    if (query.offset + answer.listings.size() < matching.size()) answer.nextOffset = query.offset + answer.listings.size();
    return answer;
}

JobOutcome JobBoard::read(const std::string& viewer, const std::string& id) const {
    for (const StoredJob& job : jobs_.jobs) {
        if (!jobIdInAlphabet(id) || job.id != id) continue;
        if (job.status == "removed" && job.posterId != viewer && !members_.isAdmin(viewer)) break;
        return JobOutcome{200, {}, {}, &job};
    }
    return JobOutcome::fail(404, "job_not_found", kNoListing);
}

JobOutcome JobBoard::changeable(const std::string& viewer, const std::string& id) {
    JobOutcome seen = read(viewer, id);
    if (!seen.ok()) return seen;
    if (seen.job->posterId != viewer && !mayModerate(*seen.job, viewer))
        return JobOutcome::fail(403, "not_owner",
                                "Only the person who posted this listing, or an admin of its space, can change it.");
    if (seen.job->status == "removed")
        return JobOutcome::fail(409, "listing_removed", "This listing was removed by Quorvane and cannot be changed.");
    return seen;
}

JobOutcome JobBoard::close(const std::string& viewer, const std::string& id) {
    JobOutcome outcome = changeable(viewer, id);
    if (!outcome.ok()) return outcome;
    StoredJob* job = find(id);
    if (job->status != "closed") {
        job->status = "closed";
        job->closedAt = clock_();
        job->updatedAt = job->closedAt;
    }
    return JobOutcome{200, {}, {}, job};
}

JobOutcome JobBoard::renew(const std::string& viewer, const std::string& id, std::int64_t days) {
    JobOutcome outcome = changeable(viewer, id);
    if (!outcome.ok()) return outcome;
    StoredJob* job = find(id);
    job->status = "open";
    job->closedAt = 0;
    job->updatedAt = clock_();
    job->expiresAt = job->updatedAt + days * 86400;
    return JobOutcome{200, {}, {}, job};
}

JobOutcome JobBoard::remove(const std::string& viewer, const std::string& id) {
    JobOutcome seen = read(viewer, id);
    if (!seen.ok()) return seen;
    if (!members_.isAdmin(viewer))
        return JobOutcome::fail(403, "admin_required",
                                "Only Quorvane staff can remove a listing. To take down your own, close it.");
    if (seen.job->status == "removed")
        return JobOutcome::fail(409, "listing_removed", "This listing was removed by Quorvane and cannot be changed.");
    auto* job = find(id);
    job->status = "removed";
    job->updatedAt = clock_();
    return JobOutcome{200, {}, {}, job};
}

JobOutcome JobBoard::express(const std::string& viewer, const std::string& id) {
    JobOutcome seen = read(viewer, id);
    if (!seen.ok()) return seen;
    if (seen.job->posterId == viewer)
        return JobOutcome::fail(403, "own_listing", "You can't express interest in your own listing.");
    if (seen.job->status == "removed")
        return JobOutcome::fail(409, "listing_removed", "This listing was removed by Quorvane and cannot be changed.");
    if (seen.job->status != "open" || seen.job->expiresAt <= clock_())
        return JobOutcome::fail(409, "listing_closed", "This listing is no longer taking interest.");
    auto* job = find(id);
    if (std::find(job->interested.begin(), job->interested.end(), viewer) == job->interested.end())
        job->interested.push_back(viewer);
    return JobOutcome{200, {}, {}, job};
}

JobOutcome JobBoard::withdraw(const std::string& viewer, const std::string& id) {
    JobOutcome seen = read(viewer, id);
    if (!seen.ok()) return seen;
    if (seen.job->status == "removed")
        return JobOutcome::fail(409, "listing_removed", "This listing was removed by Quorvane and cannot be changed.");
    auto* job = find(id);
    std::erase(job->interested, viewer);
    return JobOutcome{200, {}, {}, job};
}

}  // namespace quorvane::devserver
