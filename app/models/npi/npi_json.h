#pragma once
// The backend sends the NPI lists either as JSON or as that JSON encoded in
// a text: the value to read, once decoded.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::npi_json {

// Blank text gives none; other text is decoded (none when it does not
// decode); anything else is returned as it is.
inline std::optional<nlohmann::ordered_json> decoded(const nlohmann::ordered_json& value) {
    if (!value.is_string()) return value;
    const auto& text = value.get_ref<const std::string&>();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace quorvane::npi_json
