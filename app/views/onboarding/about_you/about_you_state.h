#pragma once
// The about-you flow's immutable state: the screen, the questions of this
// run, and the answers so far. Changed only through copyWith.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/job_position.h"
#include "app/models/enums/professional_role.h"
#include "app/models/enums/residency_program.h"
#include "app/models/enums/user_goal.h"
#include "app/views/onboarding/about_you/place_hit.h"

namespace quorvane {

enum class AboutYouPhase { welcome, steps, setup, exit };

enum class AboutYouStep { role, place, people, goals };
// "about_role", "about_place", "about_people", "about_goals".
const char* aboutYouStepToken(AboutYouStep step);

enum class NpiFieldStatus { idle, checking, verified, nameMismatch, problem };

struct NpiFieldState {
    NpiFieldStatus status = NpiFieldStatus::idle;
    std::optional<std::string> message;
    bool operator==(const NpiFieldState&) const = default;
};

struct AboutYouState;

// Every field given replaces its value; an absent one keeps it.
struct AboutYouChanges {
    std::optional<AboutYouPhase> phase;
    std::optional<AboutYouStep> step;
    std::optional<std::vector<AboutYouStep>> steps;
    std::optional<bool> reengage;
    std::optional<bool> rolesInferred;
    std::optional<std::vector<ProfessionalRole>> roles;
    std::optional<DentalSchoolModel> school;
    std::optional<std::string> schoolId;
    std::optional<int> classYear;
    std::optional<ResidencyProgram> residencyProgram;
    std::optional<int> residencyYear;
    std::optional<JobPosition> specialty;
    std::optional<std::string> facultySchoolId;
    std::optional<NpiFieldState> npi;
    std::optional<std::string> stateCode;
    std::optional<std::vector<PlaceHit>> places;
    std::optional<bool> discoverable;
    std::optional<std::set<std::string>> followed;
    std::optional<std::vector<UserGoal>> goals;
    std::optional<std::set<AboutYouStep>> completed;
    std::optional<std::set<AboutYouStep>> skipped;
    std::optional<bool> busy;
    std::optional<bool> saveFailed;
    std::optional<bool> hasNpiOnFile;
    std::optional<std::string> userId;
    std::optional<std::string> exitNotice;
    // Set school and schoolId, respectively specialty, back to none.
    bool clearSchool = false;
    bool clearSpecialty = false;
};

struct AboutYouState {
    AboutYouPhase phase = AboutYouPhase::steps;
    AboutYouStep step = AboutYouStep::role;
    std::vector<AboutYouStep> steps{AboutYouStep::role, AboutYouStep::place, AboutYouStep::people, AboutYouStep::goals};
    bool reengage = false;
    bool rolesInferred = false;
    std::vector<ProfessionalRole> roles;
    std::optional<DentalSchoolModel> school;
    std::optional<std::string> schoolId;
    std::optional<int> classYear;
    std::optional<ResidencyProgram> residencyProgram;
    std::optional<int> residencyYear;
    std::optional<JobPosition> specialty;
    std::optional<std::string> facultySchoolId;
    NpiFieldState npi;
    std::optional<std::string> stateCode;
    std::vector<PlaceHit> places;
    bool discoverable = false;
    std::set<std::string> followed;
    std::vector<UserGoal> goals;
    std::set<AboutYouStep> completed;
    std::set<AboutYouStep> skipped;
    bool busy = false;
    bool saveFailed = false;
    bool hasNpiOnFile = false;
    std::optional<std::string> userId;
    // Set when the flow ends without its answers saved: the page tells the
    // member this as it leaves.
    std::optional<std::string> exitNotice;

    AboutYouState copyWith(const AboutYouChanges& changes) const;

    // Position of `step` in `steps`.
    int stepIndex() const;
    bool has(ProfessionalRole role) const;
    bool asksNpi() const;
    bool wantsPmsHandoff() const;
    // "role" or "goal".
    std::string handoffSourceToken() const;
};

}  // namespace quorvane
