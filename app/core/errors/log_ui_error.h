#pragma once
// Records a failing user action for diagnosis: a "ui.error" breadcrumb
// through the error-reporting client (scrubbed when recorded; it only travels
// with later events, where only navigation and lifecycle crumbs remain) and a
// developer log line. Nothing is captured as an event.
#include <exception>
#include <string>
#include <string_view>

#include "platform/sentry/event.h"

namespace quorvane {

// `place` is the feature and the action, as in "featureRequest.submit".
void logUiError(const std::exception_ptr& error, const std::string& place);
// The same for a text that stood in for an error.
void logUiError(std::string_view text, const std::string& place);

platform::sentry::Breadcrumb uiErrorBreadcrumb(const std::exception_ptr& error, const std::string& place);
platform::sentry::Breadcrumb uiErrorBreadcrumb(std::string_view text, const std::string& place);

}  // namespace quorvane
