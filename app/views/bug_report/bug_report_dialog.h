#pragma once
// The bug report dialog: a picture of the window taken with the launcher
// hidden (sent only when the member ticks it), how bad it is, what happened,
// what the member was trying to do, up to five attachments, and Submit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/support/bug_report_attachment_service.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Picks images and videos through the desktop's file chooser.
class BugReportMediaPicker {
public:
    virtual ~BugReportMediaPicker() = default;
    // At most `maxFiles` (none for 0 or less); empty when cancelled.
    virtual platform::Future<std::vector<AttachmentFile>> pick(Gtk::Widget& context, int maxFiles);
};

extern const platform::Provider<std::shared_ptr<BugReportMediaPicker>> bugReportMediaPickerProvider;

// The widget the application root marks as the screenshot boundary.
inline constexpr const char* kAppScreenshotBoundaryKey = "app-screenshot-boundary";

// The PNG of the boundary in the window of `context`, one pixel per logical
// pixel, after the current frame; none without a boundary or bytes.
platform::Future<std::optional<AttachmentFile>> captureAppScreenshot(Gtk::Widget& context);

struct BugReportDialog {
    // With an empty route path the text as typed; otherwise "Screen: " and
    // the path after the typed text and an empty line, or alone.
    static std::string describeWithRoute(const std::string& description, const std::string& routePath);
    // Web addresses out, blanks folded, a leading "Exception:" dropped, at
    // most 140 characters; none when nothing is left.
    static std::optional<std::string> _sanitizeError(const std::optional<std::string>& error);

    // Widget names, for tests and support.
    static constexpr const char* kSubmitButton = "bug_report_submit_button";
    static constexpr const char* kCancelButton = "bug_report_cancel_button";
    static constexpr const char* kAttachButton = "bug_report_attach_button";
    static constexpr const char* kRoutePath = "bug_report_route_path";
    static constexpr const char* kPrivacyNotice = "bug_report_privacy_notice";
    static constexpr const char* kScreenshotWarning = "bug_report_screenshot_warning";
    static constexpr const char* kIncludeScreenshot = "bug_report_include_screenshot";
    static constexpr const char* kScreenshotPreview = "bug_report_screenshot_preview";
    static constexpr const char* kUnavailable = "bug_report_attachments_unavailable";
    static constexpr const char* kWhatHappened = "bug_report_what_happened";
    static constexpr const char* kWhatTrying = "bug_report_what_trying";
    static constexpr const char* kTile = "bug_report_attachment_tile";
    static constexpr const char* kScreenshotTile = "bug_report_screenshot_tile";
    static constexpr const char* kSeverity = "bug_report_severity";
};

// One bug report dialog at a time; completes when it has closed. The route
// path is reported as its route template. The providers come from the
// router of `context`, or from `container` when given.
platform::Future<void> openBugReportDialog(Gtk::Widget& context, const std::string& routePath,
                                           platform::ProviderContainer* container = nullptr);
// Whether one is open or opening.
bool bugReportDialogOpen();

}  // namespace quorvane
