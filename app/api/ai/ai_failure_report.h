#pragma once
// How the assistant's API calls report an unexpected failure: the error with
// its hint (name, function and the call's keys). The container hands in the
// error-reporting service; none reports nothing.
#include <exception>
#include <functional>

#include "platform/sentry/event.h"

namespace quorvane {

using AiFailureReport = std::function<void(std::exception_ptr error, platform::sentry::Hint hint)>;

}  // namespace quorvane
