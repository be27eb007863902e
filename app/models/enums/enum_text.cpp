#include "app/models/enums/enum_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

std::string describe(std::string_view enumName, const std::optional<std::string_view>& text) {
    std::string out = "No ";
    out += enumName;
    out += text ? " value is named by the text" : " value is named by null";
    return out;
}

}  // namespace

UnknownEnumValue::UnknownEnumValue(std::string_view enumName, std::optional<std::string_view> text)
    : std::invalid_argument(describe(enumName, text)), enumName_(enumName) {
    if (text) text_ = std::string(*text);
}

namespace enum_detail {

std::string qualifiedName(std::string_view enumName, std::string_view valueName) {
    std::string out;
    out.reserve(enumName.size() + 1 + valueName.size());
    out += enumName;
    out += '.';
    out += valueName;
    return out;
}

std::optional<std::size_t> indexOfNameOrLowerCased(const std::string_view* names, std::size_t count,
                                                   std::string_view text) {
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] == text) return i;
    }
    const std::string lower = text::toLower(text);
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] == lower) return i;
    }
    return std::nullopt;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return text::toLower(a) == text::toLower(b); }

std::optional<std::size_t> indexOfJsonString(const std::string_view* texts, std::size_t count,
                                             const nlohmann::ordered_json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < count; ++i) {
        if (texts[i] == text) return i;
    }
    return std::nullopt;
}

std::vector<std::string> knownTokens(const nlohmann::ordered_json& value, const std::string_view* tokens,
                                     std::size_t count) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    const std::string_view* end = tokens + count;
    for (const auto& element : value) {
        if (!element.is_string()) continue;
        const auto& text = element.get_ref<const std::string&>();
        if (std::find(tokens, end, std::string_view(text)) == end) continue;
        if (std::find(out.begin(), out.end(), text) != out.end()) continue;
        out.push_back(text);
    }
    return out;
}

}  // namespace enum_detail
}  // namespace quorvane
