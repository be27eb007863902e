#include "app/views/spaces/details_form/space_form_texts.h"

#include <glib.h>

#include "app/views/spaces/share/referral_form_uri.h"
#include "app/views/spaces/share/space_feedback.h"

namespace quorvane {

const std::vector<std::string>& spaceTemplateIds() {
    static const std::vector<std::string> ids{"dental_school", "dso", "private_practice", "specialty_association",
                                              "study_club", "dental_staffing", "org_root"};
    return ids;
}

std::string humanizeSpaceTemplateId(const std::string& templateId) {
    if (templateId == "dental_school") return "Dental School";
    if (templateId == "dso") return "DSO";
    if (templateId == "private_practice") return "Private Practice";
    if (templateId == "specialty_association") return "Specialty Association";
    if (templateId == "study_club") return "Study Club";
    if (templateId == "dental_staffing") return "Dental Staffing";
    if (templateId == "org_root") return "Organization (Generic)";
    std::string out;
    std::size_t start = 0;
    while (start <= templateId.size()) {
        std::size_t end = templateId.find('_', start);
        if (end == std::string::npos) end = templateId.size();
        std::string piece = templateId.substr(start, end - start);
        if (!piece.empty()) {
            piece[0] = g_ascii_toupper(piece[0]);
            if (!out.empty()) out += ' ';
            out += piece;
        }
        start = end + 1;
    }
    return out;
}

std::string spaceTypeLabel(const std::optional<std::string>& templateId) {
    if (!templateId) return "Not set";
    return humanizeSpaceTemplateId(*templateId);
}

std::string spaceTemplateDescription(const std::string& templateId) {
    static const char* const kClassification = "Classification only: sets the category header. No extra features.";
    if (templateId == "dental_school") {
        return "Unlocks course subspaces, the student roster and CBDE grading. Members cannot leave on their own; an "
               "admin removes them.";
    }
    if (templateId == "dso") return "Allows practice-location subspaces. No other features.";
    if (templateId == "private_practice") {
        return "Turns on the organization's clinical authority and practice analytics. An organization has one live "
               "practice space.";
    }
    if (templateId == "specialty_association" || templateId == "dental_staffing") return kClassification;
    if (templateId == "study_club") {
        return "Classification only: sets the category header. No extra features. Default for new spaces.";
    }
    if (templateId == "org_root") {
        return "Internal fallback for org-owned spaces that do not fit another template. Not offered on the "
               "Request-a-Space form.";
    }
    return "Classification only: sets the category header.";
}

std::optional<std::string> spaceReferralFormUrlError(const std::optional<std::string>& text) {
    const std::string trimmed = trimSpaceText(text.value_or(""));
    if (trimmed.empty()) return std::nullopt;
    if (g_utf8_strlen(trimmed.c_str(), static_cast<gssize>(trimmed.size())) > 500) {
        return std::string("Use a link of 500 characters or fewer");
    }
    if (!referralFormUri(trimmed)) return std::string("Use a full https:// link to your referral form");
    return std::nullopt;
}

bool canSetSpaceHandle(const SpaceModel& space, const std::string& currentUserId) {
    if (!currentUserId.empty() && currentUserId == space.ownerId) return true;
    if (!space.currentUserRole) return false;
    const SpaceRole role = *space.currentUserRole;
    return role == SpaceRole::owner || role == SpaceRole::admin;
}

std::string normalizedJoinPolicy(const std::string& visibility) {
    if (visibility == "public" || visibility == "organization") return visibility;
    return "private";
}

std::string spaceVisibilityOutcome(bool isPrivate, const std::string& visibility) {
    const std::string policy = normalizedJoinPolicy(visibility);
    if (!isPrivate) {
        if (policy == "public") return "Anyone on Quorvane will be able to find this space in Discover and join it instantly.";
        if (policy == "organization") {
            return "Anyone on Quorvane will be able to find this space in Discover, and you will approve each person "
                   "who asks to join.";
        }
        return "Anyone on Quorvane will be able to find this space in Discover, but people will be able to join only "
               "from an invite you send.";
    }
    if (policy == "public") {
        return "This space will not appear in Discover, but anyone who has a direct link will be able to join it "
               "instantly.";
    }
    if (policy == "organization") {
        return "This space will not appear in Discover. People already in the owning organization will be able to "
               "join it; everyone else will need your approval or an invite.";
    }
    return "This space will stay hidden, and people will be able to join only from an invite you send.";
}

std::string spaceVisibilityExample(bool isPrivate, const std::string& visibility) {
    const std::string policy = normalizedJoinPolicy(visibility);
    if (!isPrivate) {
        if (policy == "public") return "Good for an open community or a CE course anyone may attend.";
        if (policy == "organization") {
            return "Good for a regional study club or association that wants to be found, but vets who gets in.";
        }
        return "Good for a space you advertise but staff by invitation.";
    }
    if (policy == "public") return "Good for a space you share by direct link only.";
    if (policy == "organization") return "Good for a course or an internal group inside a school or practice.";
    return "Good for a private practice or a closed case-review group.";
}

}  // namespace quorvane
