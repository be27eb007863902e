#pragma once
// Phone numbers in E.164 form; a number without a country code is read as a
// North American number.
#include <optional>
#include <string>

namespace quorvane {

class PhoneE164 {
public:
    static std::optional<std::string> normalize(const std::optional<std::string>& text);
    // "(555) 234-5678" for North American numbers, the E.164 form for others,
    // and the trimmed text for anything that is no phone number.
    static std::string display(const std::string& text);
    static bool isValidOrEmpty(const std::optional<std::string>& text);
    static std::optional<std::string> validateOptional(const std::optional<std::string>& text);
};

}  // namespace quorvane
