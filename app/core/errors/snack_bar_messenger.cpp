#include "app/core/errors/snack_bar_messenger.h"

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"

namespace quorvane {

void SnackBarMessenger::_showSemanticSnackBar(const SnackBarContext& context, std::string message,
                                              SnackBarColor color, std::optional<Duration> duration) {
    SnackBarHost* host = context.nearestSnackBarMessenger();
    if (!host) return;
    SnackBarRequest r;
    r.message = std::move(message);
    r.color = color;
    r.duration = duration.value_or(Duration(4000));
    r.persistent = false;
    host->showSnackBar(r);
}

void SnackBarMessenger::showError(const SnackBarContext& context, std::string message,
                                  std::optional<Duration> duration) {
    if (looksTechnical(message)) {
        logUiError(std::string_view(message), "showError");
        message = std::string(kGenericFallback);
    }
    _showSemanticSnackBar(context, std::move(message), SnackBarColor::danger, duration);
}

void SnackBarMessenger::showWarning(const SnackBarContext& context, std::string message,
                                    std::optional<Duration> duration) {
    _showSemanticSnackBar(context, std::move(message), SnackBarColor::warning, duration);
}

void SnackBarMessenger::showSuccess(const SnackBarContext& context, std::string message,
                                    std::optional<Duration> duration) {
    _showSemanticSnackBar(context, std::move(message), SnackBarColor::success, duration);
}

void SnackBarMessenger::showInfo(const SnackBarContext& context, std::string message, Duration duration) {
    _showSemanticSnackBar(context, std::move(message), SnackBarColor::info, duration);
}

}  // namespace quorvane
