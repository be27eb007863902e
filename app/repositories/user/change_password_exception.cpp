#include "app/repositories/user/change_password_exception.h"

namespace quorvane {

ChangePasswordException::ChangePasswordException(std::string code)
    : code_(std::move(code)), text_("ChangePasswordException(" + code_ + ")") {}

bool ChangePasswordException::isUserFixable() const {
    return code_ == "invalid_current_password" || code_ == "current_password_required" ||
           code_ == "password_not_set" || code_ == "too_many_attempts" || code_ == "http_400";
}

std::string ChangePasswordException::message() const {
    if (code_ == "invalid_current_password") return "Your current password is incorrect.";
    if (code_ == "current_password_required") return "Enter your current password.";
    if (code_ == "password_not_set") {
        return "Your account signs in with Google or Apple and has no password yet. Use \"Forgot password\" on the "
               "sign-in screen to set one.";
    }
    if (code_ == "too_many_attempts") return "Too many attempts. Please wait and try again.";
    if (code_ == "http_400") return "Your new password doesn't meet the requirements. Use at least 8 characters.";
    if (code_ == "http_401") return "Your session expired. Sign in again.";
    return "Failed to change password. Please try again later.";
}

}  // namespace quorvane
