#pragma once
// A refused or failed change of the own password, as a machine code: the
// server's "error" value, "http_400", "http_401" or "http_" and the status.
#include <exception>
#include <string>

namespace quorvane {

class ChangePasswordException : public std::exception {
public:
    explicit ChangePasswordException(std::string code);

    const std::string& code() const noexcept { return code_; }
    // The member can fix it and try again (no report needed).
    bool isUserFixable() const;
    // The text shown to the member.
    std::string message() const;
    // "ChangePasswordException(<code>)"
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string code_;
    std::string text_;
};

}  // namespace quorvane
