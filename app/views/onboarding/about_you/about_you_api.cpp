#include "app/views/onboarding/about_you/about_you_api.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/models/enums/job_position.h"
#include "app/providers/organization/membership_controller.h"
#include "app/repositories/dental_schools/dental_school_repository.h"
#include "app/repositories/dental_schools/dental_school_repository_provider.h"
#include "app/services/practice/practice_service.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kAboutYouPlaceLimit = 5;

// Every answer below 500 but 401 comes back to be read here; a 401 still
// goes through the sign-in renewal.
platform::Options aboutYouReadableStatuses() {
    platform::Options options;
    options.validateStatus = [](int status) { return status < 500 && status != 401; };
    return options;
}

std::optional<std::string> placeText(const Json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

platform::Future<std::vector<PlaceHit>> emptyOnFailure(platform::Future<std::vector<PlaceHit>> search, const char* what) {
    std::vector<PlaceHit> out;
    try {
        out = co_await std::move(search);
    } catch (...) {
        platform::noteIgnoredFailure(what, std::current_exception());
        out.clear();
    }
    co_return out;
}

platform::Future<std::vector<PlaceHit>> practiceHits(std::shared_ptr<PracticeService> service, std::string query) {
    auto found = service->searchPractices(std::move(query));
    std::vector<PracticeModel> practices = co_await std::move(found);
    std::vector<PlaceHit> out;
    for (const PracticeModel& p : practices) {
        if (p.id.empty()) continue;
        out.push_back(PlaceHit{PlaceKind::practice, p.id, p.practiceName, placeCityState(p.city, p.state)});
        if (out.size() >= static_cast<std::size_t>(kAboutYouPlaceLimit)) break;
    }
    co_return out;
}

platform::Future<std::vector<PlaceHit>> schoolHits(std::shared_ptr<DentalSchoolRepository> repository, std::string query) {
    auto found = repository->searchDentalSchools(kAboutYouPlaceLimit, std::move(query));
    std::vector<DentalSchoolModel> schools = co_await std::move(found);
    std::vector<PlaceHit> out;
    for (const DentalSchoolModel& s : schools)
        out.push_back(PlaceHit{PlaceKind::school, s.id, s.name, placeCityState(s.city, s.state)});
    co_return out;
}

platform::Future<std::vector<PlaceHit>> studyClubHits(std::shared_ptr<platform::Vexo> client, std::string query) {
    auto answered = client->get("/organizations/by_type/study_club",
                                {{"search", {query}}, {"limit", {std::to_string(kAboutYouPlaceLimit)}}});
    platform::Response r = co_await std::move(answered);
    std::vector<PlaceHit> out;
    const Json* body = r.data.json();
    if (!body || !body->is_object()) co_return out;
    auto data = body->find("data");
    if (data == body->end() || !data->is_array()) co_return out;
    for (const Json& row : *data) {
        if (!row.is_object()) continue;
        auto id = placeText(row, "id");
        auto name = placeText(row, "name");
        if (!id || !name) continue;
        out.push_back(PlaceHit{PlaceKind::studyClub, *id, *name, placeCityState(placeText(row, "city"), placeText(row, "state"))});
    }
    co_return out;
}

platform::Future<NpiAttachResult> postNpi(std::shared_ptr<platform::Vexo> client, std::string npi) {
    NpiAttachResult result;
    try {
        auto posted = client->post("/users/me/npi", Json{{"npi", npi}}, {}, aboutYouReadableStatuses());
        platform::Response r = co_await std::move(posted);
        switch (r.statusCode) {
            case 200: break;
            case 400: result.outcome = NpiOutcome::invalid; co_return result;
            case 409: result.outcome = NpiOutcome::claimed; co_return result;
            case 429: result.outcome = NpiOutcome::rateLimited; co_return result;
            default: co_return result;
        }
        const Json* body = r.data.json();
        if (!body || !body->is_object()) co_return result;
        auto outcome = body->find("outcome");
        std::optional<std::string> text;
        if (outcome != body->end() && outcome->is_string()) text = outcome->get<std::string>();
        result.outcome = npiOutcomeFromServer(text);
        if (result.outcome == NpiOutcome::verified) {
            auto specialty = body->find("displaySpecialty");
            if (specialty != body->end())
                if (auto position = JobPosition::displaySpecialtyFromJson(*specialty))
                    result.displaySpecialtyLabel = std::string(position->label());
        }
    } catch (...) {
        platform::noteIgnoredFailure("NPI attach", std::current_exception());
        result = NpiAttachResult{};
    }
    co_return result;
}

platform::Future<std::vector<AboutYouSuggestion>> getSuggestions(std::shared_ptr<platform::Vexo> client, int limit) {
    auto answered = client->get("/users/me/suggestions", {{"limit", {std::to_string(limit)}}}, aboutYouReadableStatuses());
    platform::Response r = co_await std::move(answered);
    if (r.statusCode == 404) throw AboutYouSuggestionsUnavailable();
    if (r.statusCode != 200) throw platform::VexoException::badResponse(r.requestOptions, r);
    std::vector<AboutYouSuggestion> out;
    const Json* body = r.data.json();
    if (!body || !body->is_object()) co_return out;
    auto data = body->find("data");
    if (data == body->end() || !data->is_array()) co_return out;
    for (const Json& row : *data)
        if (auto s = AboutYouSuggestion::tryParse(row)) out.push_back(std::move(*s));
    co_return out;
}

platform::Future<void> addPlaceMembership(platform::ProviderSubscription hold, std::shared_ptr<MembershipController> controller,
                                          MembershipCreate create) {
    auto adding = controller->addMembership(std::move(create));
    co_await std::move(adding);
    hold.close();
}

std::shared_ptr<platform::Vexo> aboutYouClient(platform::ProviderContainer& container) {
    return platform::read(container, vexoInstanceProvider(std::nullopt));
}

}  // namespace

std::size_t PlaceHitHash::operator()(const PlaceHit& hit) const noexcept {
    const std::size_t kind = static_cast<std::size_t>(hit.kind);
    return std::hash<std::string>{}(hit.id) ^ (kind + 0x9e3779b97f4a7c15ULL + (kind << 6) + (kind >> 2));
}

std::optional<std::string> placeCityState(const std::optional<std::string>& city, const std::optional<std::string>& state) {
    const std::string c = platform::asciiTrim(city.value_or(""));
    const std::string s = platform::asciiTrim(state.value_or(""));
    if (c.empty() && s.empty()) return std::nullopt;
    if (c.empty()) return s;
    if (s.empty()) return c;
    return c + ", " + s;
}

NpiOutcome npiOutcomeFromServer(std::optional<std::string_view> text) {
    if (!text) return NpiOutcome::error;
    if (*text == "verified") return NpiOutcome::verified;
    if (*text == "name_mismatch") return NpiOutcome::nameMismatch;
    if (*text == "not_found") return NpiOutcome::notFound;
    if (*text == "not_dental") return NpiOutcome::notDental;
    if (*text == "registry_unavailable") return NpiOutcome::registryUnavailable;
    if (*text == "rate_limited") return NpiOutcome::rateLimited;
    return NpiOutcome::error;
}

AboutYouApiImpl::AboutYouApiImpl(platform::ProviderContainer& container) : container_(container) {}

platform::Future<std::vector<PlaceHit>> AboutYouApiImpl::practices(std::string query) {
    try {
        return emptyOnFailure(practiceHits(platform::read(container_, practiceServiceProvider), std::move(query)),
                              "practice search");
    } catch (...) {
        platform::noteIgnoredFailure("practice search", std::current_exception());
        return platform::makeReadyFuture(std::vector<PlaceHit>{});
    }
}

platform::Future<std::vector<PlaceHit>> AboutYouApiImpl::schools(std::string query) {
    try {
        return emptyOnFailure(schoolHits(platform::read(container_, dentalSchoolRepositoryProvider), std::move(query)),
                              "school search");
    } catch (...) {
        platform::noteIgnoredFailure("school search", std::current_exception());
        return platform::makeReadyFuture(std::vector<PlaceHit>{});
    }
}

platform::Future<std::vector<PlaceHit>> AboutYouApiImpl::studyClubs(std::string query) {
    try {
        return emptyOnFailure(studyClubHits(aboutYouClient(container_), std::move(query)), "study club search");
    } catch (...) {
        platform::noteIgnoredFailure("study club search", std::current_exception());
        return platform::makeReadyFuture(std::vector<PlaceHit>{});
    }
}

platform::Future<std::vector<PlaceHit>> AboutYouApiImpl::searchPlaces(std::string query) {
    const std::string trimmed = platform::asciiTrim(query);
    if (trimmed.empty()) return platform::makeReadyFuture(std::vector<PlaceHit>{});
    std::vector<platform::Future<std::vector<PlaceHit>>> searches;
    searches.push_back(practices(trimmed));
    searches.push_back(schools(trimmed));
    searches.push_back(studyClubs(trimmed));
    // Each search is already empty on failure, so all three always answer.
    return platform::allOf(std::move(searches)).then([](const std::vector<std::vector<PlaceHit>>& lists) {
        std::vector<PlaceHit> out;
        for (const auto& list : lists) out.insert(out.end(), list.begin(), list.end());
        return out;
    });
}

platform::Future<void> AboutYouApiImpl::joinPlace(bool dentist, bool owner, PlaceHit place, std::string userId) {
    OrganizationRoleType role = OrganizationRoleType::member;
    switch (place.kind) {
        case PlaceKind::school:
            return platform::makeFailedFuture<void>(std::invalid_argument("schools are saved on the profile"));
        case PlaceKind::studyClub: role = OrganizationRoleType::member; break;
        case PlaceKind::practice:
            role = owner ? OrganizationRoleType::owner : dentist ? OrganizationRoleType::associate : OrganizationRoleType::member;
            break;
    }
    MembershipCreate create;
    create.organizationId = place.id;
    create.role = role;
    create.userId = std::move(userId);
    create.isCurrent = true;
    // The controller is dropped when unwatched: held until the call ends.
    auto hold = platform::listen(container_, membershipControllerProvider, [](const auto*, const auto&) {});
    auto controller = platform::notifier(container_, membershipControllerProvider);
    return addPlaceMembership(std::move(hold), std::move(controller), std::move(create));
}

platform::Future<NpiAttachResult> AboutYouApiImpl::attachNpi(std::string npi) {
    try {
        return postNpi(aboutYouClient(container_), std::move(npi));
    } catch (...) {
        platform::noteIgnoredFailure("NPI attach", std::current_exception());
        return platform::makeReadyFuture(NpiAttachResult{});
    }
}

platform::Future<std::vector<AboutYouSuggestion>> AboutYouApiImpl::suggestions(int limit) {
    return getSuggestions(aboutYouClient(container_), limit);
}

const platform::Provider<std::shared_ptr<AboutYouApi>> aboutYouApiProvider(
    "aboutYouApiProvider",
    [](platform::Ref ref) -> std::shared_ptr<AboutYouApi> { return std::make_shared<AboutYouApiImpl>(ref.container()); });

}  // namespace quorvane
