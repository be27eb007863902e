#include "app/services/error_reporting/auth_failure_signal.h"

namespace quorvane {

std::string AuthFailureSignal::textOf(const std::string& kind, const std::string& reason,
                                      const std::optional<int>& status) {
    std::string s = "AuthFailure(" + kind + "): " + reason;
    if (status) s += " (status: " + std::to_string(*status) + ")";
    return s;
}

AuthFailureSignal::AuthFailureSignal(std::string kindName, std::string reasonName, std::optional<int> status)
    : std::runtime_error(textOf(kindName, reasonName, status)),
      kind_(std::move(kindName)),
      reason_(std::move(reasonName)),
      status_(status) {}

}  // namespace quorvane
