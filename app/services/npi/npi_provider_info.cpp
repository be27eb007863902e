#include "app/services/npi/npi_provider_info.h"

#include "app/utils/text_formatter.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

std::optional<std::string> filled(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    std::string t = text::trim(*value);
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace

std::string NPIPracticeLocation::formattedAddress() const {
    std::vector<std::string> parts;
    if (auto a = filled(address1)) parts.push_back(*a);
    if (auto a = filled(address2)) parts.push_back(*a);
    auto c = filled(city);
    auto s = filled(state);
    if (c && s) parts.push_back(*c + ", " + *s);
    if (auto zip = filled(postalCode)) {
        if (auto cleaned = TextFormatter::cleanZipCode(*zip)) parts.push_back(*cleaned);
    }
    parts.push_back("USA");
    return text::join(parts, ", ");
}

std::string NPIProviderInfo::displayName() const {
    if (!firstName || !lastName) return "Provider";
    const std::string first = TextFormatter::formatNPIText(*firstName, TextFieldType::name);
    const std::string last = TextFormatter::formatNPIText(*lastName, TextFieldType::name);
    if (first.empty() || last.empty()) return "Provider";
    return first + " " + last;
}

const NPIPracticeLocation* NPIProviderInfo::primaryLocation() const {
    return practiceLocations.empty() ? nullptr : &practiceLocations.front();
}

}  // namespace quorvane
