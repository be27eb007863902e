#include "app/views/feed/home/for_you.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/models/enums/professional_role.h"
#include "app/models/enums/user_goal.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/jobs/jobs_enabled.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/home/home_cards.h"
#include "app/views/feed/home/this_week.h"
#include "app/views/onboarding/pms_handoff_link.h"
#include "platform/state/providers.h"

namespace quorvane {

const char* forYouCardId(ForYouCard card) {
    switch (card) {
        case ForYouCard::license: return "license";
        case ForYouCard::secondOpinion: return "second_opinion";
        case ForYouCard::people: return "people";
        case ForYouCard::jobs: return "jobs";
        case ForYouCard::boardPrep: return "board_prep";
        case ForYouCard::studyClub: return "study_club";
        case ForYouCard::referrals: return "referrals";
        case ForYouCard::pmsHandoff: return "pms_handoff";
    }
    return "";
}

std::string forYouCardName(ForYouCard card) {
    switch (card) {
        case ForYouCard::license: return "ForYouCard.license";
        case ForYouCard::secondOpinion: return "ForYouCard.secondOpinion";
        case ForYouCard::people: return "ForYouCard.people";
        case ForYouCard::jobs: return "ForYouCard.jobs";
        case ForYouCard::boardPrep: return "ForYouCard.boardPrep";
        case ForYouCard::studyClub: return "ForYouCard.studyClub";
        case ForYouCard::referrals: return "ForYouCard.referrals";
        case ForYouCard::pmsHandoff: return "ForYouCard.pmsHandoff";
    }
    return "";
}

namespace {

std::optional<ForYouCard> forYouCardOfGoal(UserGoal goal) {
    switch (goal) {
        case UserGoal::ceLicense:
        case UserGoal::myCertificates: return ForYouCard::license;
        case UserGoal::secondOpinions: return ForYouCard::secondOpinion;
        case UserGoal::mentorship: return ForYouCard::people;
        case UserGoal::jobs: return ForYouCard::jobs;
        case UserGoal::boardPrep: return ForYouCard::boardPrep;
        case UserGoal::studyClub: return ForYouCard::studyClub;
        case UserGoal::referrals: return ForYouCard::referrals;
        case UserGoal::practiceCompliance:
        case UserGoal::supplyCosts:
        case UserGoal::insurance:
        case UserGoal::staffHr: return ForYouCard::pmsHandoff;
        case UserGoal::practiceWebsite: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<ForYouCard> forYouRoleDefaults(ProfessionalRole role) {
    switch (role) {
        case ProfessionalRole::dentalStudent: return {ForYouCard::boardPrep, ForYouCard::people};
        case ProfessionalRole::resident: return {ForYouCard::jobs, ForYouCard::people};
        case ProfessionalRole::generalDentist: return {ForYouCard::secondOpinion, ForYouCard::license};
        case ProfessionalRole::specialist: return {ForYouCard::referrals, ForYouCard::secondOpinion};
        case ProfessionalRole::hygienist:
        case ProfessionalRole::dentalAssistant: return {ForYouCard::license};
        case ProfessionalRole::frontDesk:
        case ProfessionalRole::officeManager: return {ForYouCard::license, ForYouCard::pmsHandoff};
        case ProfessionalRole::faculty: return {ForYouCard::people};
        case ProfessionalRole::practiceOwner: return {};
    }
    return {};
}

}  // namespace

std::vector<ForYouCard> forYouCardsFor(const std::set<std::string>& dismissed, const std::set<ForYouCard>& suppressed,
                                       const std::vector<std::string>& goals, bool isStudent, bool jobsEnabled,
                                       bool pmsHandoffAvailable, const std::vector<std::string>& roles) {
    if (roles.empty() && goals.empty()) return {};
    std::vector<ForYouCard> picked;
    const auto add = [&](ForYouCard c) {
        if (std::find(picked.begin(), picked.end(), c) == picked.end()) picked.push_back(c);
    };
    for (const auto& token : goals)
        if (auto goal = UserGoal::fromToken(nlohmann::ordered_json(token)))
            if (auto card = forYouCardOfGoal(*goal)) add(*card);
    std::vector<ProfessionalRole> known;
    for (const auto& token : roles)
        if (auto role = ProfessionalRole::fromToken(nlohmann::ordered_json(token))) known.push_back(*role);
    if (picked.empty())
        for (ProfessionalRole role : known)
            for (ForYouCard c : forYouRoleDefaults(role)) add(c);
    if (std::any_of(known.begin(), known.end(), [](ProfessionalRole r) {
            return r == ProfessionalRole::practiceOwner || r == ProfessionalRole::officeManager;
        }))
        add(ForYouCard::pmsHandoff);
    if (isStudent && picked.empty()) add(ForYouCard::boardPrep);
    std::vector<ForYouCard> out;
    for (ForYouCard c : picked) {
        if (dismissed.contains(forYouCardId(c)) || suppressed.contains(c)) continue;
        if (c == ForYouCard::jobs && !jobsEnabled) continue;
        if (c == ForYouCard::pmsHandoff && !pmsHandoffAvailable) continue;
        out.push_back(c);
        if (out.size() == 3) break;
    }
    return out;
}

const platform::Provider<std::vector<ForYouCard>> forYouCardsProvider(
    "forYouCardsProvider", [](platform::Ref ref) -> std::vector<ForYouCard> {
        const auto member = ref.watch(currentUserProvider);
        if (!member) return {};
        const bool student = ref.watch(isCbdeStudentProvider);
        const bool jobs = ref.watch(jobsEnabledProvider);
        const bool pms = pmsHandoffUri(PmsHandoffReason::card, ref.watch(pmsHandoffUrlProvider)).has_value();
        const auto dismissed = ref.watch(forYouDismissedProvider);
        std::set<ForYouCard> suppressed;
        if (thisWeekRowsHold(ref.watch(thisWeekRowsProvider), "ce")) suppressed.insert(ForYouCard::license);
        return forYouCardsFor(dismissed, suppressed, UserGoal::tokensFrom(nlohmann::ordered_json(member->goals)),
                              student, jobs, pms,
                              ProfessionalRole::tokensFrom(nlohmann::ordered_json(member->professionalRoles)));
    });

ForYouContent forYouContentFor(ForYouCard card, bool byResidency, const std::optional<std::string>& pmsName) {
    switch (card) {
        case ForYouCard::license: return {"workspace_premium_outlined", "Your license and CE", "Track renewals and certificates"};
        case ForYouCard::secondOpinion: return {"forum_outlined", "Ask for a second opinion", "Share a case with colleagues"};
        case ForYouCard::people:
            return {"people_outline", byResidency ? "People from your program" : "People from your school",
                    "Find classmates and mentors"};
        case ForYouCard::jobs: return {"work_outline", "Open jobs", "See who is hiring"};
        case ForYouCard::boardPrep: return {"school_outlined", "Board prep", "See your progress"};
        case ForYouCard::studyClub: return {"groups_outlined", "Find a study club", "Browse spaces to join"};
        case ForYouCard::referrals: return {"share_outlined", "Referral network", "Find colleagues to refer to"};
        case ForYouCard::pmsHandoff:
            return {"open_in_new", pmsName ? "Set up your practice in " + *pmsName : std::string("Set up your practice"),
                    "Compliance, supplies, billing and staff"};
    }
    return {"", "", ""};
}

std::string peopleSuggestionFollowKey(const std::string& personId) { return "home.peopleSuggestions.follow." + personId; }

bool suggestionReasonIsToken(const std::string& reason) {
    if (reason.empty() || reason.size() > 64) return false;
    return std::all_of(reason.begin(), reason.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace quorvane
