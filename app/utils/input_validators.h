#pragma once
// Field validators of the sign-in, reset and invitation forms: no message
// means valid.
#include <optional>
#include <string>

namespace quorvane {

class InputValidators {
public:
    static std::optional<std::string> emailValidator(const std::optional<std::string>& text);
    static std::optional<std::string> passwordValidator(const std::optional<std::string>& text);
    static std::optional<std::string> phoneValidator(const std::optional<std::string>& text);
    // The address check on its own: a local part of letters, digits and
    // .!#$%&'*+/=?^_`{|}~- , one "@", and two or more dot-joined labels of
    // letters, digits and hyphens.
    static bool isEmailAddress(const std::string& text);
};

}  // namespace quorvane
