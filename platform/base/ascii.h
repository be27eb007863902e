#pragma once
// ASCII case conversion for protocol text (header names, schemes, hosts,
// methods, identifiers): bytes outside A-Z / a-z stay as they are, whatever
// the locale, so UTF-8 text passes through unchanged.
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

}  // namespace platform
