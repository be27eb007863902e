#pragma once
// The design system's gallery, and the pages that show widgets still
// waiting for their page (development builds only).
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

struct DevelopmentRouteNames {
    static constexpr const char* designSystem = "design-system";
    static constexpr const char* procedure = "dev-procedure";
    static constexpr const char* staging = "dev-staging";
    static constexpr const char* casePhotos = "dev-case-photos";
    static constexpr const char* profilePhoto = "dev-profile-photo";
    static constexpr const char* npi = "dev-npi";
    static constexpr const char* education = "dev-education";
    static constexpr const char* feed = "dev-feed";
    static constexpr const char* comments = "dev-comments";
    static constexpr const char* chatRoom = "dev-chat-room";
    static constexpr const char* composerSheets = "dev-composer-sheets";
    static constexpr const char* spacePickers = "dev-space-pickers";
    static constexpr const char* profileFields = "dev-profile-fields";
    static constexpr const char* posts = "dev-posts";
};

}  // namespace quorvane
