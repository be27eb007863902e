#pragma once
// The feature request dialog: how important it is, the goal, today's
// workaround, a type and a priority; a thank-you alert with what happens next.
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct FeatureRequestDialog {
    // The goal's check: empty, then fewer than 10 characters (not trimmed).
    static std::optional<std::string> checkGoal(const std::string& goal);

    static constexpr const char* kSubmitButton = "feature_request_submit_button";
    static constexpr const char* kCancelButton = "feature_request_cancel_button";
    static constexpr const char* kGoal = "feature_request_goal";
    static constexpr const char* kWorkaround = "feature_request_workaround";
    static constexpr const char* kImportance = "feature_request_importance";
    static constexpr const char* kFeatureType = "feature_request_type";
    static constexpr const char* kPriority = "feature_request_priority";
};

// Completes when the dialog has closed. The providers come from the router
// of `context`, or from `container` when given.
platform::Future<void> openFeatureRequestDialog(Gtk::Widget& context, platform::ProviderContainer* container = nullptr);

}  // namespace quorvane
