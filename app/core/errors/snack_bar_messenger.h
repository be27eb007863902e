#pragma once
// Short notices at the bottom of the nearest snackbar messenger: errors,
// warnings, successes and information. The text logic lives here; showing is
// a thin call on the host the surrounding view offers (SnackBarHost), so the
// operations are tested without a window.
#include <chrono>
#include <optional>
#include <string>

namespace quorvane {

// The colour role of a snackbar, resolved against the theme's tokens by the
// host.
enum class SnackBarColor { danger, warning, success, info };

struct SnackBarRequest {
    std::string message;  // shown as plain text
    SnackBarColor color = SnackBarColor::info;
    std::chrono::milliseconds duration{4000};
    bool persistent = false;  // closes by itself when its time is up
};

// The snackbar messenger a view shows notices on.
class SnackBarHost {
public:
    virtual ~SnackBarHost() = default;
    virtual void showSnackBar(const SnackBarRequest& request) = 0;
};

// Where a caller stands: finds the nearest messenger above it (none when the
// page is gone; callers check that their page is still shown).
class SnackBarContext {
public:
    virtual ~SnackBarContext() = default;
    virtual SnackBarHost* nearestSnackBarMessenger() const = 0;
};

class SnackBarMessenger {
public:
    using Duration = std::chrono::milliseconds;

    // Technical text is never shown: it is logged under "showError" and the
    // generic sentence is shown instead.
    static void showError(const SnackBarContext& context, std::string message,
                          std::optional<Duration> duration = std::nullopt);
    static void showWarning(const SnackBarContext& context, std::string message,
                            std::optional<Duration> duration = std::nullopt);
    static void showSuccess(const SnackBarContext& context, std::string message,
                            std::optional<Duration> duration = std::nullopt);
    static void showInfo(const SnackBarContext& context, std::string message, Duration duration);

    static void _showSemanticSnackBar(const SnackBarContext& context, std::string message, SnackBarColor color,
                                      std::optional<Duration> duration);
};

}  // namespace quorvane
