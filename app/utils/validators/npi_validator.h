#pragma once
// The US National Provider Identifier: ten digits, the last a check digit.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class NPIValidator {
public:
    static std::string cleanNPI(std::string_view text);
    // Format only: nothing for an empty or blank text.
    static std::optional<std::string> validateNPI(std::string_view text);
    static bool isValidFormat(std::string_view text);
    static bool hasValidCheckDigit(std::string_view text);
    // Format, then the check digit.
    static std::optional<std::string> validateNPIEntry(std::string_view text);
};

}  // namespace quorvane
