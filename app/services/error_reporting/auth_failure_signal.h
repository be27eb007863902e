#pragma once
// A classified authentication failure, as the session code reports it. Kind
// and reason are carried by their wire names ("token_refresh",
// "rejected_after_refresh", ...).
#include <optional>
#include <stdexcept>
#include <string>

namespace quorvane {

class AuthFailureSignal : public std::runtime_error {
public:
    AuthFailureSignal(std::string kindName, std::string reasonName, std::optional<int> status = std::nullopt);

    const std::string& kindName() const { return kind_; }
    const std::string& reasonName() const { return reason_; }
    const std::optional<int>& status() const { return status_; }

    // "AuthFailure(" kind "): " reason, then " (status: " N ")" when known.
    static std::string textOf(const std::string& kind, const std::string& reason, const std::optional<int>& status);

private:
    std::string kind_;
    std::string reason_;
    std::optional<int> status_;
};

}  // namespace quorvane
