#pragma once
// Members are asked for a profile photo: a prompt until a deadline (a date
// the build names, midnight UTC; none by default), a soft gate on posting
// after it. The status follows the signed-in member's record.
#include <optional>
#include <string_view>

#include "platform/state/provider_types.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct ProfilePhotoRequirement {
    std::optional<platform::DateTime> deadline;
    // "YYYY-MM-DD" (blanks around it ignored) as midnight UTC; empty or
    // malformed: no deadline.
    static ProfilePhotoRequirement fromSetting(std::string_view setting);
    // The build's setting.
    static ProfilePhotoRequirement fromBuild();
    bool operator==(const ProfilePhotoRequirement&) const = default;
};

enum class ProfilePhotoStatus { satisfied, prompt, softGate };

// satisfied with a photo or without a member; else prompt before the
// deadline (or without one); else softGate.
ProfilePhotoStatus profilePhotoStatusFor(bool memberLoaded, bool hasPhoto, const ProfilePhotoRequirement& requirement,
                                         const platform::DateTime& now);

extern const platform::Provider<ProfilePhotoRequirement> profilePhotoRequirementProvider;
// The clock the status is evaluated with; tests override it.
extern const platform::Provider<const platform::Clock*> profilePhotoClockProvider;
extern const platform::Provider<ProfilePhotoStatus> profilePhotoStatusProvider;
// The banner's dismiss button sets it; kept for the process, across
// members (nothing sets it back).
extern const platform::StateProvider<bool> profilePhotoPromptDismissedProvider;

}  // namespace quorvane
