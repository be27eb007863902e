#include "app/views/onboarding/about_you/about_you_state.h"

#include <algorithm>

namespace quorvane {

const char* aboutYouStepToken(AboutYouStep step) {
    switch (step) {
        case AboutYouStep::role: return "about_role";
        case AboutYouStep::place: return "about_place";
        case AboutYouStep::people: return "about_people";
        case AboutYouStep::goals: return "about_goals";
    }
    return "about_role";
}

AboutYouState AboutYouState::copyWith(const AboutYouChanges& c) const {
    AboutYouState s = *this;
    if (c.phase) s.phase = *c.phase;
    if (c.step) s.step = *c.step;
    if (c.steps) s.steps = *c.steps;
    if (c.reengage) s.reengage = *c.reengage;
    if (c.rolesInferred) s.rolesInferred = *c.rolesInferred;
    if (c.roles) s.roles = *c.roles;
    if (c.school) s.school = *c.school;
    if (c.schoolId) s.schoolId = *c.schoolId;
    if (c.classYear) s.classYear = *c.classYear;
    if (c.residencyProgram) s.residencyProgram = *c.residencyProgram;
    if (c.residencyYear) s.residencyYear = *c.residencyYear;
    if (c.specialty) s.specialty = *c.specialty;
    if (c.facultySchoolId) s.facultySchoolId = *c.facultySchoolId;
    if (c.npi) s.npi = *c.npi;
    if (c.stateCode) s.stateCode = *c.stateCode;
    if (c.places) s.places = *c.places;
    if (c.discoverable) s.discoverable = *c.discoverable;
    if (c.followed) s.followed = *c.followed;
    if (c.goals) s.goals = *c.goals;
    if (c.completed) s.completed = *c.completed;
    if (c.skipped) s.skipped = *c.skipped;
    if (c.busy) s.busy = *c.busy;
    if (c.saveFailed) s.saveFailed = *c.saveFailed;
    if (c.hasNpiOnFile) s.hasNpiOnFile = *c.hasNpiOnFile;
    if (c.userId) s.userId = *c.userId;
    if (c.exitNotice) s.exitNotice = *c.exitNotice;
    if (c.clearSchool) {
        s.school.reset();
        s.schoolId.reset();
    }
    if (c.clearSpecialty) s.specialty.reset();
    return s;
}

int AboutYouState::stepIndex() const {
    auto it = std::find(steps.begin(), steps.end(), step);
    return it == steps.end() ? -1 : static_cast<int>(it - steps.begin());
}

bool AboutYouState::has(ProfessionalRole role) const { return std::find(roles.begin(), roles.end(), role) != roles.end(); }

bool AboutYouState::asksNpi() const {
    if (hasNpiOnFile) return false;
    return has(ProfessionalRole::generalDentist) || has(ProfessionalRole::specialist) || has(ProfessionalRole::resident);
}

bool AboutYouState::wantsPmsHandoff() const {
    if (has(ProfessionalRole::practiceOwner) || has(ProfessionalRole::officeManager)) return true;
    return std::any_of(goals.begin(), goals.end(), [](UserGoal g) { return g.practiceGoal(); });
}

std::string AboutYouState::handoffSourceToken() const {
    return has(ProfessionalRole::practiceOwner) || has(ProfessionalRole::officeManager) ? "role" : "goal";
}

}  // namespace quorvane
