#include "app/services/error_reporting/sign_in_failure.h"

namespace quorvane {

SignInFailure::SignInFailure(std::string userMessage, int status, std::optional<std::string> code)
    : std::runtime_error("SignInFailure(status: " + std::to_string(status) + ", code: " + code.value_or("none") + ")"),
      userMessage_(std::move(userMessage)),
      status_(status),
      code_(std::move(code)) {}

}  // namespace quorvane
