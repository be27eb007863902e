#pragma once
// The about-you flow's one state holder: the page renders its state, the step
// screens call its operations, and each confirmed step's answers go to the
// member's profile at once. The flow ends by marking the questions complete
// or dismissed on the server. First-run mode for a new account; re-engage
// mode, which starts with a welcome and may be dismissed whole, for an
// account made before the questions existed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/models/user/user_model.h"
#include "app/views/onboarding/about_you/about_you_state.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class NPIValidationService;

class AboutYouController : public platform::Notifier<AboutYouState>,
                           public std::enable_shared_from_this<AboutYouController> {
public:
    AboutYouState build() override;

    void seed(const std::optional<UserModel>& member);
    void beginReengage(const std::optional<UserModel>& member);
    void startReengageSteps();
    platform::Future<void> dismissReengage();

    platform::Future<void> next();
    platform::Future<void> skip();
    void back();
    void finishSetup();

    void toggleRole(ProfessionalRole role);
    AboutYouState setSpecialty(std::optional<JobPosition> specialty);
    void setSchool(const std::optional<DentalSchoolModel>& school);
    AboutYouState setClassYear(int year);
    AboutYouState setResidencyProgram(ResidencyProgram programme);
    AboutYouState setResidencyYear(int year);
    AboutYouState setFacultySchool(const std::optional<DentalSchoolModel>& school);
    AboutYouState setStateCode(const std::string& text);
    platform::Future<void> checkNpi(std::string typed);
    void addPlace(const PlaceHit& place);
    AboutYouState removePlace(const PlaceHit& place);
    void toggleGoal(UserGoal goal);

    platform::Future<bool> follow(AboutYouSuggestion suggestion);
    platform::Future<int> followAll(std::vector<AboutYouSuggestion> suggestions);
    platform::Future<bool> makeFindable();

    // The done screen's checklist for the state as it is.
    static std::vector<std::string> setupLines(const AboutYouState& state);
    // The profile fields the role step saves.
    static nlohmann::ordered_json roleFields(const AboutYouState& state);

private:
    void change(const AboutYouChanges& changes);
    void track(const std::string& name, const nlohmann::ordered_json& properties);
    void markHandled();
    platform::Future<void> advance();
    platform::Future<bool> patch(nlohmann::ordered_json fields);
    platform::Future<bool> savePlace();
    platform::Future<void> conclude(bool goalsAnswered);
    platform::Future<bool> loadSuggestionsNonEmpty();
    void afterSavedAnswers(bool refreshRelationships);
    void markAnsweredOnDevice(const std::string& userId);
    void consumeAboutYouMarker();

    int npiCheck_ = 0;
    bool seeded_ = false;
};

// Auto-disposed: a new visit to the page starts afresh.
extern const platform::NotifierProvider<AboutYouController> aboutYouControllerProvider;

// The NPI checks of the role step, over the shared client of the API base.
extern const platform::Provider<std::shared_ptr<NPIValidationService>> aboutYouNpiServiceProvider;

// Whether the flow was dealt with in this run of the program (finished,
// dismissed, re-engage shown, the home card dismissed). False at start, never
// reset: it outlives sign-outs, so the flow is offered at most once a run.
class AboutYouHandledThisSession : public platform::Notifier<bool> {
public:
    bool build() override { return false; }
    void markHandled() { setState(true); }
};

extern const platform::NotifierProvider<AboutYouHandledThisSession> aboutYouHandledThisSessionProvider;

}  // namespace quorvane
