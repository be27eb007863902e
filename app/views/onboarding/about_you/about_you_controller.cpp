#include "app/views/onboarding/about_you/about_you_controller.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/models/follow/follow_model.h"
#include "app/providers/network/network_roster_controller.h"
#include "app/providers/user/current_user_controller.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/utils/uuid_text.h"
#include "app/utils/validators/npi_validator.h"
#include "app/views/onboarding/about_you/about_you_api.h"
#include "app/views/onboarding/about_you/about_you_messages.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// Roles derived from the member's position when none is on file.
std::vector<ProfessionalRole> inferRolesFromPosition(const UserModel& member) {
    std::optional<JobPosition> position = member.displaySpecialty;
    if (!position) position = JobPosition::fromJson(member.jobPos);
    if (position->isSpecialist()) return {ProfessionalRole::specialist};
    switch (*position) {
        case JobPosition::generalDentist: return {ProfessionalRole::generalDentist};
        case JobPosition::dentalStudent: return {ProfessionalRole::dentalStudent};
        case JobPosition::dentalResident: return {ProfessionalRole::resident};
        default: return {};
    }
}

std::optional<JobPosition> seededSpecialty(const UserModel& member) {
    std::optional<JobPosition> specialty = member.displaySpecialty;
    if (!specialty) {
        const JobPosition position = JobPosition::fromJson(member.jobPos);
        if (position.isSpecialist()) specialty = position;
    }
    if (specialty && specialty->isSpecialist()) return specialty;
    return std::nullopt;
}

bool reasonToken(const std::string& reason) {
    if (reason.empty() || reason.size() > 64) return false;
    return std::all_of(reason.begin(), reason.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

NpiFieldState npiStateOf(const NpiAttachResult& attached, const NPIValidationResult& registry) {
    switch (attached.outcome) {
        case NpiOutcome::verified: {
            std::vector<std::string> parts;
            if (registry.providerInfo) {
                std::string name = platform::asciiTrim(registry.providerInfo->firstName.value_or(""));
                const std::string last = platform::asciiTrim(registry.providerInfo->lastName.value_or(""));
                if (!last.empty()) name = name.empty() ? last : name + " " + last;
                if (!name.empty()) parts.push_back(name);
            }
            std::string specialty = attached.displaySpecialtyLabel.value_or("");
            if (specialty.empty() && registry.providerInfo && !registry.providerInfo->specialties.empty())
                specialty = registry.providerInfo->specialties.front();
            if (!specialty.empty()) parts.push_back(specialty);
            if (parts.empty()) return {NpiFieldStatus::verified, std::string("Verified.")};
            std::string message = "Verified. ";
            for (std::size_t i = 0; i < parts.size(); ++i) message += (i ? ", " : "") + parts[i];
            return {NpiFieldStatus::verified, message + "."};
        }
        case NpiOutcome::nameMismatch: return {NpiFieldStatus::nameMismatch, std::string(kAboutYouNpiNameMismatch)};
        case NpiOutcome::claimed: return {NpiFieldStatus::problem, std::string(kAboutYouNpiClaimed)};
        case NpiOutcome::invalid: return {NpiFieldStatus::problem, std::string(kAboutYouNpiInvalid)};
        default: return {NpiFieldStatus::problem, std::string(kAboutYouNpiUnverified)};
    }
}

platform::Future<void> refreshMember(std::shared_ptr<CurrentUserController> controller, bool relationships) {
    auto refreshing = controller->refreshCurrentUser();
    co_await std::move(refreshing);
    if (!relationships) co_return;
    auto reloading = controller->reloadRelationships();
    co_await std::move(reloading);
}

std::shared_ptr<platform::Preferences> aboutYouPrefs(platform::ProviderContainer& container) {
    std::shared_ptr<platform::Preferences> prefs;
    platform::bestEffort("about-you preferences", [&] { prefs = platform::read(container, sharedPreferencesProvider); });
    return prefs;
}

}  // namespace

AboutYouState AboutYouController::build() {
    npiCheck_ = 0;
    seeded_ = false;
    return AboutYouState{};
}

void AboutYouController::change(const AboutYouChanges& changes) {
    if (mounted()) setState(state().copyWith(changes));
}

void AboutYouController::track(const std::string& name, const Json& properties) {
    platform::bestEffort("about-you product event", [&] {
        auto events = platform::read(ref().container(), productEventsClientProvider);
        if (!events) return;
        if (properties.empty()) events->track(name);
        else events->track(name, properties);
    });
}

void AboutYouController::markHandled() {
    platform::bestEffort("about-you handled", [&] {
        platform::notifier(ref().container(), aboutYouHandledThisSessionProvider)->markHandled();
    });
}

void AboutYouController::markAnsweredOnDevice(const std::string& userId) {
    auto prefs = aboutYouPrefs(ref().container());
    if (!prefs) return;
    platform::settled("about-you answered mark", [prefs, userId] { return AboutYouAnsweredStore::mark(*prefs, userId); }).ignore();
}

void AboutYouController::consumeAboutYouMarker() {
    auto prefs = aboutYouPrefs(ref().container());
    if (!prefs) return;
    platform::bestEffort("about-you marker removal", [&] { PostSignupStore::consumeAboutYou(*prefs); });
}

void AboutYouController::afterSavedAnswers(bool refreshRelationships) {
    platform::bestEffort("member refresh", [&] {
        auto controller = platform::notifier(ref().container(), currentUserControllerProvider);
        platform::settled("member refresh", [controller, refreshRelationships] {
            return refreshMember(controller, refreshRelationships);
        }).ignore();
    });
}

void AboutYouController::seed(const std::optional<UserModel>& member) {
    if (seeded_ || !member) return;
    seeded_ = true;
    std::vector<ProfessionalRole> onFile;
    for (const std::string& token : member->professionalRoles)
        if (auto role = ProfessionalRole::fromToken(Json(token))) onFile.push_back(*role);
    std::vector<ProfessionalRole> inferred;
    if (onFile.empty()) inferred = inferRolesFromPosition(*member);
    const AboutYouState& s = state();
    AboutYouChanges c;
    c.rolesInferred = !inferred.empty();
    c.roles = inferred.empty() ? onFile : inferred;
    std::vector<AboutYouStep> steps = s.steps;
    if (!c.roles->empty()) steps.erase(std::remove(steps.begin(), steps.end(), AboutYouStep::role), steps.end());
    c.steps = steps;
    if (std::find(steps.begin(), steps.end(), s.step) == steps.end() && !steps.empty()) c.step = steps.front();
    if (member->id) c.userId = *member->id;
    if (member->dentalSchoolId) c.schoolId = *member->dentalSchoolId;
    if (member->graduationYear) c.classYear = static_cast<int>(*member->graduationYear);
    if (member->residencyProgram) {
        if (auto programme = ResidencyProgram::fromJson(*member->residencyProgram)) c.residencyProgram = *programme;
    }
    if (member->residencyGraduationYear) c.residencyYear = static_cast<int>(*member->residencyGraduationYear);
    const std::string stateCode = platform::asciiTrim(member->state.value_or(""));
    if (!stateCode.empty()) c.stateCode = stateCode;
    std::vector<UserGoal> goals;
    for (const std::string& token : member->goals)
        if (auto goal = UserGoal::fromToken(Json(token))) goals.push_back(*goal);
    c.goals = goals;
    c.discoverable = member->networkDiscoverable.value_or(false);
    c.hasNpiOnFile = !platform::asciiTrim(member->npi.value_or("")).empty();
    AboutYouState next = s.copyWith(c);
    // The seed decides the specialty, none included.
    next.specialty = seededSpecialty(*member);
    setState(std::move(next));
}

void AboutYouController::beginReengage(const std::optional<UserModel>& member) {
    if (state().reengage) return;
    seed(member);
    std::vector<AboutYouStep> steps = state().steps;
    if (member) {
        const bool placeKnown = (member->dentalSchoolId && !member->dentalSchoolId->empty()) ||
                                !member->practiceMemberships().empty() || !member->facultyMemberships().empty();
        if (placeKnown) steps.erase(std::remove(steps.begin(), steps.end(), AboutYouStep::place), steps.end());
    }
    AboutYouChanges c;
    c.steps = steps;
    c.reengage = true;
    c.phase = AboutYouPhase::welcome;
    if (!steps.empty()) c.step = steps.front();
    change(c);
    track("reengage_shown", Json::object());
    markHandled();
    if (member && member->id && !member->id->empty()) {
        if (auto prefs = aboutYouPrefs(ref().container()))
            platform::settled("re-engage shown mark", [prefs, id = *member->id] { return ReengageStore::markShown(*prefs, id); })
                .ignore();
    }
}

void AboutYouController::startReengageSteps() {
    if (state().phase != AboutYouPhase::welcome) return;
    change({.phase = AboutYouPhase::steps});
}

platform::Future<void> AboutYouController::dismissReengage() {
    auto self = shared_from_this();
    const AboutYouState s = state();
    if (s.busy || s.phase == AboutYouPhase::exit) co_return;
    track("reengage_skipped", Json{{"step", s.phase == AboutYouPhase::welcome ? "welcome" : aboutYouStepToken(s.step)}});
    change({.busy = true});
    auto patching = patch(Json{{"aboutYouDismissed", true}});
    const bool ok = co_await std::move(patching);
    if (!mounted()) co_return;
    markHandled();
    if (ok && s.userId) markAnsweredOnDevice(*s.userId);
    consumeAboutYouMarker();
    if (ok) afterSavedAnswers(false);
    change({.phase = AboutYouPhase::exit, .busy = false});
}

platform::Future<void> AboutYouController::next() {
    auto self = shared_from_this();
    const AboutYouState s = state();
    if (s.busy) co_return;
    if (s.step == AboutYouStep::goals) {
        auto concluding = conclude(true);
        co_await std::move(concluding);
        co_return;
    }
    change({.busy = true, .saveFailed = false});
    bool ok = true;
    if (s.step == AboutYouStep::role) {
        auto saving = patch(roleFields(s));
        ok = co_await std::move(saving);
    } else if (s.step == AboutYouStep::place) {
        auto saving = savePlace();
        ok = co_await std::move(saving);
    }
    if (!mounted()) co_return;
    if (!ok) {
        change({.busy = false, .saveFailed = true});
        co_return;
    }
    track("onboarding_step_completed", Json{{"step", aboutYouStepToken(s.step)}});
    std::set<AboutYouStep> completed = state().completed;
    completed.insert(s.step);
    change({.completed = completed, .busy = false});
    auto advancing = advance();
    co_await std::move(advancing);
}

platform::Future<void> AboutYouController::skip() {
    auto self = shared_from_this();
    const AboutYouState s = state();
    if (s.busy) co_return;
    AboutYouChanges c;
    if (!s.skipped.count(s.step)) {
        track("onboarding_step_skipped", Json{{"step", aboutYouStepToken(s.step)}});
        std::set<AboutYouStep> skipped = s.skipped;
        skipped.insert(s.step);
        c.skipped = skipped;
    }
    if (s.step != AboutYouStep::goals) c.saveFailed = false;
    change(c);
    auto advancing = advance();
    co_await std::move(advancing);
}

void AboutYouController::back() {
    const AboutYouState& s = state();
    const int index = s.stepIndex();
    if (s.busy || index <= 0) return;
    change({.step = s.steps[static_cast<std::size_t>(index - 1)], .saveFailed = false});
}

platform::Future<void> AboutYouController::advance() {
    auto self = shared_from_this();
    const AboutYouState s = state();
    if (s.step == AboutYouStep::goals) {
        auto concluding = conclude(false);
        co_await std::move(concluding);
        co_return;
    }
    std::vector<AboutYouStep> steps = s.steps;
    const int index = s.stepIndex();
    if (index < 0 || static_cast<std::size_t>(index + 1) >= steps.size()) co_return;
    if (steps[static_cast<std::size_t>(index + 1)] == AboutYouStep::people) {
        change({.busy = true});
        auto loading = loadSuggestionsNonEmpty();
        const bool any = co_await std::move(loading);
        if (!mounted()) co_return;
        if (!any) steps.erase(steps.begin() + index + 1);
    }
    change({.step = steps[static_cast<std::size_t>(index + 1)], .steps = steps, .busy = false});
}

platform::Future<bool> AboutYouController::loadSuggestionsNonEmpty() {
    auto self = shared_from_this();
    bool any = false;
    try {
        platform::ProviderContainer& container = ref().container();
        // The list is dropped when unwatched: held while it loads.
        auto hold = platform::listen(container, aboutYouSuggestionsProvider, [](const auto*, const auto&) {});
        auto loading = platform::readFuture(container, aboutYouSuggestionsProvider);
        const std::vector<AboutYouSuggestion> suggestions = co_await std::move(loading);
        hold.close();
        any = !suggestions.empty();
    } catch (...) {
        platform::noteIgnoredFailure("about-you suggestions", std::current_exception());
        any = false;
    }
    co_return any;
}

Json AboutYouController::roleFields(const AboutYouState& s) {
    Json fields = Json::object();
    if (!s.roles.empty()) {
        Json tokens = Json::array();
        for (ProfessionalRole role : s.roles) tokens.push_back(std::string(role.token()));
        fields["professionalRoles"] = tokens;
    }
    if (s.has(ProfessionalRole::dentalStudent) && s.schoolId) {
        fields["dentalSchoolId"] = *s.schoolId;
        if (s.classYear) fields["graduationYear"] = *s.classYear;
    }
    if (s.has(ProfessionalRole::resident) && s.residencyProgram) {
        fields["residencyProgram"] = std::string(s.residencyProgram->name());
        if (s.residencyYear) fields["residencyGraduationYear"] = *s.residencyYear;
    }
    if (s.has(ProfessionalRole::specialist) && s.specialty) fields["displaySpecialty"] = std::string(s.specialty->name());
    if (s.has(ProfessionalRole::faculty) && s.facultySchoolId) fields["facultySchoolId"] = *s.facultySchoolId;
    return fields;
}

platform::Future<bool> AboutYouController::patch(Json fields) {
    auto self = shared_from_this();
    const std::optional<std::string> userId = state().userId;
    if (!userId || fields.empty()) co_return fields.empty();
    bool ok = true;
    try {
        auto users = platform::read(ref().container(), userRepositoryProvider);
        auto updating = users->updateUserProfile(*userId, std::move(fields));
        co_await std::move(updating);
    } catch (...) {
        platform::noteIgnoredFailure("about-you profile save", std::current_exception());
        ok = false;
    }
    co_return ok;
}

platform::Future<bool> AboutYouController::savePlace() {
    auto self = shared_from_this();
    const AboutYouState s = state();
    Json fields = Json::object();
    if (s.stateCode) fields["state"] = *s.stateCode;
    if (!s.schoolId && !s.has(ProfessionalRole::faculty)) {
        auto school = std::find_if(s.places.begin(), s.places.end(), [](const PlaceHit& p) { return p.kind == PlaceKind::school; });
        if (school != s.places.end()) fields["dentalSchoolId"] = school->id;
    }
    auto patching = patch(std::move(fields));
    const bool saved = co_await std::move(patching);
    if (!saved) co_return false;
    if (!s.userId || !mounted()) co_return true;
    const bool owner = s.has(ProfessionalRole::practiceOwner);
    const bool dentist = s.has(ProfessionalRole::generalDentist) || s.has(ProfessionalRole::specialist);
    std::shared_ptr<AboutYouApi> api = platform::read(ref().container(), aboutYouApiProvider);
    std::vector<PlaceHit> failed;
    for (const PlaceHit& place : s.places) {
        if (place.kind == PlaceKind::school) continue;
        try {
            auto joining = api->joinPlace(dentist, owner, place, *s.userId);
            co_await std::move(joining);
        } catch (...) {
            platform::noteIgnoredFailure("about-you place join", std::current_exception());
            failed.push_back(place);
        }
    }
    if (failed.empty()) co_return true;
    if (mounted()) change({.places = failed});
    co_return false;
}

platform::Future<void> AboutYouController::conclude(bool goalsAnswered) {
    auto self = shared_from_this();
    const AboutYouState s = state();
    if (s.busy) co_return;
    std::set<AboutYouStep> completed = s.completed;
    if (goalsAnswered) completed.insert(AboutYouStep::goals);
    const bool answered = !completed.empty();
    change({.busy = true});
    Json fields = Json::object();
    if (answered && s.rolesInferred) {
        const Json roles = roleFields(s);
        for (const auto& [key, value] : roles.items()) fields[key] = value;
    }
    if (answered && goalsAnswered && !s.goals.empty()) {
        Json tokens = Json::array();
        for (UserGoal goal : s.goals) tokens.push_back(std::string(goal.token()));
        fields["goals"] = tokens;
    }
    if (answered) fields["aboutYouComplete"] = true;
    else fields["aboutYouDismissed"] = true;
    auto patching = patch(std::move(fields));
    const bool ok = co_await std::move(patching);
    if (!mounted()) co_return;
    if (!ok && !s.saveFailed) {
        change({.busy = false, .saveFailed = true});
        co_return;
    }
    if (goalsAnswered) track("onboarding_step_completed", Json{{"step", "about_goals"}});
    markHandled();
    if (s.reengage && answered && ok) track("reengage_completed", Json::object());
    if (ok && s.userId) markAnsweredOnDevice(*s.userId);
    AboutYouChanges c;
    if (ok) {
        consumeAboutYouMarker();
        afterSavedAnswers(!s.followed.empty());
    } else {
        // The answers did not reach the server twice: the flow stays due, and
        // the member is told where to finish it.
        c.exitNotice = std::string(kAboutYouFinishLater);
    }
    const AboutYouState now = state();
    const std::size_t lines = setupLines(now).size();
    const bool setup = answered && ok &&
                       (now.reengage ? lines >= 1 : (lines >= 2 || (lines == 1 && now.wantsPmsHandoff())));
    c.phase = setup ? AboutYouPhase::setup : AboutYouPhase::exit;
    c.busy = false;
    c.completed = completed;
    change(c);
}

void AboutYouController::finishSetup() {
    track("onboarding_step_completed", Json{{"step", "about_done"}});
    change({.phase = AboutYouPhase::exit});
}

std::vector<std::string> AboutYouController::setupLines(const AboutYouState& s) {
    std::vector<std::string> lines;
    if (!s.roles.empty() && !s.rolesInferred) lines.push_back("Saving what you do");
    if (s.stateCode) lines.push_back("Loading your state license and CE rules");
    if (!s.places.empty()) lines.push_back("Adding your practice, school or club");
    if (s.followed.size() == 1) lines.push_back("Following 1 colleague");
    else if (!s.followed.empty()) lines.push_back("Following " + std::to_string(s.followed.size()) + " colleagues");
    if (!s.goals.empty()) lines.push_back("Putting your goals first on your home");
    if (lines.empty() && s.reengage) lines.push_back("Setting up your home");
    return lines;
}

void AboutYouController::toggleRole(ProfessionalRole role) {
    std::vector<ProfessionalRole> roles = state().roles;
    auto it = std::find(roles.begin(), roles.end(), role);
    if (it != roles.end()) roles.erase(it);
    else roles.push_back(role);
    change({.roles = roles});
}

AboutYouState AboutYouController::setSpecialty(std::optional<JobPosition> specialty) {
    if (specialty) change({.specialty = *specialty});
    else change({.clearSpecialty = true});
    return state();
}

void AboutYouController::setSchool(const std::optional<DentalSchoolModel>& school) {
    if (school) change({.school = *school, .schoolId = school->id});
    else change({.clearSchool = true});
}

AboutYouState AboutYouController::setClassYear(int year) {
    change({.classYear = year});
    return state();
}

AboutYouState AboutYouController::setResidencyProgram(ResidencyProgram programme) {
    change({.residencyProgram = programme});
    return state();
}

AboutYouState AboutYouController::setResidencyYear(int year) {
    change({.residencyYear = year});
    return state();
}

AboutYouState AboutYouController::setFacultySchool(const std::optional<DentalSchoolModel>& school) {
    if (school) change({.facultySchoolId = school->id});
    return state();
}

AboutYouState AboutYouController::setStateCode(const std::string& text) {
    const std::string trimmed = platform::asciiTrim(text);
    if (!trimmed.empty()) change({.stateCode = trimmed});
    return state();
}

platform::Future<void> AboutYouController::checkNpi(std::string typed) {
    auto self = shared_from_this();
    const int mine = ++npiCheck_;
    const std::string digits = NPIValidator::cleanNPI(typed);
    if (digits.size() < 10) {
        change({.npi = NpiFieldState{}});
        co_return;
    }
    if (auto problem = NPIValidator::validateNPIEntry(digits)) {
        change({.npi = NpiFieldState{NpiFieldStatus::problem, *problem}});
        co_return;
    }
    change({.npi = NpiFieldState{NpiFieldStatus::checking, std::nullopt}});
    NPIValidationResult registry;
    bool reached = true;
    try {
        auto service = platform::read(ref().container(), aboutYouNpiServiceProvider);
        auto validating = service->validateNPI(digits);
        registry = co_await std::move(validating);
    } catch (...) {
        platform::noteIgnoredFailure("NPI lookup", std::current_exception());
        reached = false;
    }
    if (!mounted() || npiCheck_ != mine) co_return;
    if (!reached || !registry.isValid) {
        // A lookup that reached no service has no sentence for the member.
        std::string message = reached ? registry.errorMessage.value_or("") : "";
        if (message.empty()) message = kAboutYouNpiUnverified;
        change({.npi = NpiFieldState{NpiFieldStatus::problem, message}});
        co_return;
    }
    std::shared_ptr<AboutYouApi> api = platform::read(ref().container(), aboutYouApiProvider);
    auto attaching = api->attachNpi(digits);
    const NpiAttachResult attached = co_await std::move(attaching);
    if (!mounted() || npiCheck_ != mine) co_return;
    change({.npi = npiStateOf(attached, registry)});
}

void AboutYouController::addPlace(const PlaceHit& place) {
    std::vector<PlaceHit> places = state().places;
    if (std::find(places.begin(), places.end(), place) != places.end()) return;
    places.push_back(place);
    change({.places = places});
}

AboutYouState AboutYouController::removePlace(const PlaceHit& place) {
    std::vector<PlaceHit> places = state().places;
    auto it = std::find(places.begin(), places.end(), place);
    if (it != places.end()) {
        places.erase(it);
        change({.places = places});
    }
    return state();
}

void AboutYouController::toggleGoal(UserGoal goal) {
    std::vector<UserGoal> goals = state().goals;
    auto it = std::find(goals.begin(), goals.end(), goal);
    if (it != goals.end()) goals.erase(it);
    else goals.push_back(goal);
    change({.goals = goals});
}

platform::Future<bool> AboutYouController::follow(AboutYouSuggestion suggestion) {
    auto self = shared_from_this();
    const AboutYouState s = state();
    if (!s.userId || s.followed.count(suggestion.id)) co_return false;
    FollowModel model;
    model.id = newUuidText();
    model.followerId = *s.userId;
    model.followingId = suggestion.id;
    model.followType = FollowKind::user;
    bool followed = false;
    try {
        auto follows = platform::read(ref().container(), followRepositoryProvider);
        auto creating = follows->createFollow(std::move(model));
        followed = co_await std::move(creating);
    } catch (...) {
        platform::noteIgnoredFailure("about-you follow", std::current_exception());
        followed = false;
    }
    if (!followed || !mounted()) co_return false;
    std::set<std::string> all = state().followed;
    all.insert(suggestion.id);
    change({.followed = all});
    if (reasonToken(suggestion.reason))
        track("suggestion_followed", Json{{"reason", suggestion.reason}, {"surface", "onboarding"}});
    co_return true;
}

platform::Future<int> AboutYouController::followAll(std::vector<AboutYouSuggestion> suggestions) {
    auto self = shared_from_this();
    int count = 0;
    for (AboutYouSuggestion& s : suggestions) {
        if (!mounted()) break;
        auto following = follow(std::move(s));
        if (co_await std::move(following)) ++count;
    }
    co_return count;
}

platform::Future<bool> AboutYouController::makeFindable() {
    auto self = shared_from_this();
    const std::optional<std::string> userId = state().userId;
    if (!userId) co_return false;
    bool ok = true;
    try {
        auto api = platform::notifier(ref().container(), vexoInstanceProvider(std::nullopt));
        auto enabling = enableNetworkDiscovery(api, *userId);
        co_await std::move(enabling);
    } catch (...) {
        platform::noteIgnoredFailure("about-you discoverability", std::current_exception());
        ok = false;
    }
    if (!ok || !mounted()) co_return false;
    change({.discoverable = true});
    track("network_discoverable_enabled", Json{{"surface", "onboarding"}});
    co_return true;
}

const platform::NotifierProvider<AboutYouController> aboutYouControllerProvider("aboutYouControllerProvider");

const platform::Provider<std::shared_ptr<NPIValidationService>> aboutYouNpiServiceProvider(
    "aboutYouNpiServiceProvider",
    [](platform::Ref ref) { return std::make_shared<NPIValidationService>(ref.watch(vexoInstanceProvider(std::nullopt))); });

const platform::NotifierProvider<AboutYouHandledThisSession> aboutYouHandledThisSessionProvider(
    "aboutYouHandledThisSessionProvider", platform::Lifetime::kept);

}  // namespace quorvane
