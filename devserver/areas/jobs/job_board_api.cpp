#include "devserver/areas/jobs/job_board_api.h"

#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"

#include <array>
#include <charconv>

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::array kJobRoles = {"associate", "specialist", "hygienist", "assistant", "front_desk", "faculty", "residency"};
constexpr std::array kJobWorkplaces = {"in_person", "hybrid", "remote"};
constexpr std::array kJobEmployment = {"full_time", "part_time", "contract", "per_diem", "temporary"};
constexpr std::array kJobPayPeriods = {"hour", "day", "year"};
constexpr std::array kJobApplyMethods = {"in_app", "external"};

template <std::size_t N>
bool jobsOneOf(const std::array<const char*, N>& values, const std::string& value) {
    for (const char* v : values)
        if (value == v) return true;
    return false;
}

ApiReply jobsUnavailable() {
    return errorReply(503, "jobs_unavailable", "Job listings are not available yet");
}

// A whole number of the query, nullopt when absent; false when present but
// not one in [low, high].
bool jobsQueryNumber(const ApiRequest& request, const char* key, std::int64_t low, std::int64_t high,
                     std::optional<std::int64_t>& out) {
    const auto text = request.queryValue(key);
    if (!text) return true;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || value < low || value > high) return false;
    out = value;
    return true;
}

struct JobSeed {
    const char* name;
    const char* poster;
    const char* space;  // "" for a solo listing
    const char* title;
    const char* role;
    const char* specialty;  // "" for none
    const char* workplace;
    const char* city;
    const char* state;
    double lat, lng;
    const char* employment;
    int payMin, payMax;  // 0: not given
    const char* period;  // "" for none
    const char* apply;
    const char* status;  // "open", "closed", "removed"
    int ageDays;
    int expiresInDays;   // negative: expired
    bool featured;
    int networkNearby;   // -1: not given
};

}  // namespace

std::vector<AreaSetting> JobBoardApi::settings() {
    return {
        {"jobs", "QUORVANE_DEVSERVER_JOBS", "on",
         "on|unavailable  unavailable: every jobs route answers 503 jobs_unavailable",
         [](const std::string& v) {
             return v == "on" || v == "unavailable" ? std::string() : std::string("the jobs are on or unavailable");
         }},
    };
}

JobBoardApi::JobBoardApi(AreaContext& context)
    : jobs_(context.store.part<JobStore>()),
      members_(context.store.part<MemberStore>()),
      spaces_(context.store.part<SpaceStore>()),
      board_(jobs_, members_, spaces_, context.clock) {
    jobs_.unavailable = context.settings.value("jobs", "on") == "unavailable";
}

void JobBoardApi::seed(const SeedOptions&) {
    const std::int64_t now = board_.now();
    static const JobSeed kSeeds[] = {
        {"harbor-hygienist", "grace-liu", "harbor-family-dental", "Registered dental hygienist", "hygienist", "",
         "in_person", "Portland", "ME", 43.6591, -70.2568, "full_time", 42, 52, "hour", "in_app", "open", 2, 28, true, 4},
        {"harbor-associate", "grace-liu", "harbor-family-dental", "Associate dentist", "associate", "generalDentist",
         "in_person", "Portland", "ME", 43.6591, -70.2568, "full_time", 180000, 240000, "year", "in_app", "open", 5, 25,
         false, 12},
        {"harbor-front-desk", "grace-liu", "harbor-family-dental", "Front desk coordinator", "front_desk", "",
         "hybrid", "Portland", "ME", 43.6591, -70.2568, "part_time", 22, 0, "hour", "in_app", "closed", 40, 10, false, -1},
        {"bright-denver-hygienist", "omar-haddad", "bright-smiles-denver", "Hygienist, four days", "hygienist", "",
         "in_person", "Denver", "CO", 39.7475, -104.9946, "full_time", 45, 55, "hour", "in_app", "open", 1, 29, true, 7},
        {"bright-denver-assistant", "omar-haddad", "bright-smiles-denver", "Dental assistant", "assistant", "",
         "in_person", "Denver", "CO", 39.7475, -104.9946, "full_time", 0, 24, "hour", "in_app", "open", 3, 27, false, 2},
        {"bright-boulder-ortho", "omar-haddad", "bright-smiles-boulder", "Orthodontist, two days a week", "specialist",
         "orthodontist", "in_person", "Boulder", "CO", 40.0176, -105.2797, "contract", 1200, 1600, "day", "in_app",
         "open", 6, 24, false, 0},
        {"bright-aurora-temp", "omar-haddad", "bright-smiles-aurora", "Temporary hygienist cover", "hygienist", "",
         "in_person", "Aurora", "CO", 39.7107, -104.8197, "temporary", 0, 0, "", "in_app", "open", 50, -5, false, -1},
        {"bright-group-billing", "omar-haddad", "bright-smiles", "Insurance coordinator", "front_desk", "", "remote",
         "Denver", "CO", 39.7475, -104.9946, "full_time", 50000, 0, "year", "in_app", "open", 8, 22, false, 3},
        {"reyes-associate", "dana-reyes", "reyes-dental", "Associate dentist, path to partnership", "associate",
         "generalDentist", "in_person", "Portland", "OR", 45.5152, -122.6784, "full_time", 160000, 220000, "year",
         "in_app", "open", 4, 26, true, 9},
        {"reyes-assistant", "dana-reyes", "reyes-dental", "Chairside assistant", "assistant", "", "in_person",
         "Portland", "OR", 45.5152, -122.6784, "per_diem", 300, 0, "day", "in_app", "removed", 30, 0, false, -1},
        {"chen-endo-locum", "marcus-chen", "", "Endodontist locum, Seattle", "specialist", "endodontist", "in_person",
         "Seattle", "WA", 47.6062, -122.3321, "contract", 0, 0, "", "external", "open", 2, 28, false, 5},
        {"austin-perio-hybrid", "priya-natarajan", "", "Periodontal coordinator", "assistant", "periodontist", "hybrid",
         "Austin", "TX", 30.2672, -97.7431, "part_time", 28, 34, "hour", "in_app", "open", 9, 21, false, 1},
        {"remote-faculty", "helen-brooks", "", "Online course faculty, fixed prosthodontics", "faculty",
         "prosthodontist", "remote", "Austin", "TX", 30.2672, -97.7431, "contract", 0, 90000, "year", "in_app", "open",
         12, 18, false, -1},
    };
    auto add = [&](const JobSeed& s, std::string id) {
        StoredJob job;
        job.id = std::move(id);
        job.posterId = seededMemberId(members_, s.poster);
        if (*s.space) job.spaceId = demoSpaceId(s.space);
        job.status = s.status;
        job.createdAt = now - static_cast<std::int64_t>(s.ageDays) * 86400;
        job.updatedAt = job.createdAt;
        job.expiresAt = now + static_cast<std::int64_t>(s.expiresInDays) * 86400;
        if (job.status == "closed") job.closedAt = now - 86400;
        Json f{{"title", s.title}, {"role", s.role}, {"workplace", s.workplace}, {"city", s.city}, {"state", s.state},
               {"latitude", s.lat}, {"longitude", s.lng}, {"employmentType", s.employment}, {"applyMethod", s.apply},
               {"description", std::string(s.title) + ". Tell us about yourself and we'll be in touch."},
               {"isFeatured", s.featured}};
        if (*s.specialty) f["specialty"] = s.specialty;
        if (s.payMin > 0) f["compensationMin"] = s.payMin;
        if (s.payMax > 0) f["compensationMax"] = s.payMax;
        if (*s.period) f["compensationPeriod"] = s.period;
        if (std::string(s.apply) == "external") f["applyUrl"] = "https://chenendo.example/careers";
        if (s.networkNearby > 0) f["networkNearbyCount"] = s.networkNearby;
        if (s.networkNearby == 0) f["networkNearbyFewerThan"] = 3;
        job.fields = std::move(f);
        jobs_.jobs.push_back(std::move(job));
    };
    for (const JobSeed& s : kSeeds) add(s, demoJobId(s.name));
    // Sam Okafor and Priya Natarajan are interested in the Reyes Dental opening.
    for (std::size_t i = 0; i < jobs_.jobs.size(); ++i)
        if (jobs_.jobs[i].id == demoJobId("reyes-associate"))
            jobs_.jobs.edit(i).interested = {seededMemberId(members_, "sam-okafor"),
                                             seededMemberId(members_, "priya-natarajan")};
    // Enough hygienist and assistant openings across the Bright Smiles
    // locations that the board pages out.
    const char* const locations[] = {"bright-smiles-denver", "bright-smiles-boulder", "bright-smiles-aurora"};
    const double coords[][2] = {{39.7475, -104.9946}, {40.0176, -105.2797}, {39.7107, -104.8197}};
    const char* const cities[] = {"Denver", "Boulder", "Aurora"};
    for (int n = 0; n < 32; ++n) {
        const int at = n % 3;
        const bool hygienist = n % 3 != 2;
        std::string title = std::string(hygienist ? "Hygienist" : "Dental assistant") + ", " + cities[at] + " #" +
                            std::to_string(n + 1);
        JobSeed s{"", "omar-haddad", locations[at], "", hygienist ? "hygienist" : "assistant", "", "in_person",
                  cities[at], "CO", coords[at][0], coords[at][1], n % 4 == 0 ? "part_time" : "full_time",
                  hygienist ? 40 + n % 8 : 0, hygienist ? 0 : 20 + n % 5, "hour", "in_app", "open", 10 + n, 20 + n % 9,
                  false, -1};
        add(s, demoJobId("bright-opening-" + std::to_string(n + 1)));
        jobs_.jobs.edit(jobs_.jobs.size() - 1).fields["title"] = title;
    }
}

void JobBoardApi::addRoutes(Router& router) {
    router.add("GET", "/jobs", Access::member(), [this](ApiRequest& r) { return list(r); });
    router.add("POST", "/jobs", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("GET", "/jobs/:id", Access::member(), [this](ApiRequest& r) { return get(r); });
    // Poster, a manager of its space or staff: checked on the listing, so
    // the refusal names why (not_owner).
    router.add("PATCH", "/jobs/:id", Access::member(), [this](ApiRequest& r) { return update(r); });
    router.add("DELETE", "/jobs/:id", Access::member(), [this](ApiRequest& r) {
        if (jobs_.unavailable) return jobsUnavailable();
        return answer(board_.remove(r.memberId, r.param("id")), r);
    });
    router.add("POST", "/jobs/:id/interest", Access::member(), [this](ApiRequest& r) {
        if (jobs_.unavailable) return jobsUnavailable();
        return answer(board_.express(r.memberId, r.param("id")), r);
    });
    router.add("DELETE", "/jobs/:id/interest", Access::member(), [this](ApiRequest& r) {
        if (jobs_.unavailable) return jobsUnavailable();
        return answer(board_.withdraw(r.memberId, r.param("id")), r);
    });
    router.add("POST", "/jobs/:id/renew", Access::member(), [this](ApiRequest& r) { return renew(r); });
    router.add("POST", "/jobs/:id/close", Access::member(), [this](ApiRequest& r) {
        if (jobs_.unavailable) return jobsUnavailable();
        return answer(board_.close(r.memberId, r.param("id")), r);
    });
    router.add("GET", "/jobs/:id/interests", Access::member(), [this](ApiRequest& r) { return interests(r); });
}

void JobBoardApi::addGrpc(GrpcServices& services) {
    services.addService("vorn.v1.JobBoardService", {
                                                       {"ListJobListings", Access::member()},
                                                       {"GetJobListing", Access::member()},
                                                       {"CloseJobListing", Access::member(), true},
                                                       {"WithdrawJobInterest", Access::member(), true},
                                                       {"RemoveJobListing", Access::member(), true},
                                                   });
}

ApiReply JobBoardApi::answer(const JobOutcome& outcome, const ApiRequest& request, int status) const {
    if (!outcome.ok()) return errorReply(outcome.status, outcome.error, outcome.message);
    return jsonReply(Json{{"data", board_.view(*outcome.job, request.memberId)}}, status);
}

ApiReply JobBoardApi::list(const ApiRequest& request) const {
    if (jobs_.unavailable) return jobsUnavailable();
    JobListQuery query;
    query.mine = request.queryValue("mine") == std::optional<std::string>("true");
    std::optional<std::int64_t> offset, limit, radius;
    if (!jobsQueryNumber(request, "offset", 0, 100000, offset)) return invalidField("offset", "\"offset\" is a whole number of 0 or more.");
    if (!jobsQueryNumber(request, "limit", 1, kMaxJobsPageSize, limit)) return invalidField("limit", "\"limit\" is 1 to 50.");
    if (!jobsQueryNumber(request, "radiusMiles", 1, 500, radius)) return invalidField("radiusMiles", "\"radiusMiles\" is 1 to 500.");
    query.offset = static_cast<std::size_t>(offset.value_or(0));
    query.limit = static_cast<std::size_t>(limit.value_or(query.mine ? kMaxJobsPageSize : kJobsPageSize));
    query.radiusMiles = static_cast<int>(radius.value_or(50));
    query.nearMe = request.queryValue("near") == std::optional<std::string>("me");
    query.role = request.queryValue("role");
    query.specialty = request.queryValue("specialty");
    query.state = request.queryValue("state");
    query.workplace = request.queryValue("workplace");
    query.spaceId = request.queryValue("spaceId");
    if (query.role && !jobsOneOf(kJobRoles, *query.role)) return invalidField("role", "\"role\" is not a job role.");
    if (query.workplace && !jobsOneOf(kJobWorkplaces, *query.workplace))
        return invalidField("workplace", "\"workplace\" is in_person, hybrid or remote.");
    const JobListAnswer page = board_.list(request.memberId, query);
    Json data = Json::array();
    for (const StoredJob* job : page.listings) data.push_back(board_.view(*job, request.memberId));
    Json body{{"data", std::move(data)}, {"total", page.total}};
    if (page.nextOffset) body["nextOffset"] = *page.nextOffset;
    if (page.radiusApplied) body["radiusApplied"] = *page.radiusApplied;
    return jsonReply(std::move(body));
}

ApiReply JobBoardApi::get(const ApiRequest& request) const {
    if (jobs_.unavailable) return jobsUnavailable();
    return answer(board_.read(request.memberId, request.param("id")), request);
}

namespace {

// The listing fields a poster writes; `creating` asks for the required ones.
std::optional<ApiReply> readJobFields(BodyFields& fields, Json& into, bool creating) {
    auto take = [&](const char* key, std::optional<std::string> value) {
        if (value) into[key] = *value;
    };
    auto title = fields.text("title", FieldKind::title);
    auto practice = fields.text("practiceName", FieldKind::name);
    auto role = creating ? std::optional(fields.requiredText("role", FieldKind::id)) : fields.text("role", FieldKind::id);
    auto specialty = fields.text("specialty", FieldKind::id);
    auto workplace = creating ? std::optional(fields.requiredText("workplace", FieldKind::id))
                              : fields.text("workplace", FieldKind::id);
    auto city = fields.text("city", FieldKind::name);
    auto state = fields.text("state", FieldKind::id, 2);
    auto employment = creating ? std::optional(fields.requiredText("employmentType", FieldKind::id))
                               : fields.text("employmentType", FieldKind::id);
    auto payMin = fields.whole("compensationMin", 0, 10'000'000);
    auto payMax = fields.whole("compensationMax", 0, 10'000'000);
    auto period = fields.text("compensationPeriod", FieldKind::id);
    auto description = creating ? std::optional(fields.requiredText("description", 20000))
                                : fields.text("description", 20000);
    auto apply = creating ? std::optional(fields.requiredText("applyMethod", FieldKind::id))
                          : fields.text("applyMethod", FieldKind::id);
    auto applyUrl = fields.text("applyUrl", FieldKind::id, 2000);
    if (!fields.ok()) return fields.refusal();
    // A change that sends an optional field as null clears it.
    if (!creating)
        for (const char* key : {"title", "practiceName", "specialty", "city", "state", "compensationMin",
                                "compensationMax", "compensationPeriod", "applyUrl"})
            if (auto it = fields.value().find(key); it != fields.value().end() && it->is_null()) into.erase(key);
    if (role && !jobsOneOf(kJobRoles, *role)) return invalidField("role", "\"role\" is not a job role.");
    if (workplace && !jobsOneOf(kJobWorkplaces, *workplace))
        return invalidField("workplace", "\"workplace\" is in_person, hybrid or remote.");
    if (employment && !jobsOneOf(kJobEmployment, *employment))
        return invalidField("employmentType", "\"employmentType\" is not a kind of employment.");
    if (period && !jobsOneOf(kJobPayPeriods, *period))
        return invalidField("compensationPeriod", "\"compensationPeriod\" is hour, day or year.");
    if (apply && !jobsOneOf(kJobApplyMethods, *apply))
        return invalidField("applyMethod", "\"applyMethod\" is in_app or external.");
    if (payMin && payMax && *payMin > *payMax)
        return invalidField("compensationMax", "\"compensationMax\" is below \"compensationMin\".");
    if (applyUrl && applyUrl->rfind("https://", 0) != 0)
        return invalidField("applyUrl", "\"applyUrl\" must be an https:// address.");
    const std::string method = apply.value_or(into.value("applyMethod", ""));
    if (method == "external" && !applyUrl && !into.contains("applyUrl"))
        return invalidField("applyUrl", "\"applyUrl\" is needed to apply on your website.");
    take("title", title);
    take("practiceName", practice);
    take("role", role);
    take("specialty", specialty);
    take("workplace", workplace);
    take("city", city);
    take("state", state);
    take("employmentType", employment);
    if (payMin) into["compensationMin"] = *payMin;
    if (payMax) into["compensationMax"] = *payMax;
    take("compensationPeriod", period);
    take("description", description);
    take("applyMethod", apply);
    take("applyUrl", applyUrl);
    return std::nullopt;
}

}  // namespace

ApiReply JobBoardApi::create(const ApiRequest& request) {
    if (jobs_.unavailable) return jobsUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto spaceId = fields.text("spaceId", FieldKind::id);
    auto days = fields.whole("expiresInDays", 1, 90);
    StoredJob job;
    job.fields = Json::object();
    if (auto refusal = readJobFields(fields, job.fields, true)) return *refusal;
    if (spaceId) {
        const StoredSpace* space = spaces_.find(*spaceId);
        if (space == nullptr || !spaces_.mayRead(*spaceId, request.memberId))
            return invalidField("spaceId", "\"spaceId\" names no space of yours.");
        if (!spaces_.isManager(*space, request.memberId) && !members_.isAdmin(request.memberId))
            return errorReply(403, "not_space_admin", "Only an admin of this space can post a job here.");
        job.spaceId = *spaceId;
    }
    job.fields["isFeatured"] = false;
    job.id = demoJobId(randomToken(12));
    job.posterId = request.memberId;
    job.createdAt = board_.now();
    job.updatedAt = job.createdAt;
    job.expiresAt = job.createdAt + days.value_or(30) * 86400;
    jobs_.jobs.push_back(std::move(job));
    return jsonReply(Json{{"data", board_.view(jobs_.jobs.back(), request.memberId)}}, 201);
}

ApiReply JobBoardApi::update(const ApiRequest& request) {
    if (jobs_.unavailable) return jobsUnavailable();
    JobOutcome outcome = board_.changeable(request.memberId, request.param("id"));
    if (!outcome.ok()) return answer(outcome, request);
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    Json changed = outcome.job->fields;
    if (auto refusal = readJobFields(fields, changed, false)) return *refusal;
    auto* job = board_.find(request.param("id"));
    job->fields = std::move(changed);
    job->updatedAt = board_.now();
    return answer(JobOutcome{200, {}, {}, job}, request);
}

ApiReply JobBoardApi::renew(const ApiRequest& request) {
    if (jobs_.unavailable) return jobsUnavailable();
    std::optional<std::int64_t> days;
    if (!request.body.empty()) {
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        BodyFields fields(*body);
        days = fields.whole("expiresInDays", 1, 90);
        if (!fields.ok()) return fields.refusal();
    }
    return answer(board_.renew(request.memberId, request.param("id"), days.value_or(30)), request);
}

void JobBoardApi::addRoleResolvers(AccessGate& gate) {
    gate.addReadRule("job listing", [this](std::string_view id, std::string_view member) {
        return board_.read(std::string(member), std::string(id)).ok() ? ReadVerdict::allow() : ReadVerdict::missing();
    });
}

ApiReply JobBoardApi::interests(const ApiRequest& request) {
    if (jobs_.unavailable) return jobsUnavailable();
    JobOutcome seen = board_.read(request.memberId, request.param("id"));
    if (!seen.ok()) return answer(seen, request);
    if (seen.job->posterId != request.memberId && !board_.mayModerate(*seen.job, request.memberId))
        return errorReply(403, "not_owner",
                          "Only the person who posted this listing, or an admin of its space, can change it.");
    Json data = Json::array();
    for (const std::string& id : seen.job->interested) {
        const auto record = members_.record(id);
        if (!record) continue;
        // Public fields only: never the e-mail or the phone.
        Json person{{"userId", id}, {"firstName", record->value("firstName", "")}, {"lastName", record->value("lastName", "")}};
        for (const char* key : {"preferredFirstName", "displaySpecialty", "credential", "city", "state"})
            if (auto it = record->find(key); it != record->end() && it->is_string()) person[key] = *it;
        if (auto it = record->find("position"); it != record->end() && it->is_string()) person["jobPosition"] = *it;
        if (auto it = record->find("isLicensedDentist"); it != record->end() && it->is_boolean())
            person["isLicensedDentist"] = *it;
        if (auto it = record->find("photo"); it != record->end() && it->is_object())
            if (auto url = it->find("url"); url != it->end() && url->is_string()) person["photoUrl"] = *url;
        data.push_back(std::move(person));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

}  // namespace quorvane::devserver
