#include "app/core/errors/log_ui_error.h"

#include "app/core/errors/developer_log.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/http_failure.h"
#include "platform/async/best_effort.h"
#include "platform/sentry/sentry.h"

namespace quorvane {
namespace {

platform::sentry::Breadcrumb crumb(const std::string& place, const std::string& type) {
    platform::sentry::Breadcrumb b;
    b.message = place;
    b.category = "ui.error";
    b.level = platform::sentry::Level::warning;
    b.timestamp = platform::sentry::Sentry::now();
    platform::sentry::ValueMap data;
    data.set("type", type);
    b.data = std::move(data);
    return b;
}

// The type of the failure only: its text may carry a member's data.
void writeLine(const std::string& place, const std::string& type) {
    DeveloperLog::write(LogLevel::error, "[ui] UI error in " + place + ": " + type);
}

}  // namespace

platform::sentry::Breadcrumb uiErrorBreadcrumb(const std::exception_ptr& error, const std::string& place) {
    platform::sentry::Breadcrumb b = crumb(place, runtimeTypeNameOf(error));
    if (auto http = httpFailureOf(error)) {
        b.data->set("vexoType", kindName(http->kind));
        if (http->hasResponse) b.data->set("status", http->status);
    }
    return b;
}

platform::sentry::Breadcrumb uiErrorBreadcrumb(std::string_view, const std::string& place) {
    return crumb(place, "string");
}

void logUiError(const std::exception_ptr& error, const std::string& place) {
    platform::bestEffort("ui error log", [&] {
        platform::sentry::Sentry::addBreadcrumb(uiErrorBreadcrumb(error, place));
        writeLine(place, runtimeTypeNameOf(error));
    });
}

void logUiError(std::string_view text, const std::string& place) {
    platform::bestEffort("ui error log", [&] {
        platform::sentry::Sentry::addBreadcrumb(uiErrorBreadcrumb(text, place));
        writeLine(place, "string");
    });
}

}  // namespace quorvane
