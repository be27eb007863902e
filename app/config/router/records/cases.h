#pragma once
// Cases: a case, its editor, its image comments and a new case.
#include <any>
#include <optional>
#include <string>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct CaseDetailPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "case";
    std::string caseId;
    std::optional<bool> scrollToComments;
    std::optional<bool> showFeedback;
    QV_ROUTE_COMMON(CaseDetailPageRoute);
};

// The extra (the case being edited) stays in memory only.
struct EditCasePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "edit-case";
    std::string caseId;
    std::any caseModel;
    QV_ROUTE_COMMON(EditCasePageRoute);
    std::any extra() const override { return caseModel; }
    // Asks "Discard your changes?" when the case was changed.
    platform::Future<bool> onExit(RouteContext& ctx, const RouterState& state) const;
    static constexpr bool exitGuardAsksUser = true;
};

struct ImageCommentViewRoute : platform::TypedRoute {
    static constexpr const char* kName = "image-comment";
    std::string caseId;
    std::any arguments;
    QV_ROUTE_COMMON(ImageCommentViewRoute);
    std::any extra() const override { return arguments; }
};

struct CreateCasePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "create-case";
    std::optional<std::string> spaceId;
    std::optional<bool> enableMultiSpace;
    QV_ROUTE_COMMON(CreateCasePageRoute);
    // Asks before unsaved work is lost.
    platform::Future<bool> onExit(RouteContext& ctx, const RouterState& state) const;
    static constexpr bool exitGuardAsksUser = true;
};

}  // namespace quorvane
