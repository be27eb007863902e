#pragma once
// The member's privacy choices. Until the privacy settings override it the
// value never arrives, so its readers keep their own defaults.
#include "platform/state/provider_types.h"

namespace quorvane {

enum class CaseAudience { spaces, feed };

struct PrivacyChoices {
    // Where a new case goes by default; spaces when the server says nothing.
    CaseAudience defaultCaseAudience = CaseAudience::spaces;
    bool operator==(const PrivacyChoices&) const = default;
};

extern const platform::FutureProvider<PrivacyChoices> privacyChoicesProvider;

}  // namespace quorvane
