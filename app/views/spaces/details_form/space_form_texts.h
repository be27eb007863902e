#pragma once
// The words of the space form: template labels and descriptions, the
// referral link's check, who may set a space's handle, and the sentences
// that say what a Discover answer and a join policy mean together.
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"

namespace quorvane {

// In the order the picker lists them.
const std::vector<std::string>& spaceTemplateIds();
std::string humanizeSpaceTemplateId(const std::string& templateId);
// "Not set" without a template.
std::string spaceTypeLabel(const std::optional<std::string>& templateId);
std::string spaceTemplateDescription(const std::string& templateId);

// The error under the referral link input, none when it is fine (an empty
// link is fine: it hides the button).
std::optional<std::string> spaceReferralFormUrlError(const std::optional<std::string>& text);

// The space's owner, or an owner or admin in it.
bool canSetSpaceHandle(const SpaceModel& space, const std::string& currentUserId);

// Any policy but "public" and "organization" counts as "private".
std::string normalizedJoinPolicy(const std::string& visibility);
std::string spaceVisibilityOutcome(bool isPrivate, const std::string& visibility);
std::string spaceVisibilityExample(bool isPrivate, const std::string& visibility);

}  // namespace quorvane
