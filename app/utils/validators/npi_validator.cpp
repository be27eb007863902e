#include "app/utils/validators/npi_validator.h"

#include "app/utils/unicode_text.h"

namespace quorvane {

std::string NPIValidator::cleanNPI(std::string_view text) { return text::digitsOf(text); }

std::optional<std::string> NPIValidator::validateNPI(std::string_view t) {
    if (text::isBlank(t)) return std::nullopt;
    if (cleanNPI(t).size() != 10) return std::string("NPI must be exactly 10 digits");
    return std::nullopt;
}

bool NPIValidator::isValidFormat(std::string_view t) { return !validateNPI(t).has_value(); }

bool NPIValidator::hasValidCheckDigit(std::string_view t) {
    const std::string d = cleanNPI(t);
    if (d.size() != 10) return false;
    // Luhn over the nine base digits; the issuer prefix 80840 adds a constant 24.
    int sum = 24;
    for (int i = 0; i < 9; ++i) {
        int v = d[static_cast<std::size_t>(i)] - '0';
        if (i % 2 == 0) {
            v *= 2;
            if (v > 9) v = v / 10 + v % 10;
        }
        sum += v;
    }
    const int expected = (10 - sum % 10) % 10;
    return d[9] - '0' == expected;
}

std::optional<std::string> NPIValidator::validateNPIEntry(std::string_view t) {
    if (auto format = validateNPI(t)) return format;
    if (!text::isBlank(t) && !hasValidCheckDigit(t)) return std::string("That NPI doesn't look right. Check the digits.");
    return std::nullopt;
}

}  // namespace quorvane
