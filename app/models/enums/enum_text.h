#pragma once
// Pieces every shared enumeration uses to read and name its values.
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvane {

// A wire text that names no value of an enumeration without a fallback.
class UnknownEnumValue : public std::invalid_argument {
public:
    UnknownEnumValue(std::string_view enumName, std::optional<std::string_view> text);
    const std::string& enumName() const noexcept { return enumName_; }
    // The text that was read; nothing when it was null.
    const std::optional<std::string>& text() const noexcept { return text_; }

private:
    std::string enumName_;
    std::optional<std::string> text_;
};

namespace enum_detail {

template <class E, std::size_t... I>
constexpr std::array<E, sizeof...(I)> allValuesOf(std::index_sequence<I...>) {
    return {E(static_cast<typename E::Value>(I))...};
}

// Every value of `E`, in index order.
template <class E>
inline constexpr std::array<E, E::count> kAllValues = allValuesOf<E>(std::make_index_sequence<E::count>{});

// "Enum.value"
std::string qualifiedName(std::string_view enumName, std::string_view valueName);

// The index of the first entry that equals `text` exactly.
template <std::size_t N>
constexpr std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& texts, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) return i;
    }
    return std::nullopt;
}

// One text field of every row, in row order.
template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> column(const std::array<Row, N>& rows, std::string_view Row::*field) {
    std::array<std::string_view, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = rows[i].*field;
    return out;
}

// The value whose text in `texts` (one per value, in index order) equals
// `text` exactly; nothing for null or no match.
template <class E>
constexpr std::optional<E> exactly(const std::array<std::string_view, E::count>& texts,
                                   std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const auto i = indexOf(texts, *text);
    if (!i) return std::nullopt;
    return kAllValues<E>[*i];
}

// exactly(), for a JSON value that must be a string.
std::optional<std::size_t> indexOfJsonString(const std::string_view* texts, std::size_t count,
                                             const nlohmann::ordered_json& value);

template <class E>
std::optional<E> exactlyJson(const std::array<std::string_view, E::count>& texts,
                             const nlohmann::ordered_json& value) {
    const auto i = indexOfJsonString(texts.data(), texts.size(), value);
    if (!i) return std::nullopt;
    return kAllValues<E>[*i];
}

// The exact name, else the name that equals the lower-cased text.
std::optional<std::size_t> indexOfNameOrLowerCased(const std::string_view* names, std::size_t count,
                                                   std::string_view text);

template <std::size_t N>
std::optional<std::size_t> indexOfNameOrLowerCased(const std::array<std::string_view, N>& names,
                                                   std::string_view text) {
    return indexOfNameOrLowerCased(names.data(), N, text);
}

// Whether two texts are equal ignoring case (Unicode case mapping).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The strings of a JSON list that equal one of `tokens` exactly, in
// first-seen order without repeats; anything but a list gives none.
std::vector<std::string> knownTokens(const nlohmann::ordered_json& value, const std::string_view* tokens,
                                     std::size_t count);

}  // namespace enum_detail
}  // namespace quorvane
