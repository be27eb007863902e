#include "app/utils/validators/validators.h"

#include "app/utils/unicode_text.h"

namespace quorvane {

std::optional<std::string> Validators::passwordValidator(const std::optional<std::string>& t) {
    if (!t || t->empty()) return std::string("Password is required");
    if (text::utf16Length(*t) < kMinPasswordLength) return std::string("Password must be at least 8 characters");
    return std::nullopt;
}

std::optional<std::string> Validators::confirmPasswordValidator(const std::optional<std::string>& c,
                                                                const std::string& password) {
    if (!c || c->empty()) return std::string("Please confirm your password");
    if (*c != password) return std::string("Passwords do not match");
    if (text::utf16Length(*c) < kMinPasswordLength) return std::string("Password must be at least 8 characters");
    return std::nullopt;
}

}  // namespace quorvane
