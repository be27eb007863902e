#pragma once
// ASCII case conversion and trimming for protocol text (header names,
// schemes, hosts, methods, identifiers, settings): bytes outside A-Z / a-z and
// the six ASCII white-space characters stay as they are, whatever the locale,
// so UTF-8 text passes through unchanged. Text a member wrote is trimmed by
// Unicode rules instead (text::trim).
#include <string>
#include <string_view>

namespace platform {

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

inline std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiUpper(c);
    return out;
}

// Space, tab, line feed, carriage return, form feed, vertical tab.
inline bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `text` without the ASCII white space at either end.
inline std::string asciiTrim(std::string_view text) {
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && isAsciiSpace(text[from])) ++from;
    while (to > from && isAsciiSpace(text[to - 1])) --to;
    return std::string(text.substr(from, to - from));
}

}  // namespace platform
