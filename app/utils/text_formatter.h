#pragma once
// Display case for the capitals of the NPI registry, ZIP codes, and the
// as-you-type US phone form.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

enum class TextFieldType { name, businessName, address, city, state };

class TextFormatter {
public:
    static std::optional<std::string> formatNPIText(const std::optional<std::string>& text, TextFieldType type);
    static std::string formatNPIText(const std::string& text, TextFieldType type);
    static std::optional<std::string> cleanZipCode(const std::optional<std::string>& text);
    static std::string formatPhoneNumberAsYouType(std::string_view text);

private:
    static std::string _formatName(std::string_view text);
    static std::string _formatBusinessName(std::string_view text);
    static std::string _formatAddress(std::string_view text);
    static std::string _formatCity(std::string_view text);
    static std::string _formatState(std::string_view text);
    static std::string _toTitleCase(std::string_view text);
    static std::string _capitalizeWord(std::string_view word);
    static std::string _formatApostropheName(std::string_view word);
    static std::string _formatMcMacName(std::string_view word, std::string_view prefix);
    static bool _isAllCaps(std::string_view text);
};

}  // namespace quorvane
