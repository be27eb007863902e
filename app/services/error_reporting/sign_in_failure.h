#pragma once
// The sign-in code's failure: a message for the member, the HTTP status and
// the server's error code. Its text form carries only status and code.
#include <optional>
#include <stdexcept>
#include <string>

namespace quorvane {

class SignInFailure : public std::runtime_error {
public:
    SignInFailure(std::string userMessage, int status, std::optional<std::string> code);

    const std::string& userMessage() const { return userMessage_; }
    int status() const { return status_; }
    const std::optional<std::string>& code() const { return code_; }

private:
    std::string userMessage_;
    int status_;
    std::optional<std::string> code_;
};

}  // namespace quorvane
