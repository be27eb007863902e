#include "devserver/areas/onboarding/onboarding_api.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kNpiBurstWindowSeconds = 60;

std::string onboardingText(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The member's position the registry's taxonomy names, or "" for one it
// does not say.
std::string specialtyOfTaxonomy(const std::string& code) {
    static const std::pair<const char*, const char*> kTaxonomies[] = {
        {"1223G0001X", "generalDentist"}, {"1223E0200X", "endodontist"},   {"1223X0400X", "orthodontist"},
        {"1223P0221X", "pediatricDentist"}, {"1223P0300X", "periodontist"}, {"1223P0700X", "prosthodontist"},
        {"1223S0112X", "oralSurgeon"},
    };
    for (const auto& [taxonomy, position] : kTaxonomies)
        if (code == taxonomy) return position;
    return "";
}

bool sameName(const std::string& a, const std::string& b) {
    const std::string x = platform::asciiLower(platform::asciiTrim(a));
    return !x.empty() && x == platform::asciiLower(platform::asciiTrim(b));
}

}  // namespace

std::string studyClubId(std::string_view shortName) { return demoId("organization", shortName); }

std::vector<AreaSetting> OnboardingApi::settings() {
    auto check = [](const std::string& value) -> std::string {
        return value == "on" || value == "404" ? "" : "the about-you suggestions are on or 404";
    };
    return {{"about-you-suggestions", "QUORVANE_DEVSERVER_ABOUT_YOU_SUGGESTIONS", "on",
             "on|404  GET /users/me/suggestions is served; 404 answers as a backend without suggestions", check}};
}

OnboardingApi::OnboardingApi(AreaContext& context)
    : store_(context.store.part<OnboardingStore>()),
      members_(context.store.part<MemberStore>()),
      follows_(context.store.part<FollowStore>()),
      registry_(context.store.part<NpiStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      suggestionsServed_(context.settings.value("about-you-suggestions", "on") != "404") {}

void OnboardingApi::seed(const SeedOptions&) {
    store_.studyClubs.assign({
        {studyClubId("lakeside-study-club"), "Lakeside Study Club", "Portland", "OR"},
        {studyClubId("puget-sound-implant-study-club"), "Puget Sound Implant Study Club", "Seattle", "WA"},
    });
}

void OnboardingApi::addRoutes(Router& router) {
    router.add("POST", "/users/me/npi", Access::member(), [this](ApiRequest& r) { return attachNpi(r); });
    router.add("GET", "/users/me/suggestions", Access::member(), [this](ApiRequest& r) { return suggestions(r); });
    router.add("GET", "/organizations/by_type/study_club", Access::member(),
               [this](ApiRequest& r) { return studyClubs(r); });
}

ApiReply OnboardingApi::attachNpi(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string typed = fields.requiredText("npi", FieldKind::id, 20);
    if (!fields.ok()) return fields.refusal();

    // The burst limit counts every attempt, so the 409 below cannot be used
    // to learn who holds which number at speed.
    const std::int64_t now = clock_();
    int recent = 0;
    for (const NpiAttachAttempt& a : store_.npiAttempts)
        if (a.memberId == request.memberId && now - a.at < kNpiBurstWindowSeconds) ++recent;
    if (recent >= kNpiAttachBurst) return errorReply(429, "rate_limited", "Too many NPI checks. Try again in a minute.");
    store_.npiAttempts.push_back({request.memberId, now});

    const auto npi = checkedNpi(typed);
    if (!npi) return invalidField("npi", "That NPI doesn't look right. Check the digits.");
    for (const Json& other : members_.records()) {
        if (onboardingText(other, "id") == request.memberId) continue;
        if (checkedNpi(onboardingText(other, "npi")) == npi)
            return errorReply(409, "npi_taken", "That NPI is already on another account.");
    }

    Json answer{{"npi", *npi}};
    if (*npi == kNpiNotDental) {
        answer["outcome"] = "not_dental";
        return jsonReply(answer);
    }
    if (*npi == kNpiRegistryUnavailable) {
        answer["outcome"] = "registry_unavailable";
        return jsonReply(answer);
    }
    if (*npi == kNpiRegistryRateLimited) {
        answer["outcome"] = "rate_limited";
        return jsonReply(answer);
    }
    const NpiRegistryRecord* found = nullptr;
    for (const NpiRegistryRecord& r : registry_.records)
        if (r.npi == *npi) found = &r;
    if (!found) {
        answer["outcome"] = "not_found";
        return jsonReply(answer);
    }
    const auto member = members_.record(request.memberId);
    const bool named = found->memberId == request.memberId ||
                       (member && sameName(onboardingText(*member, "firstName"), found->firstName) &&
                        sameName(onboardingText(*member, "lastName"), found->lastName));
    if (!named) {
        answer["outcome"] = "name_mismatch";
        return jsonReply(answer);
    }
    members_.update(request.memberId, [&](Json& record) { record["npi"] = *npi; });
    answer["outcome"] = "verified";
    if (const std::string specialty = specialtyOfTaxonomy(found->taxonomyCode); !specialty.empty())
        answer["displaySpecialty"] = specialty;
    return jsonReply(answer);
}

ApiReply OnboardingApi::suggestions(const ApiRequest& request) const {
    if (!suggestionsServed_) return notFound("Suggestions are not served here.");
    const std::string limitText = request.queryValue("limit").value_or("12");
    if (limitText.empty() || limitText.size() > 3 || !std::all_of(limitText.begin(), limitText.end(), ::isdigit))
        return invalidRequest("limit must be a whole number.");
    const std::size_t limit = std::clamp<std::size_t>(std::stoul(limitText), 1, 12);
    const auto viewer = members_.record(request.memberId);
    const std::string school = viewer ? onboardingText(*viewer, "dentalSchoolId") : "";
    const std::string state = viewer ? onboardingText(*viewer, "state") : "";
    std::set<std::string> followed;
    for (const Json& f : follows_.select([&](const Json& f) { return f.value("followerId", "") == request.memberId; }))
        followed.insert(f.value("followingId", ""));
    Json data = Json::array();
    for (const Json& r : members_.records()) {
        if (data.size() >= limit) break;
        const std::string id = onboardingText(r, "id");
        if (id.empty() || id == request.memberId || followed.count(id) || r.value("isInternal", false) == true) continue;
        if (auto discoverable = r.find("networkDiscoverable");
            discoverable != r.end() && discoverable->is_boolean() && !discoverable->get<bool>()) {
            continue;
        }
        Json row{{"id", id}, {"first_name", onboardingText(r, "firstName")}, {"last_name", onboardingText(r, "lastName")}};
        if (!onboardingText(r, "preferredFirstName").empty())
            row["preferred_first_name"] = onboardingText(r, "preferredFirstName");
        if (!onboardingText(r, "credential").empty()) row["credential"] = onboardingText(r, "credential");
        if (!onboardingText(r, "displaySpecialty").empty()) row["display_specialty"] = onboardingText(r, "displaySpecialty");
        if (r.contains("photo") && r["photo"].is_object() && r["photo"].contains("url")) row["photo_url"] = r["photo"]["url"];
        if (!school.empty() && onboardingText(r, "dentalSchoolId") == school) {
            row["reason"] = "same_school";
            row["reason_label"] = "Went to your school";
        } else if (!state.empty() && onboardingText(r, "state") == state) {
            row["reason"] = "nearby";
            row["reason_label"] = "Practises near you";
        } else {
            row["reason"] = "new_member";
            row["reason_label"] = "New on Quorvane";
        }
        data.push_back(std::move(row));
    }
    return jsonReply(Json{{"data", data}});
}

ApiReply OnboardingApi::studyClubs(const ApiRequest& request) const {
    const std::string limitText = request.queryValue("limit").value_or("5");
    if (limitText.empty() || limitText.size() > 3 || !std::all_of(limitText.begin(), limitText.end(), ::isdigit))
        return invalidRequest("limit must be a whole number.");
    const std::size_t limit = std::clamp<std::size_t>(std::stoul(limitText), 1, 50);
    const std::string search = request.queryValue("search").value_or("");
    if (auto fault = textKindFault(search, FieldKind::name)) return invalidField("search", "search " + *fault);
    const std::string q = platform::asciiLower(platform::asciiTrim(search));
    Json data = Json::array();
    for (const StoredStudyClub& club : store_.studyClubs) {
        if (data.size() >= limit) break;
        if (!q.empty() && platform::asciiLower(club.name + " " + club.city).find(q) == std::string::npos) continue;
        data.push_back(Json{{"id", club.id}, {"name", club.name}, {"city", club.city}, {"state", club.state},
                            {"organization_type", "study_club"}});
    }
    return jsonReply(Json{{"data", data}});
}

}  // namespace quorvane::devserver
