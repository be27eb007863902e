#pragma once
// Password validators of the password reset screens.
#include <optional>
#include <string>

namespace quorvane {

class Validators {
public:
    static constexpr std::size_t kMinPasswordLength = 8;
    static std::optional<std::string> passwordValidator(const std::optional<std::string>& text);
    static std::optional<std::string> confirmPasswordValidator(const std::optional<std::string>& confirmation,
                                                               const std::string& password);
};

}  // namespace quorvane
